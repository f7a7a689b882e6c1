// A source that declares a colour space other than sRGB gives the same
// pixels whichever front end converts it: the console's flow (rows streamed
// into the resizer), a single conversion from the decode cache and a batch.
// An 8-bit and a 16-bit copy of one picture shrink to the same colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "converter/commands/convert_batch.hpp"
#include "converter/commands/convert_image.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/capturing_sink.hpp"
#include "support/rgb_profiles.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using test::ByteVector;

// A dark grey ramp with column-by-column detail, where a linear curve moves
// levels most, in 16-bit units.
std::vector<std::uint16_t> grey_detail(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint16_t> samples;
    // The fixed seed makes every run produce the same ramp, and the 8-bit and 16-bit copies are
    // built from the same samples.
    std::mt19937 random(3);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Each level is 2 per column, plus 40 on alternate pixels in a checkerboard, plus 0 to
            // 7 of noise, capped at 255. For example, x=10, y=0 gives 20+40+noise.
            const unsigned level = std::min(255u, 2 * x + ((x + y) % 2 == 0 ? 40u : 0u) + static_cast<unsigned>(random() % 8));
            // Multiplying by 257 makes the high and low bytes equal (for example 255*257 = 65535),
            // so every 16-bit sample is an exact widening of an 8-bit level.
            samples.push_back(static_cast<std::uint16_t>(level * 257));
        }
    return samples;
}

// Saturated noise with smooth areas between, in 16-bit units.
std::vector<std::uint16_t> colour_detail(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint16_t> samples;
    std::mt19937 random(5);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (unsigned c = 0; c < 3; ++c) {
                // The ramp runs across the width, is shifted by 90 per channel and 2 per row, and
                // wraps at 256. For example, x=48 of 96, channel 1, row 0 gives (127+90)%256 =
                // 217.
                const unsigned smooth = (x * 255 / width + c * 90 + y * 2) % 256;
                // In each group of four rows, rows 0 and 1 are smooth and rows 2 and 3 set each
                // channel at random to fully off or fully on.
                const unsigned level = y % 4 < 2 ? smooth : static_cast<unsigned>(random() % 2) * 255;
                samples.push_back(static_cast<std::uint16_t>(level * 257));
            }
    return samples;
}

// A photo-like JPEG: gradients, soft shapes and grain.
ByteVector photo_jpeg(std::uint32_t width, std::uint32_t height) {
    DecodedImage image = make_image8(PixelLayout::Rgb8, width, height);
    std::mt19937 random(9);
    std::uint8_t* p = image.u8().data();
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x, p += 3) {
            const double dx = x - width * 0.4, dy = y - height * 0.5;
            // The petal is a disc centred at 40% of the width and half the height, whose squared
            // radius is 8% of width times height.
            const bool petal = dx * dx + dy * dy < width * height * 0.08;
            // Grain runs from -4 to +4 and is added to every channel before clamping to 0..255.
            const int grain = static_cast<int>(random() % 9) - 4;
            const int r = petal ? 230 : 40 + static_cast<int>(x * 120 / width);
            const int g = petal ? 30 + static_cast<int>(y * 60 / height) : 150 - static_cast<int>(y * 80 / height);
            const int b = petal ? 120 : 60 + static_cast<int>((x + y) % 64);
            p[0] = static_cast<std::uint8_t>(std::clamp(r + grain, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(g + grain, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(b + grain, 0, 255));
        }
    // The image is encoded as a JPEG at quality 92. On failure the expectation is recorded and an
    // empty byte vector is returned, so the remaining cases still run.
    auto bytes = encode_image(image, records::OutputFormat::Jpg, 92, 6, false);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : ByteVector{};
}

// Every front end gets the same options: a half-size Lanczos resize to PNG with metadata stripped,
// so the decoded outputs can be compared pixel for pixel.
ConversionOptions half_size_png() {
    ConversionOptions o;
    o.format = records::OutputFormat::Png;
    o.stripMetadata = true;
    o.resize = records::ResizeMode::percentage(50);
    o.resizeAlgorithm = records::ResizeAlgorithm::Lanczos;
    return o;
}

class ColourPaths : public ::testing::Test {
protected:
    ConverterState state;
    test::CapturingSink events;
    test::ScratchDir dir;
    // This counter gives each run's outputs their own names, so repeated calls in one test never
    // overwrite earlier results.
    int outputs = 0;

    fs::path source(const std::string& name, const ByteVector& bytes) {
        test::write_file(dir / name, bytes);
        return dir / name;
    }

    static DecodedImage read_back(const fs::path& path) {
        // On a failed decode an empty image is returned, and largest_difference turns it into the
        // failing score 256.
        auto decoded = read_input_image(path);
        EXPECT_OK(decoded);
        return decoded ? std::move(decoded->image) : DecodedImage{};
    }

    // The output of `input` through the console's flow, a single conversion
    // and a batch of one, decoded.
    std::vector<DecodedImage> through_every_front_end(const fs::path& input) {
        const ConversionOptions options = half_size_png();
        std::vector<DecodedImage> pictures;
        // The pre-increment happens once per run, and the single and batch names reuse the same
        // number, so the three outputs of one run share it.
        const fs::path console = dir / ("console-" + std::to_string(++outputs) + ".png");
        EXPECT_OK(decode_and_convert(input, console, options));
        pictures.push_back(read_back(console));

        const fs::path single = dir / ("single-" + std::to_string(outputs) + ".png");
        EXPECT_OK(convert_image(state, input.string(), single.string(), options));
        pictures.push_back(read_back(single));

        records::BatchConversionRequest request;
        request.inputPaths = {input.string()};
        // Each run gets its own batch folder. The batch names its output after the input stem with
        // .png, and the read-back below depends on that.
        request.outputDir = (dir / ("batch-" + std::to_string(outputs))).string();
        request.options = options;
        const auto batch = convert_batch(state, events, request);
        EXPECT_OK(batch);
        if (batch) {
            // A batch reports per-file failures in failed rather than failing the whole call, so
            // both the status and failed are checked.
            EXPECT_EQ(batch->failed.size(), 0u);
        }
        pictures.push_back(read_back(fs::path(request.outputDir) / (input.stem().string() + ".png")));
        return pictures;
    }
};

// Largest difference of two decoded outputs in 8-bit levels, after checking
// they have one size and layout.
int largest_difference(const DecodedImage& a, const DecodedImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.layout, b.layout);
    // 256 is larger than any real 8-bit difference, so a layout or size mismatch or an empty image
    // always fails the tolerance of 1.
    if (a.layout != b.layout || a.u8().size() != b.u8().size() || a.u8().empty()) return 256;
    int largest = 0;
    // The result is the largest absolute difference of any byte, which covers every channel of
    // every pixel.
    for (std::size_t i = 0; i < a.u8().size(); ++i) largest = std::max(largest, std::abs(a.u8()[i] - b.u8()[i]));
    return largest;
}

