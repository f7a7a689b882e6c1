// A shrunk picture from a wide-gamut source is as close to its managed sRGB
// resized the same way as the conversion can make it, also where saturated
// neighbours outside sRGB are averaged: the pixels are brought to sRGB
// before the resize, on the streamed and the whole-picture path alike.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "converter/formats/colour/delta_e.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/pipeline.hpp"
#include "converter/formats/resize/resize.hpp"
#include "support/rgb_profiles.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

// 96 by 64 halves exactly to 48 by 32 at the 50% resize used below.
constexpr std::uint32_t kWidth = 96, kHeight = 64;
constexpr std::uint32_t kPhotoRows = 32;  // above; 1-px stripes below

// Photo-like detail above (gradients, a saturated shape, grain) and 1-px
// stripes of saturated colours that sRGB cannot show below, 8-bit values.
std::vector<std::uint8_t> saturated_detail() {
    // Pixels are appended row by row, three bytes each, giving 96 × 64 × 3 = 18432 bytes.
    std::vector<std::uint8_t> rgb;
    std::mt19937 random(11);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            int c[3];
            if (y < kPhotoRows) {
                // The shape is a disc centred at (40, 16) whose squared radius is under 150, about
                // 12 pixels across each way.
                const int dx = static_cast<int>(x) - 40, dy = static_cast<int>(y) - 16;
                const bool shape = dx * dx + dy * dy < 150;
                // Grain runs from −6 to +6 and is added to all three channels of a pixel alike.
                const int grain = static_cast<int>(random() % 13) - 6;
                c[0] = (shape ? 20 : 60 + static_cast<int>(x)) + grain;
                c[1] = (shape ? 220 : 140 - static_cast<int>(y * 2)) + grain;
                c[2] = (shape ? 40 : 90 + static_cast<int>((x + y) % 48)) + grain;
            } else if (x < kWidth / 2) {
                const bool odd = x % 2 == 1;
                c[0] = odd ? 255 : 0, c[1] = odd ? 0 : 255, c[2] = odd ? 255 : 0;
            } else {
                // In the right half, rows alternate between (0, 40, 255) at odd y and red (255, 0,
                // 0) at even y, so a vertical shrink averages them.
                const bool odd = y % 2 == 1;
                c[0] = odd ? 0 : 255, c[1] = odd ? 40 : 0, c[2] = odd ? 255 : 0;
            }
            // The clamp keeps each value within a byte before the narrowing cast.
            for (const int v : c) rgb.push_back(static_cast<std::uint8_t>(std::clamp(v, 0, 255)));
        }
    return rgb;
}

