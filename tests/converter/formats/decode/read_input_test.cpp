// read_input_image: the order of its checks, its messages and the record it returns.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/decode_test_support.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

using test::fixture;
using test::ScratchDir;

// Extensions are given without the dot and are matched case-insensitively. The first twelve names
// are the accepted set.
TEST(SupportedExtensions, AcceptsTheTwelveInAnyCase) {
    for (const char* ext : {"jpeg", "webp", "tiff", "avif", "heic", "heif", "png", "jpg", "gif", "bmp", "ico", "tif",
                            "JPG", "Jpeg", "TIF", "HeIc"})
        EXPECT_TRUE(is_supported_input_extension(ext)) << ext;
    // A leading dot, a trailing space, a prefix or a longer name all fail. So does ppm, even
    // though PNM content decodes from bytes.
    for (const char* ext : {"", "jfif", "svg", ".png", "png ", "pn", "jpgx", "exr", "ppm"})
        EXPECT_FALSE(is_supported_input_extension(ext)) << ext;
}

// The limit is inclusive at 2147483648 bytes, which is 2^31. Exceeding it gives a one-entry chain
// that names both sizes.
TEST(SizeCeiling, ExactlyTwoGibPassesOneByteMoreFails) {
    EXPECT_TRUE(check_input_size_ceiling(0));
    EXPECT_TRUE(check_input_size_ceiling(2147483648ULL));
    const auto over = check_input_size_ceiling(2147483649ULL);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().chain(),
              std::vector<std::string>{"Input file is 2147483649 bytes which exceeds the 2147483648 byte ceiling. "
                                       "Open the file in a dedicated editor and export a smaller version, then run "
                                       "Quorvex on that."});
}

// The extension is taken after the last dot and lower-cased in the message, so SVG becomes svg. A
// path with no dot, or the dot-file name ".png", reports an empty extension.
TEST(ReadInput, RefusesUnsupportedExtensionsWithoutTouchingTheFile) {
    // None of these files exist: the extension check comes first.
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent/photo.jfif", "Unsupported input format: jfif"},
        {"/nonexistent/photo.SVG", "Unsupported input format: svg"},
        {"/nonexistent/photo", "Unsupported input format: "},
        {"/nonexistent/.png", "Unsupported input format: "},
        {"/nonexistent/archive.png.gz", "Unsupported input format: gz"},
    };
    for (const auto& [path, message] : cases) {
        const auto result = read_input_image(path);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().chain(), std::vector<std::string>{message}) << path;
    }
}

TEST(ReadInput, ExtensionThatIsNotUtf8CountsAsEmpty) {
    // The bytes after the dot are not valid UTF-8, so the message shows an empty extension.
    const auto result = read_input_image(std::string("/nonexistent/photo.\xff\xfe"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "Unsupported input format: ");
}

// The upper-case extension passes, so the failure comes from stat. Its chain holds the outer
// message and one cause.
TEST(ReadInput, MissingFileFailsAtStat) {
    const auto result = read_input_image("/nonexistent/folder/photo.PNG");
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().chain().size(), 2u);
    EXPECT_EQ(result.error().outermost(), "Failed to stat input file");
}

TEST(ReadInput, AcceptsUpperAndMixedCaseExtensions) {
    ScratchDir dir;
    for (const char* name : {"photo.JPG", "photo.Jpeg", "scan.TIF", "icon.Png"}) {
        // Copies a fixture whose real format matches each name: scan to TIFF, icon to PNG, the
        // rest to JPEG.
        const std::string source = std::string(name).starts_with("scan") ? "tiff-rgb8.tif"
                                   : std::string(name).starts_with("icon") ? "png-rgb8.png"
                                                                           : "jpeg-rgb.jpg";
        std::filesystem::copy_file(fixture(source), dir / name);
        const auto result = read_input_image(dir / name);
        EXPECT_TRUE(result) << name << ": " << (result ? "" : result.error().joined());
    }
}

