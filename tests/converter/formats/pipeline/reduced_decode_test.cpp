// JPEG decodes reduced in the DCT when a conversion shrinks the picture: the
// reduction chosen, the sizes that come out, and pictures that match the full
// decode's.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/decode_back.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/corpus.hpp"
#include "support/file_bytes.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using records::OutputFormat;
using records::ResizeAlgorithm;
using records::ResizeMode;

// Gradients with ripples of several widths: detail at every scale.
DecodedImage ripples(std::uint32_t w, std::uint32_t h) {
    DecodedImage image = make_image8(PixelLayout::Rgb8, w, h);
    auto* p = image.u8().data();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x, p += 3) {
            const double ripple = 40 * std::sin(x * 0.05) * std::cos(y * 0.03) + 20 * std::sin((x + 2.0 * y) * 0.4);
            p[0] = static_cast<std::uint8_t>(std::clamp(60 + 120.0 * x / w + ripple, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(60 + 120.0 * y / h - ripple, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(128 + ripple, 0.0, 255.0));
        }
    }
    return image;
}

ConversionOptions png_options(ResizeMode resize, ResizeAlgorithm algorithm = ResizeAlgorithm::Lanczos) {
    ConversionOptions o;
    o.format = OutputFormat::Png;
    o.resize = resize;
    o.resizeAlgorithm = algorithm;
    o.stripMetadata = true;
    return o;
}

// Peak signal-to-noise ratio of the colour channels, in decibels.
double psnr(const test::Decoded& a, const test::Decoded& b) {
    double squared = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(a.rgba[i]) - double(b.rgba[i]);
        squared += d * d;
        ++count;
    }
    return squared == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * count / squared);
}

class ReducedDecode : public test::ScratchDirTest {
protected:

    // An odd-sized JPEG, so that the rounding of reduced sides shows.
    fs::path odd_jpeg() {
        const fs::path path = dir_ / "odd.jpg";
        auto bytes = encode_image(ripples(1001, 667), OutputFormat::Jpg, 95, 6, false);
        EXPECT_TRUE(bytes);
        test::write_file_bytes(path, *bytes);
        return path;
    }

    // The same conversion through decode_and_convert (which may reduce) and
    // through a full decode and convert_decoded; both outputs decoded.
    std::pair<test::Decoded, test::Decoded> both_ways(const fs::path& input, const ConversionOptions& options) {
        const auto reduced = decode_and_convert(input, dir_ / "reduced.png", options);
        EXPECT_OK(reduced);
        const auto full_input = read_input_image(input);
        EXPECT_TRUE(full_input);
        const auto full = convert_decoded(input, full_input->image, full_input->file_size, dir_ / "full.png", options);
        EXPECT_OK(full);
        EXPECT_EQ(reduced->width, full->width);
        EXPECT_EQ(reduced->height, full->height);
        auto a = test::decode_png(test::read_file_bytes(dir_ / "reduced.png"));
        auto b = test::decode_png(test::read_file_bytes(dir_ / "full.png"));
        EXPECT_TRUE(a && b);
        EXPECT_EQ(a->width, full->width);
        EXPECT_EQ(a->height, full->height);
        return {std::move(*a), std::move(*b)};
    }
};

TEST_F(ReducedDecode, TakesTheStrongestReductionThatStillCoversTheNeed) {
    const fs::path jpeg = odd_jpeg();
    struct Case {
        Dimensions needed;
        Dimensions decoded;
    };
    // ceil(1001 / d) x ceil(667 / d) for d = 4, 2: 251x167, 501x334.
    const std::vector<Case> cases{{{126, 84}, {251, 167}},   {{127, 84}, {251, 167}},  {{251, 168}, {501, 334}},
                                  {{501, 334}, {501, 334}},  {{502, 10}, {1001, 667}}, {{0, 0}, {1001, 667}},
                                  {{5000, 5000}, {1001, 667}}};
    for (const Case& c : cases) {
        std::optional<Dimensions> asked;
        const SmallestNeeded smallest = [&](Dimensions stored) {
            asked = stored;
            return c.needed;
        };
        const auto input = read_input_image(jpeg, &smallest);
        ASSERT_OK(input);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->width, 1001u);
        EXPECT_EQ(asked->height, 667u);
        EXPECT_EQ(input->image.width, c.decoded.width) << c.needed.width << "x" << c.needed.height;
        EXPECT_EQ(input->image.height, c.decoded.height) << c.needed.width << "x" << c.needed.height;
    }
}

TEST_F(ReducedDecode, OtherFormatsDecodeWhole) {
    const fs::path png = dir_ / "odd.png";
    auto bytes = encode_image(ripples(101, 67), OutputFormat::Png, 80, 6, false);
    ASSERT_TRUE(bytes);
    test::write_file_bytes(png, *bytes);
    const SmallestNeeded smallest = [](Dimensions) { return Dimensions{1, 1}; };
    const auto input = read_input_image(png, &smallest);
    ASSERT_OK(input);
    EXPECT_EQ(input->image.width, 101u);
    EXPECT_EQ(input->image.height, 67u);
}

