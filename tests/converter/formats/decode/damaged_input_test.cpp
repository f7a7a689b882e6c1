// Truncated, hostile and oversized files end as "Failed to decode image" with
// the codec's text underneath, never as a crash or a huge allocation.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/probe.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/decode_test_support.hpp"

namespace quorvex::converter {
namespace {

using test::fixture;

// Damaged, truncated, empty and oversized inputs are fed both through read_input_image (a file on
// disk) and decode_image_bytes (bytes in memory), and each must fail with "Failed to decode image"
// as the outermost error. Fixture bytes come from fixture(), and edited copies go to a ScratchDir.
// png_header_only builds a PNG whose header alone claims the size, and expect_refused_by_limit
// checks that the joined error chain names the 536870912-byte limit. check_allocation is also
// called directly at the edges of that limit.
TEST(DamagedInput, TruncatedFilesOfEveryFormatFail) {
    test::ScratchDir dir;
    for (const char* name : {"png-rgb8.png", "png-interlaced.png", "jpeg-rgb.jpg", "jpeg-progressive.jpg",
                             "gif-transparent.gif", "webp-lossy.webp", "webp-lossless-alpha.webp",
                             "webp-animated.webp", "tiff-rgb8.tif", "tiff-rgba8-lzw.tif", "tiff-rgb16-tiled.tif",
                             "bmp-rgb24.bmp", "bmp-rle8.bmp", "ico-mixed.ico", "ico-bmp.ico", "avif-rgb8.avif"}) {
        auto bytes = test::read_file_bytes(fixture(name));
        ASSERT_FALSE(bytes.empty()) << name;
        // Only the first half is kept, so each decode starts on real content and runs out of bytes
        // partway.
        bytes.resize(bytes.size() / 2);
        test::write_file_bytes(dir / name, bytes);
        const auto result = read_input_image(dir / name);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().outermost(), "Failed to decode image") << name;
        // The second chain entry carries the codec's own reason beneath the outer message, so an
        // empty one would mean the reason was dropped.
        ASSERT_GE(result.error().chain().size(), 2u) << name;
        EXPECT_FALSE(result.error().chain()[1].empty()) << name;

        // The same cut bytes go through the in-memory path too, which reads no file.
        const auto in_memory = decode_image_bytes(bytes);
        ASSERT_FALSE(in_memory) << name;
        EXPECT_EQ(in_memory.error().outermost(), "Failed to decode image") << name;
    }
}

TEST(DamagedInput, EmptyFilesFailUnderEveryExtension) {
    // No signature: the extension picks the decoder, which gets no byte at all.
    test::ScratchDir dir;
    for (const char* name : {"empty.gif", "empty.png", "empty.jpg", "empty.webp", "empty.tif", "empty.bmp",
                             "empty.ico", "empty.avif"}) {
        test::write_file_bytes(dir / name, {});
        const auto result = read_input_image(dir / name);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().outermost(), "Failed to decode image") << name;
    }
}

TEST(DamagedInput, CutToTheSignatureOnlyFails) {
    for (const char* name : {"png-rgb8.png", "jpeg-rgb.jpg", "gif-animated.gif", "webp-lossy.webp",
                             "tiff-rgb8.tif", "bmp-rgb24.bmp", "ico-bmp.ico", "avif-rgb8.avif"}) {
        auto bytes = test::read_file_bytes(fixture(name));
        // Sixteen bytes leave little beyond the signature; for PNG that is the signature, the IHDR
        // length and the IHDR type, with none of its data.
        bytes.resize(16);
        const auto result = decode_image_bytes(bytes);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().outermost(), "Failed to decode image") << name;
    }
}

// Writes v big-endian over bytes at..at+3, which must already exist; callers size the vector
// first.
void put_be32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    bytes[at] = static_cast<std::uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<std::uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<std::uint8_t>(v);
}

// A PNG whose header announces `width` x `height` RGBA pixels, with a valid CRC.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Adds room for the 13 IHDR data bytes and the 4-byte CRC, so the data sits at 16..28 and the
    // CRC at 29..32. Compression, filter and interlace (26..28) stay zero.
    bytes.resize(bytes.size() + 13 + 4);
    put_be32(bytes, 16, width);
    put_be32(bytes, 20, height);
    bytes[24] = 8;  // bit depth
    bytes[25] = 6;  // RGBA
    // The CRC covers the 4-byte type plus the 13 data bytes, which is the 17 bytes starting at
    // offset 12.
    put_be32(bytes, 29, static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17)));
    // An empty IDAT: the reader gets as far as the pixels, which never come.
    const std::uint8_t idat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
    // Appends a zero-length IDAT chunk with its CRC.
    bytes.insert(bytes.end(), std::begin(idat), std::end(idat));
    return bytes;
}

void expect_refused_by_limit(const std::vector<std::uint8_t>& bytes, const char* what) {
    const auto result = decode_image_bytes(bytes);
    ASSERT_FALSE(result) << what;
    EXPECT_EQ(result.error().outermost(), "Failed to decode image") << what;
    // 536870912 is 2^29. The whole chain is searched because the limit message can sit below the
    // outermost entry.
    EXPECT_NE(result.error().joined().find("536870912 byte decode limit"), std::string::npos)
        << what << ": " << result.error().joined();
}