TEST_F(ColourPaths, EveryFrontEndAndDepthGivesTheSamePixels) {
    const std::uint32_t w = 96, h = 64;
    const std::vector<std::uint16_t> grey = grey_detail(w, h);
    const std::vector<std::uint16_t> colours = colour_detail(w, h);
    // The profile is built once and embedded in both the 8-bit and 16-bit PNG copies.
    const ByteVector adobe = test::icc_of(test::kAdobeRgb);
    const struct Case {
        const char* name;
        ByteVector eight_bit;
        ByteVector sixteen_bit;  // empty: no 16-bit copy
    } cases[] = {
        {"linear-grey.png", test::png_of(w, h, 1, 8, grey, {{"gAMA", test::gama_chunk(1.0)}}),
         test::png_of(w, h, 1, 16, grey, {{"gAMA", test::gama_chunk(1.0)}})},
        {"adobe-rgb.png", test::png_of(w, h, 3, 8, colours, {{"iCCP", test::iccp_chunk(adobe)}}),
         test::png_of(w, h, 3, 16, colours, {{"iCCP", test::iccp_chunk(adobe)}})},
        {"p3-photo.jpg", test::jpeg_with_icc(photo_jpeg(480, 320), test::icc_of(test::kDisplayP3)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DecodedImage> eight = through_every_front_end(source(c.name, c.eight_bit));
        ASSERT_EQ(eight.size(), 3u);
        // A tolerance of one level allows rounding differences between front ends, while any
        // colour handling missing from one front end would show as a larger gap.
        EXPECT_LE(largest_difference(eight[0], eight[1]), 1) << "console against single conversion";
        EXPECT_LE(largest_difference(eight[0], eight[2]), 1) << "console against batch";
        // The JPEG case has no 16-bit copy, so for it only the front ends are compared with each
        // other.
        if (c.sixteen_bit.empty()) continue;
        const std::vector<DecodedImage> sixteen = through_every_front_end(source(std::string("16-") + c.name, c.sixteen_bit));
        // Outputs are paired by index (console, single, batch), so each front end's 8-bit result
        // is compared with its own 16-bit result.
        for (std::size_t i = 0; i < sixteen.size(); ++i)
            EXPECT_LE(largest_difference(eight[i], sixteen[i]), 1) << "8 against 16 bits, front end " << i;
    }
}

}  // namespace
}  // namespace quorvex::converter