// The plan comes from the stored size whatever the decoder delivered, and the
// picture differs from the full decode's by no more than resampling noise.
TEST_F(ReducedDecode, ConversionsKeepThePlannedSizeAndThePicture) {
    const fs::path jpeg = odd_jpeg();
    // Decoded reduced by 1/4, 1/4, 1/2, 1/4 and 1/2 (the resizer keeps at
    // least a tenth), then whole for the wider ones. A percentage taken of
    // the reduced size would come out a quarter as wide.
    for (const ResizeMode& resize : {ResizeMode::fit_within(12, 12), ResizeMode::fit_within(25, 25),
                                     ResizeMode::percentage(4), ResizeMode::exact(24, 10), ResizeMode::cover(40, 30),
                                     ResizeMode::width(500), ResizeMode::cover(200, 200)}) {
        for (const auto algorithm : {ResizeAlgorithm::Lanczos, ResizeAlgorithm::Bilinear}) {
            SCOPED_TRACE(static_cast<int>(algorithm));
            const auto [reduced, full] = both_ways(jpeg, png_options(resize, algorithm));
            // Ripples finer than the output's pixels alias a little in an
            // 1/8 reduction (about 35 dB); a misplaced or mis-sized picture
            // scores below 20.
            EXPECT_GE(psnr(reduced, full), 33.0) << reduced.width << "x" << reduced.height;
        }
    }
}

TEST_F(ReducedDecode, NearestNeighbourSeesTheStoredPixels) {
    const fs::path jpeg = odd_jpeg();
    const auto [reduced, full] = both_ways(jpeg, png_options(ResizeMode::fit_within(125, 125), ResizeAlgorithm::Nearest));
    EXPECT_EQ(reduced.rgba, full.rgba);
}

TEST_F(ReducedDecode, PhotoShrunkFromAReducedDecodeMatchesTheFullDecode) {
    const fs::path photo = test::corpus_dir() / "photos/colorfulcups.jpg";
    if (!fs::exists(photo)) GTEST_SKIP() << "no corpus photo at " << photo;
    // 2560x1600: reduced by 1/2 for 120 wide, by 1/4 for 60 and for 30 wide.
    for (const ResizeMode& resize :
         {ResizeMode::fit_within(120, 120), ResizeMode::fit_within(60, 60), ResizeMode::fit_within(30, 30)}) {
        const auto [reduced, full] = both_ways(photo, png_options(resize));
        // 45-51 dB; lanczos and bicubic differ from each other by 44-50 here.
        EXPECT_GE(psnr(reduced, full), 42.0) << reduced.width << "x" << reduced.height;
    }
}

// A reduced JPEG's last pixels overhang the stored edge (ceil(side / d)).
// Mapped onto the stored picture exactly, the reduced path scores, against
// a Lanczos resize of the full decode made by an outside tool, as the full
// decode does; stretched over the stored size it lost 3 to 5 dB here.
// Streamed and whole-picture resizing alike.
TEST_F(ReducedDecode, OddSizedJpegsShrinkAsCloseToTheReferenceAsTheFullDecode) {
    const fs::path fixtures = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/resize";
    // 601x399 (and 600x400): a tenth of 301 and of 151 takes a 1/2 and a
    // 1/4 reduction.
    for (const char* jpeg : {"odd-420", "odd-444", "odd-progressive", "even-420"}) {
        for (const int side : {30, 15, 7}) {
            for (const RowStreaming streaming : {RowStreaming::WhenShrinking, RowStreaming::Never}) {
                const std::string name = std::string(jpeg) + "-lanczos-" + std::to_string(side);
                SCOPED_TRACE(name + (streaming == RowStreaming::Never ? " whole" : " streamed"));
                const fs::path input = fixtures / (std::string(jpeg) + ".jpg");
                const auto options = png_options(ResizeMode::fit_within(side, side));
                ASSERT_OK(decode_and_convert(input, dir_ / "reduced.png", options, streaming));
                const auto full_input = read_input_image(input);
                ASSERT_OK(full_input);
                ASSERT_OK(convert_decoded(input, full_input->image, full_input->file_size, dir_ / "full.png", options));

                const auto reduced = test::decode_png(test::read_file_bytes(dir_ / "reduced.png"));
                const auto full = test::decode_png(test::read_file_bytes(dir_ / "full.png"));
                const auto reference = test::decode_png(test::read_file_bytes(fixtures / (name + ".png")));
                ASSERT_TRUE(reduced && full && reference);
                ASSERT_EQ(reduced->width, reference->width);
                ASSERT_EQ(reduced->height, reference->height);
                EXPECT_NE(reduced->rgba, full->rgba) << "not decoded reduced";
                EXPECT_GE(psnr(*reduced, *reference), psnr(*full, *reference) - 1.0);
            }
        }
    }
}

}  // namespace
}  // namespace quorvex::converter
