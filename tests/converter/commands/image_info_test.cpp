/*
 * Tests the image information and size estimate commands. It checks the estimate formula on bare
 * facts and the JSON writers for both results. It checks the facts read from generated PNG headers
 * and from corpus files, the messages for missing, undecodable and non-regular inputs, and that
 * the estimate names the size a real conversion of an EXIF-turned photo writes. Fixture tests
 * write their inputs into a scratch folder. Corpus tests skip when the corpus is absent.
 */
#include "converter/commands/image_info.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/corpus.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/input_kinds.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using records::OutputFormat;
using records::ResizeMode;

using test::corpus_dir;

// Sets only format, quality and resize; every other option keeps its default, which the estimate
// rows and file tests rely on.
ConversionOptions options_of(OutputFormat format, std::uint8_t quality, ResizeMode resize = ResizeMode::none()) {
    ConversionOptions options;
    options.format = format;
    options.quality = quality;
    options.resize = resize;
    return options;
}

// Reduction is (1 - estimate / length) * 100: 35000 of 100000 gives 65.0 and 12750 gives 87.25. It
// stays 0.0 when the estimate is not smaller (png kept, floored at 1024, grown to 35000) or when
// the length is 0.
TEST(EstimateSize, FollowsTheFormulaRows) {
    const struct {
        const char* what;
        std::uint32_t w, h;
        std::uint64_t length;
        const char* extension;
        ConversionOptions options;
        SizeEstimate expected;
    } rows[] = {
        {"jpeg to avif q80", 800, 600, 100000, "jpg", options_of(OutputFormat::Avif, 80), {35000, 65.0, 800, 600}},
        {"png to png keeps size", 64, 64, 2000, "png", options_of(OutputFormat::Png, 80), {2000, 0.0, 64, 64}},
        {"small file floors at 1024", 64, 64, 500, "png", options_of(OutputFormat::Png, 80), {1024, 0.0, 64, 64}},
        {"width rule quarters the area", 1000, 500, 100000, "jpg",
         options_of(OutputFormat::Jpg, 80, ResizeMode::width(500)), {12750, 87.25, 500, 250}},
        {"other source to png grows, no negative reduction", 64, 64, 10000, "jpg",
         options_of(OutputFormat::Png, 80), {35000, 0.0, 64, 64}},
        {"webp q50", 10, 10, 40000, "gif", options_of(OutputFormat::Webp, 50), {14000, 65.0, 10, 10}},
        {"empty file", 10, 10, 0, "png", options_of(OutputFormat::Avif, 80), {1024, 0.0, 10, 10}},
    };
    // estimate_from_facts takes the header facts directly, so no file is read here.
    for (const auto& row : rows) {
        const SizeEstimate got = estimate_from_facts(row.w, row.h, row.length, row.extension, row.options);
        EXPECT_EQ(got.estimatedSize, row.expected.estimatedSize) << row.what;
        // Reduction is a double such as 87.25, so it is compared with a floating tolerance rather
        // than exact equality.
        EXPECT_DOUBLE_EQ(got.estimatedReduction, row.expected.estimatedReduction) << row.what;
        EXPECT_EQ(got.outputWidth, row.expected.outputWidth) << row.what;
        EXPECT_EQ(got.outputHeight, row.expected.outputHeight) << row.what;
    }
}

// Key order is fixed, and a whole reduction is still written with a decimal point, as 65.0.
TEST(EstimateSize, WritesItsFourKeysInOrder) {
    EXPECT_EQ(serialize_size_estimate({35000, 65.0, 800, 600}),
              R"({"estimatedSize":35000,"estimatedReduction":65.0,"outputWidth":800,"outputHeight":600})");
}

class ImageInfoFiles : public ::testing::Test {
protected:
    test::ScratchDir dir;

    // Writes a generated PNG under the scratch folder and returns its path as a string, ready for
    // the commands.
    std::string write_png(const std::string& name, const test::PngSpec& spec) {
        const fs::path path = dir / name;
        test::write_file(path, test::make_png(spec));
        return path.string();
    }
};

