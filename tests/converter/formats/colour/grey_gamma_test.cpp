// A grey PNG that declares its curve with gAMA (and perhaps cHRM) comes out
// as the same picture stored as RGB does: its levels are those of the RGB
// one's grey, whatever the depth, with or without alpha, whole or streamed.

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

// 256 columns, so column x carries 8-bit level x.
constexpr std::uint32_t kWidth = 256;  // one pixel per 8-bit level
constexpr std::uint32_t kHeight = 4;

struct PngShape {
    bool rgb = false;
    bool alpha = false;
    int depth = 8;
};

// A ramp from black to white, every row alike, opaque.
void write_ramp(const fs::path& path, const PngShape& shape, std::optional<double> gamma, bool adobe_chromaticities) {
    const int channels = (shape.rgb ? 3 : 1) + (shape.alpha ? 1 : 0);
    // 1 byte per sample at depth 8, 2 at depth 16.
    const int bytes = shape.depth / 8;
    std::vector<png_byte> row(std::size_t{kWidth} * channels * bytes);
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        for (int c = 0; c < channels; ++c) {
            const bool is_alpha = shape.alpha && c == channels - 1;
            // Multiplying by 257 spreads 0..255 over 0..65535: x = 1 gives 257 and x = 255 gives
            // 65535. Alpha is always fully opaque.
            const unsigned value = is_alpha ? 65535 : x * 257;
            png_byte* sample = &row[(std::size_t{x} * channels + c) * bytes];
            // 16-bit samples go high byte first, as PNG stores them. At depth 8 only the high byte
            // is kept, and it equals x: for x = 200, 51400 >> 8 is 200.
            if (bytes == 2) sample[0] = static_cast<png_byte>(value >> 8), sample[1] = static_cast<png_byte>(value);
            else sample[0] = static_cast<png_byte>(value >> 8);
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    const int colour_type = shape.rgb ? (shape.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB)
                                      : (shape.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY);
    png_set_IHDR(png, info, kWidth, kHeight, shape.depth, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // With no gamma, no gAMA chunk is written and the file stays untagged.
    if (gamma) png_set_gAMA(png, info, *gamma);
    // D65 white with the same primaries as the Adobe RGB case in the matrix-shaper test.
    if (adobe_chromaticities) png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06);
    png_write_info(png, info);
    // The same row is written kHeight times.
    for (std::uint32_t y = 0; y < kHeight; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Sample `channel` of pixel `x` in the first row, in 16-bit units.
unsigned level(const DecodedImage& image, std::uint32_t x, unsigned channel) {
    const std::size_t at = std::size_t{x} * channel_count(image.layout) + channel;
    // 8-bit samples are widened by 257, so both depths are compared in 16-bit units.
    return sample_type(image.layout) == SampleType::U16 ? image.u16()[at] : image.u8()[at] * 257u;
}

class GreyGamma : public test::ScratchDirTest {
protected:
    DecodedImage decoded(const fs::path& path) {
        auto input = read_input_image(path);
        EXPECT_OK(input);
        // A failed read is recorded by EXPECT_OK, and an empty image is returned so the loop can
        // go on.
        return input ? std::move(input->image) : DecodedImage{};
    }
    fs::path ramp(const std::string& name, const PngShape& shape, std::optional<double> gamma, bool chromaticities) {
        const fs::path path = dir_ / name;
        write_ramp(path, shape, gamma, chromaticities);
        return path;
    }
};

TEST_F(GreyGamma, GreyFollowsItsCurveAsRgbDoes) {
    const struct {
        double gamma;
        bool chromaticities;
    } declarations[] = {{1.0, false}, {0.6, false}, {0.3, false}, {1.0, true}};
    for (const int depth : {8, 16}) {
        for (const bool alpha : {false, true}) {
            for (const auto& d : declarations) {
                SCOPED_TRACE("depth " + std::to_string(depth) + (alpha ? " with alpha" : "") + ", gAMA " +
                             std::to_string(d.gamma) + (d.chromaticities ? " with cHRM" : ""));
                const DecodedImage grey = decoded(ramp("grey.png", {false, alpha, depth}, d.gamma, d.chromaticities));
                // The same two file names are rewritten on every pass.
                const DecodedImage rgb = decoded(ramp("rgb.png", {true, alpha, depth}, d.gamma, d.chromaticities));
                // Grey must stay grey, or grey with alpha, rather than being widened to RGB.
                ASSERT_LE(channel_count(grey.layout), 2u);
                // Within one 8-bit level of the RGB picture's channels.
                int moved = 0;
                for (std::uint32_t x = 0; x < kWidth; ++x) {
                    const int g = static_cast<int>(level(grey, x, 0));
                    for (unsigned c = 0; c < 3; ++c)
                        ASSERT_LE(std::abs(g - static_cast<int>(level(rgb, x, c))), 257) << "at level " << x << ": grey " << g / 257.0 << ", rgb " << level(rgb, x, c) / 257.0;
                    // Counts the levels that moved by more than one level from their stored value,
                    // so an ignored gAMA fails the test.
                    if (std::abs(g - static_cast<int>(x * 257)) > 257) ++moved;
                }
                EXPECT_GT(moved, 0) << "the curve was not applied";
                if (alpha) {
                    // Alpha passes through the curve unchanged and stays opaque.
                    EXPECT_EQ(level(grey, 7, 1), 65535u);
                }
            }
        }
    }
}

TEST_F(GreyGamma, LinearGreyLevelsComeOutBrighter) {
    const DecodedImage grey = decoded(ramp("linear.png", {false, false, 8}, 1.0, false));
    ASSERT_EQ(grey.layout, PixelLayout::L8);
    // These match sRGB encoding of linear levels. Stored 65 is read as 0.255 linear, which encodes
    // to about 0.542, that is 138.
    EXPECT_EQ(grey.u8()[65], 138);
    EXPECT_EQ(grey.u8()[131], 190);
    EXPECT_EQ(grey.u8()[197], 228);
}

TEST_F(GreyGamma, SrgbsOwnGammaLeavesGreyAsStored) {
    for (const int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const DecodedImage untagged = decoded(ramp("untagged.png", {false, false, depth}, std::nullopt, false));
        // A declared gamma of 1/2.2 leaves the levels exactly as in the untagged file.
        const DecodedImage declared = decoded(ramp("declared.png", {false, false, depth}, 1 / 2.2, false));
        ASSERT_EQ(declared.layout, untagged.layout);
        for (std::uint32_t x = 0; x < kWidth; ++x) ASSERT_EQ(level(declared, x, 0), level(untagged, x, 0));
    }
}

TEST_F(GreyGamma, StreamedShrinkMatchesRgb) {
    records::ConversionOptions options;
    options.format = records::OutputFormat::Png;
    options.stripMetadata = true;
    // Fitting within 128x128 halves the 256-wide ramp, so WhenShrinking takes the row-streamed
    // path.
    options.resize = records::ResizeMode::fit_within(kWidth / 2, kWidth / 2);
    const auto shrunk = [&](const PngShape& shape, const std::string& name) {
        const fs::path output = dir_ / (name + "-out.png");
        EXPECT_OK(decode_and_convert(ramp(name + ".png", shape, 1.0, false), output, options,
                                     RowStreaming::WhenShrinking));
        return decoded(output);
    };
    const DecodedImage grey = shrunk({false, false, 8}, "grey");
    const DecodedImage rgb = shrunk({true, false, 8}, "rgb");
    ASSERT_EQ(grey.width, kWidth / 2);
    ASSERT_EQ(rgb.layout, grey.layout);
    for (std::uint32_t x = 0; x < grey.width; ++x)
        for (unsigned c = 0; c < channel_count(grey.layout); ++c)
            ASSERT_LE(std::abs(static_cast<int>(level(grey, x, c)) - static_cast<int>(level(rgb, x, c))), 257);
    // Column 32 of the halved ramp covers stored levels near 64 and 65. Treated as linear, those
    // encode to near 138, and 120 * 257 leaves a margin below that.
    EXPECT_GE(level(grey, 32, 0), 120u * 257u);  // near 138; left linear it stays near 65
}

}  // namespace
}  // namespace quorvex::converter