TEST(ReadInput, FillsCanonicalPathSizeAndWriteTime) {
    ScratchDir dir;
    std::filesystem::copy_file(fixture("png-rgba8.png"), dir / "real.png");
    std::filesystem::create_symlink(dir / "real.png", dir / "link.png");
    // Sets both access and modification time to fixed seconds and nanoseconds on the real file,
    // not the link.
    struct timespec times[2] = {{1700000000, 123456700}, {1700000000, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "real.png").c_str(), times, 0), 0);

    // A relative path, through a link.
    const auto cwd = std::filesystem::current_path();
    // Changes into the scratch directory so that "./link.png" resolves there. The old directory is
    // restored before any ASSERT can return early.
    std::filesystem::current_path(dir.path());
    const auto ok = read_input_image("./link.png");
    std::filesystem::current_path(cwd);
    ASSERT_OK(ok);
    // The canonical path resolves the symlink to the real file.
    EXPECT_EQ(ok->canonical_path, std::filesystem::canonical(dir / "real.png"));
    EXPECT_EQ(ok->file_size, std::filesystem::file_size(fixture("png-rgba8.png")));
    // 100 ns ticks since 1601-01-01.
    const std::uint64_t expected = (1700000000ULL + 11644473600ULL) * 10000000ULL + 1234567ULL;
    // The 64-bit tick count is split into low and high 32-bit halves.
    EXPECT_EQ(ok->last_write_time_low, static_cast<std::uint32_t>(expected & 0xFFFFFFFF));
    EXPECT_EQ(ok->last_write_time_high, static_cast<std::uint32_t>(expected >> 32));
    EXPECT_EQ(ok->image.layout, PixelLayout::Rgba8);
    EXPECT_EQ(ok->image.width, 5u);
    EXPECT_EQ(ok->image.height, 3u);
}

TEST(ReadInput, ContentDecidesOverTheExtension) {
    ScratchDir dir;
    // PNG content named .jpg still decodes as PNG, shown by the 16-bit grey layout.
    std::filesystem::copy_file(fixture("png-grey16.png"), dir / "picture.jpg");
    const auto png_as_jpg = read_input_image(dir / "picture.jpg");
    ASSERT_OK(png_as_jpg);
    EXPECT_EQ(png_as_jpg->image.layout, PixelLayout::L16);

    // HEIF content is never sniffed by the generic decoders.
    std::filesystem::copy_file(fixture("heic-rgb.heic"), dir / "picture.png");
    // HEIF content under a .png name reaches only the generic decoders, which fail.
    const auto heic_as_png = read_input_image(dir / "picture.png");
    ASSERT_FALSE(heic_as_png);
    EXPECT_EQ(heic_as_png.error().outermost(), "Failed to decode image");

    // HEIF by extension goes to libheif whatever the content.
    std::filesystem::copy_file(fixture("jpeg-rgb.jpg"), dir / "picture.heic");
    // The chain puts the HEIF decode message first and the container parse failure second.
    const auto jpeg_as_heic = read_input_image(dir / "picture.heic");
    ASSERT_FALSE(jpeg_as_heic);
    ASSERT_GE(jpeg_as_heic.error().chain().size(), 2u);
    EXPECT_EQ(jpeg_as_heic.error().chain()[0], "Failed to decode HEIC/HEIF image");
    EXPECT_EQ(jpeg_as_heic.error().chain()[1], "Failed to parse HEIF/HEIC container");
}

TEST(ReadInput, ExtensionDecidesForContentWithoutSignature) {
    ScratchDir dir;
    // No signature matches, so the PNG decoder named by the extension reports.
    test::write_file_bytes(dir / "notes.png", {'h', 'e', 'l', 'l', 'o'});
    const auto result = read_input_image(dir / "notes.png");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "Failed to decode image");
    EXPECT_NE(result.error().joined().find("PNG"), std::string::npos) << result.error().joined();
}

TEST(ReadInput, EmptyFileFailsToDecode) {
    ScratchDir dir;
    // Zero bytes passes the size ceiling, so the failure comes from decoding.
    test::write_file_bytes(dir / "empty.webp", {});
    const auto result = read_input_image(dir / "empty.webp");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "Failed to decode image");
}

TEST(ReadInput, HeifFilesDecodeThroughLibheif) {
    const auto result = read_input_image(fixture("heic-rgba.heic"));
    ASSERT_OK(result);
    EXPECT_EQ(result->image.layout, PixelLayout::Rgba8);
    // The reported size is the size on disk.
    EXPECT_EQ(result->file_size, std::filesystem::file_size(fixture("heic-rgba.heic")));
}

}  // namespace
}  // namespace quorvex::converter