// Each spec gives width, height, bit depth, PNG colour type and an optional tRNS chunk. Types 3,
// 6, 4 and 0 are palette, RGBA, grey with alpha and grey, so only 6 and 4 report alpha.
TEST_F(ImageInfoFiles, PngFactsComeFromTheHeader) {
    const struct {
        test::PngSpec spec;
        std::uint8_t bit_depth;
        bool has_alpha;
    } cases[] = {
        {{20, 10, 8, 3, true}, 8, false},  // palette with tRNS still reports no alpha
        {{20, 10, 16, 6}, 16, true},
        {{20, 10, 8, 4}, 8, true},
        {{20, 10, 16, 0}, 16, false},
    };
    for (const auto& c : cases) {
        // Every case reuses the same name and overwrites the previous file, so the expected size
        // is read back from disk.
        const std::string path = write_png("img.png", c.spec);
        const auto info = get_image_info(path);
        ASSERT_OK(info);
        EXPECT_EQ(*info, (ImageInfo{path, "img.png", 20, 10, fs::file_size(path), "png", c.has_alpha, c.bit_depth}));
    }
}

// JPEG bytes are stored under a .PNG name: the format field follows the lower-cased extension,
// while width and height come from the decoded content.
TEST_F(ImageInfoFiles, FormatIsTheLowerCasedExtensionNotTheContent) {
    DecodedImage pixels = make_image8(PixelLayout::Rgb8, 1000, 500);
    for (auto& v : pixels.u8()) v = 90;
    const auto jpeg = encode_image(pixels, OutputFormat::Jpg, 80, 4, false);
    ASSERT_TRUE(jpeg);
    const fs::path path = dir / "photo.PNG";
    test::write_file(path, *jpeg);

    const auto info = get_image_info(path.string());
    ASSERT_OK(info);
    EXPECT_EQ(info->format, "png");
    EXPECT_EQ(info->bitDepth, 8);
    EXPECT_FALSE(info->hasAlpha);
    EXPECT_EQ(serialize_image_info(*info),
              R"({"path":")" + path.string() + R"(","name":"photo.PNG","width":1000,"height":500,"size":)" +
                  std::to_string(jpeg->size()) + R"(,"format":"png","hasAlpha":false,"bitDepth":8})");

    // PNG output from a file named .png counts as PNG to PNG.
    const auto estimate = estimate_size(path.string(), options_of(OutputFormat::Png, 80, ResizeMode::width(500)));
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->outputWidth, 500u);
    EXPECT_EQ(estimate->outputHeight, 250u);
    // From 1000 x 500 to width 500 the area falls to a quarter, so a PNG to PNG estimate is the
    // file length / 4, floored at 1024.
    EXPECT_EQ(estimate->estimatedSize, std::max<std::uint64_t>(1024, jpeg->size() / 4));

    // Lower-casing works on UTF-8, not only ASCII: the two-byte capital becomes its two-byte small
    // form.
    const fs::path accented = dir / "x.PN\xC3\x89";  // "x.PNÉ"
    fs::copy_file(path, accented);
    EXPECT_EQ(get_image_info(accented.string())->format, "pn\xC3\xA9");
}

TEST_F(ImageInfoFiles, FailuresNameTheirCause) {
    const std::string missing = (dir / "missing.png").string();
    // Existence is checked before any decoding, and estimate_size with default options fails with
    // the same message.
    EXPECT_EQ(get_image_info(missing).error().outermost(), "File does not exist: " + missing);
    EXPECT_EQ(estimate_size(missing, {}).error().outermost(), "File does not exist: " + missing);

    test::write_text(dir / "image.png", "this is not an image");
    // Content that no decoder accepts gives one generic message, without naming the decoder that
    // was tried.
    EXPECT_EQ(get_image_info((dir / "image.png").string()).error().outermost(), "Failed to decode image");

    // A HEIF brand with a broken body goes to the HEIF decoder and fails the same way.
    std::vector<std::uint8_t> heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0,
                                      'm', 'i', 'f', '1', 'h', 'e', 'i', 'c', 0, 0, 0, 8, 'm', 'e', 't', 'a'};
    // The .heic name plus these header bytes must end in the same generic decode failure as the
    // plain text file.
    test::write_file(dir / "broken.heic", heic);
    EXPECT_EQ(get_image_info((dir / "broken.heic").string()).error().outermost(), "Failed to decode image");
}