// The values through lcms2's exact transform into sRGB, then resized as a
// conversion resizes.
DecodedImage managed_then_resized(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height,
                                  records::ResizeAlgorithm algorithm) {
    // This is the same Adobe RGB profile that is embedded in the test's PNG, so both sides start
    // from the same colours.
    cmsHPROFILE source = test::open_rgb_profile(test::kAdobeRgb);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM exact = cmsCreateTransform(source, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::vector<std::uint16_t> wide(rgb.size());
    // Samples are widened to 16 bits by multiplying by 257, so the transform runs at 16-bit
    // precision.
    std::transform(rgb.begin(), rgb.end(), wide.begin(), [](std::uint8_t v) { return static_cast<std::uint16_t>(v * 257); });
    cmsDoTransform(exact, wide.data(), wide.data(), static_cast<cmsUInt32Number>(rgb.size() / 3));
    cmsDeleteTransform(exact);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    // The image is built at full size from the constants, because the resize to `width` by
    // `height` happens afterwards.
    DecodedImage managed = make_image8(PixelLayout::Rgb8, kWidth, kHeight);
    std::transform(wide.begin(), wide.end(), managed.u8().begin(),
                   [](std::uint16_t v) { return static_cast<std::uint8_t>((v + 128) / 257); });
    auto resized = scale_image(managed, width, height, algorithm);
    EXPECT_OK(resized);
    // If the resize fails, EXPECT_OK records the failure and an empty image is returned, so the
    // size checks in the test fail too.
    return resized ? std::move(*resized) : DecodedImage{};
}

// Rows [first, last) of an 8-bit RGB picture.
DecodedImage rows_of(const DecodedImage& image, std::uint32_t first, std::uint32_t last) {
    DecodedImage part = make_image8(PixelLayout::Rgb8, image.width, last - first);
    const std::size_t row = std::size_t{image.width} * 3;
    // The copy starts `first` whole rows in: for rows 16 to 32 of a 48-wide picture, it starts at
    // byte 16 × 144 = 2304 and copies 2304 bytes.
    std::copy_n(image.u8().begin() + static_cast<std::ptrdiff_t>(first * row), part.u8().size(), part.u8().begin());
    return part;
}

class ShrinkAccuracy : public test::ScratchDirTest {};

TEST_F(ShrinkAccuracy, SaturatedDetailStaysCloseToTheManagedResize) {
    const std::vector<std::uint8_t> rgb = saturated_detail();
    const fs::path input = dir_ / "adobe-rgb-detail.png";
    std::vector<std::uint16_t> samples(rgb.begin(), rgb.end());
    // The PNG writer takes samples in 16-bit units even at depth 8, so each 8-bit value is
    // multiplied by 257.
    for (auto& v : samples) v = static_cast<std::uint16_t>(v * 257);
    test::write_file(input, test::png_of(kWidth, kHeight, 3, 8, samples,
                                         {{"iCCP", test::iccp_chunk(test::icc_of(test::kAdobeRgb))}}));

    records::ConversionOptions options;
    options.format = records::OutputFormat::Png;
    options.stripMetadata = true;
    options.resize = records::ResizeMode::percentage(50);
    for (const auto algorithm : {records::ResizeAlgorithm::Lanczos, records::ResizeAlgorithm::Bilinear}) {
        options.resizeAlgorithm = algorithm;
        // The reference depends only on the algorithm, so it is computed once and compared against
        // both paths.
        const DecodedImage expected = managed_then_resized(rgb, kWidth / 2, kHeight / 2, algorithm);
        const struct {
            const char* name;
            RowStreaming streaming;
        } paths[] = {{"streamed", RowStreaming::WhenShrinking}, {"whole", RowStreaming::Never}};
        for (const auto& path : paths) {
            SCOPED_TRACE(std::string(path.name) + (algorithm == records::ResizeAlgorithm::Lanczos ? ", lanczos" : ", bilinear"));
            const fs::path output = dir_ / (std::string(path.name) + ".png");
            ASSERT_OK(decode_and_convert(input, output, options, path.streaming));
            auto written = read_input_image(output);
            ASSERT_OK(written);
            ASSERT_EQ(written->image.layout, PixelLayout::Rgb8);
            ASSERT_EQ(written->image.width, expected.width);
            ASSERT_EQ(written->image.height, expected.height);

            // After halving, output rows 0 to 15 come from the 32 photo rows and rows 16 to 31
            // come from the stripes, so the two parts are judged separately.
            const std::uint32_t split = kPhotoRows / 2;
            const test::DeltaE photo = test::delta_e(rows_of(written->image, 0, split), rows_of(expected, 0, split));
            const test::DeltaE stripes =
                test::delta_e(rows_of(written->image, split, expected.height), rows_of(expected, split, expected.height));
            EXPECT_LE(photo.mean, 0.1);
            EXPECT_LE(photo.p95, 1.0);
            // The stripes get looser bounds than the photo rows, because averaging saturated
            // neighbours outside sRGB is where a convert-after-resize would drift most.
            EXPECT_LE(stripes.mean, 0.5);
            EXPECT_LE(stripes.max, 2.5);
        }
    }
}

}  // namespace
}  // namespace quorvex::converter