TEST(AllocationLimit, RefusesOversizedImagesFromTheirHeader) {
    // 12000 x 12000 RGBA needs 576000000 bytes.
    expect_refused_by_limit(png_header_only(12000, 12000), "PNG 12000x12000");

    auto jpeg = test::read_file_bytes(fixture("jpeg-rgb.jpg"));
    // Finds the first SOF0 or SOF2 marker. After the two marker bytes come length (2), precision
    // (1), height (2) and width (2), so i+5..i+8 hold the size, and i+9 < size keeps them in
    // range.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = 0xFD, jpeg[i + 6] = 0xE8;  // height 65000
            jpeg[i + 7] = 0xFD, jpeg[i + 8] = 0xE8;  // width 65000
            break;
        }
    }
    expect_refused_by_limit(jpeg, "JPEG 65000x65000");

    auto gif = test::read_file_bytes(fixture("gif-transparent.gif"));
    // Bytes 6..9 are the little-endian screen width and height. Even at one byte per pixel, 65535
    // x 65535 is about 4.29e9, far above the limit.
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // logical screen 65535 x 65535
    expect_refused_by_limit(gif, "GIF screen 65535x65535");

    auto bmp = test::read_file_bytes(fixture("bmp-rgb24.bmp"));
    const std::int32_t side = 20000;  // 20000 x 20000 x 3 = 1.2 GB
    // Width is at offset 18 and height at offset 22, each a 4-byte integer copied in host byte
    // order.
    std::memcpy(bmp.data() + 18, &side, 4);
    std::memcpy(bmp.data() + 22, &side, 4);
    expect_refused_by_limit(bmp, "BMP 20000x20000");
}

TEST(AllocationLimit, OversizedPngFileFailsToDecode) {
    test::ScratchDir dir;
    test::write_file_bytes(dir / "huge.png", png_header_only(12000, 12000));
    const auto result = read_input_image(dir / "huge.png");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "Failed to decode image");
    // 12000 * 12000 * 4 = 576000000, the size the error must quote.
    EXPECT_NE(result.error().joined().find("576000000 bytes"), std::string::npos) << result.error().joined();
}

TEST(AllocationLimit, CountsEveryByteOfTheFinalBuffer) {
    using codecs::check_allocation;
    EXPECT_TRUE(check_allocation(11585, 11585, PixelLayout::Rgba8));   // 536848900 bytes
    EXPECT_FALSE(check_allocation(11586, 11586, PixelLayout::Rgba8));  // 536941584 bytes
    // 16384 * 32768 * 1 equals the limit exactly, so the limit is inclusive, and one more row
    // fails.
    EXPECT_TRUE(check_allocation(16384, 32768, PixelLayout::L8));      // exactly 536870912
    EXPECT_FALSE(check_allocation(16384, 32769, PixelLayout::L8));
    // 8192 * 8192 * 3 channels * 4 bytes = 805306368.
    EXPECT_FALSE(check_allocation(8192, 8192, PixelLayout::Rgb32F));   // 4 bytes per sample
    // A zero side is refused rather than treated as an empty buffer.
    EXPECT_FALSE(check_allocation(0, 10, PixelLayout::Rgb8));
    EXPECT_FALSE(check_allocation(0xFFFFFFFFull, 0xFFFFFFFFull, PixelLayout::Rgba32F));
    // 2^30 x 2^30 x 16 bytes is exactly 2^64: it must not wrap to zero.
    EXPECT_FALSE(check_allocation(1ull << 30, 1ull << 30, PixelLayout::Rgba32F));
}

TEST(DamagedInput, CorruptPngCrcIsReported) {
    auto bytes = test::read_file_bytes(fixture("png-rgb8.png"));
    // Byte 29 is the first CRC byte of IHDR: an 8-byte signature, then length, type and 13 data
    // bytes.
    bytes[29] ^= 0xFF;  // IHDR CRC
    const auto result = decode_image_bytes(bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "Failed to decode image");
    EXPECT_NE(result.error().joined().find("PNG"), std::string::npos);
}

TEST(DamagedInput, BmpHeadersThatLieAreRefused) {
    const auto original = test::read_file_bytes(fixture("bmp-palette4.bmp"));
    struct Mutation {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> value;
    };
    // Standard BMP offsets: 10 is the pixel data offset, 14 the info header size, 18 the width, 28
    // the bits per pixel and 30 the compression.
    const Mutation mutations[] = {
        {"pixel offset past the end", 10, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"header size past the end", 14, {0xFF, 0xFF, 0, 0}},
        {"zero width", 18, {0, 0, 0, 0}},
        {"bit depth 7", 28, {7, 0}},
        {"unknown compression", 30, {9, 0, 0, 0}},
    };
    for (const auto& m : mutations) {
        // Each mutation starts from a fresh copy, so only one field is wrong per case.
        auto bytes = original;
        std::copy(m.value.begin(), m.value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(m.at));
        const auto result = decode_image_bytes(bytes);
        ASSERT_FALSE(result) << m.what;
        EXPECT_EQ(result.error().outermost(), "Failed to decode image") << m.what;
    }
}

TEST(DamagedInput, IcoEntryPointingOutsideTheFileIsRefused) {
    auto bytes = test::read_file_bytes(fixture("ico-bmp.ico"));
    // Directory entries are 16 bytes long and start at offset 6. Byte 15 of an entry is the top
    // byte of its little-endian image offset, so 0x7F pushes the offset to at least 0x7F000000.
    // Both entries get this change.
    for (std::size_t entry = 0; entry < 2; ++entry) bytes[6 + entry * 16 + 15] = 0x7F;  // offsets far away
    const auto result = decode_image_bytes(bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "Failed to decode image");
}

}  // namespace
}  // namespace quorvex::converter