// Each input kind carries a label and a class. Image inputs must be answered. Special files get
// the not-regular message, and any other kind is reported as missing, each as a one-entry error
// chain.
TEST_F(ImageInfoFiles, OnlyRegularFilesAreAnsweredAndEveryOtherKindAtOnce) {
    const auto inputs = test::make_input_kinds(dir / "kinds", test::make_png({20, 10, 8, 6}));
    const std::uint64_t memory_before = test::peak_memory_bytes();
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.label);
        const std::string path = input.path.string();
        const auto info = get_image_info(path);
        const auto estimate = estimate_size(path, options_of(OutputFormat::Webp, 80));
        if (input.is == test::InputKind::Is::Image) {
            ASSERT_TRUE(info) << info.error().joined();
            EXPECT_EQ(info->width, 20u);
            ASSERT_TRUE(estimate) << estimate.error().joined();
            EXPECT_EQ(estimate->outputWidth, 20u);
            continue;
        }
        const std::string message = input.is == test::InputKind::Is::Special ? test::not_regular_message(input)
                                                                              : "File does not exist: " + path;
        ASSERT_FALSE(info);
        EXPECT_EQ(info.error().chain(), std::vector<std::string>{message});
        ASSERT_FALSE(estimate);
        EXPECT_EQ(estimate.error().chain(), std::vector<std::string>{message});
    }
    // 256ULL << 20 is 256 MiB, the most the peak memory may rise across all the inputs.
    EXPECT_LT(test::peak_memory_bytes() - memory_before, 256ULL << 20);
}

TEST(ImageInfoCorpus, AnswersTheContainerFormatsAndTheHeaderRules) {
    const fs::path corpus = corpus_dir();
    // The manifest marks a present corpus; without it the test skips instead of failing.
    if (!fs::exists(corpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus";
    const struct {
        const char* file;
        std::uint32_t w, h;
        bool alpha;
        std::uint8_t depth;
    } cases[] = {
        {"heic/wizard-alpha.heic", 1104, 1468, true, 8},
        {"avif/wizard-alpha.avif", 1104, 1468, true, 8},
        {"other/smile.gif", 48, 48, true, 8},
        {"webp/picosdeeuropa-q80.webp", 0, 0, true, 8},  // WebP always reports alpha
    };
    for (const auto& c : cases) {
        const auto info = get_image_info((corpus / c.file).string());
        ASSERT_OK(info) << c.file;
        // A zero width in a row means its dimensions are not checked, only alpha and depth.
        if (c.w != 0) {
            EXPECT_EQ(info->width, c.w) << c.file;
            EXPECT_EQ(info->height, c.h) << c.file;
        }
        EXPECT_EQ(info->hasAlpha, c.alpha) << c.file;
        EXPECT_EQ(info->bitDepth, c.depth) << c.file;
    }
}

// A photo stored 3088 x 2056 whose EXIF tag turns it to 2056 x 3088: the
// estimate names the size the conversion writes, upright for every output.
TEST(ImageInfoCorpus, EstimateNamesTheSizeTheConversionWrites) {
    const fs::path source = corpus_dir() / "exif/friends-orient6.jpg";
    if (!fs::exists(source)) GTEST_SKIP() << "no corpus";
    test::ScratchDir dir;
    const struct {
        OutputFormat format;
        bool strip;
        std::uint32_t w, h;
    } cases[] = {
        {OutputFormat::Webp, false, 500, 751},  // WebP carries no EXIF: turned
        {OutputFormat::Jpg, true, 500, 751},    // stripped: turned
        {OutputFormat::Jpg, false, 500, 751},   // written upright, its tag says 1
        {OutputFormat::Png, false, 500, 751},   // likewise
    };
    // From the upright 2056 x 3088, width 500 gives 500 * 3088 / 2056 = 751.07, so 751. The
    // estimate must match both that and what decode_and_convert reports.
    for (const auto& c : cases) {
        ConversionOptions options = options_of(c.format, 60, ResizeMode::width(500));
        options.stripMetadata = c.strip;
        // The file name differs per format and strip flag, so each case writes its own output.
        const fs::path output = dir / (std::string("out-") + (c.strip ? "strip." : "keep.") +
                                       records::extension_of(c.format));
        SCOPED_TRACE(output.filename().string());
        const auto estimate = estimate_size(source.string(), options);
        ASSERT_OK(estimate);
        const auto converted = decode_and_convert(source, output, options);
        ASSERT_OK(converted);
        EXPECT_EQ(estimate->outputWidth, converted->width);
        EXPECT_EQ(estimate->outputHeight, converted->height);
        EXPECT_EQ(estimate->outputWidth, c.w);
        EXPECT_EQ(estimate->outputHeight, c.h);
    }
    // The information keeps the stored size of the full decode.
    const auto info = get_image_info(source.string());
    ASSERT_OK(info);
    // Stored sides, not the turned ones, even though every estimate above is upright.
    EXPECT_EQ(info->width, 3088u);
    EXPECT_EQ(info->height, 2056u);
}

}  // namespace
}  // namespace quorvex::converter
