/*
 * Checks that to_rgb8 and to_rgba8 turn each of ten source layouts into 8-bit RGB or RGBA with the
 * same width and height. The expected bytes fix the rules: grey is copied into R, G and B, and a
 * missing alpha becomes 255. A 16-bit value of 257 * k becomes k. Floats are clamped to 0..1,
 * scaled by 255 and rounded, with NaN giving 0. Further tests check that the source is not
 * modified, that an empty image keeps its dimensions and that a short buffer is padded with zero
 * bytes.
 */
#include "converter/formats/pixel_convert.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace quorvex::converter {
namespace {

// Converts each value to the element type of Vec and wraps the result; make does not compare the
// count with w * h, which the short-buffer test relies on.
template <class Vec, class T>
DecodedImage make(PixelLayout layout, std::uint32_t w, std::uint32_t h, std::vector<T> values) {
    Vec samples(values.begin(), values.end());
    return DecodedImage{layout, w, h, std::move(samples)};
}

// Copies the 8-bit samples into a vector so EXPECT_EQ compares contents and prints them on
// failure.
std::vector<std::uint8_t> bytes(const DecodedImage& image) {
    return {image.u8().begin(), image.u8().end()};
}

TEST(PixelConvert, EveryLayoutToRgbAndRgba) {
    struct Case {
        const char* name;
        DecodedImage source;
        std::vector<std::uint8_t> rgb;
        std::vector<std::uint8_t> rgba;
    };
    std::vector<Case> cases;
    cases.push_back({"L8", make<Samples8, std::uint8_t>(PixelLayout::L8, 2, 1, {0, 200}),
                     {0, 0, 0, 200, 200, 200}, {0, 0, 0, 255, 200, 200, 200, 255}});
    cases.push_back({"La8", make<Samples8, std::uint8_t>(PixelLayout::La8, 2, 1, {10, 0, 250, 128}),
                     {10, 10, 10, 250, 250, 250}, {10, 10, 10, 0, 250, 250, 250, 128}});
    cases.push_back({"Rgb8", make<Samples8, std::uint8_t>(PixelLayout::Rgb8, 1, 1, {1, 2, 3}), {1, 2, 3}, {1, 2, 3, 255}});
    cases.push_back({"Rgba8", make<Samples8, std::uint8_t>(PixelLayout::Rgba8, 1, 1, {1, 2, 3, 4}), {1, 2, 3},
                     {1, 2, 3, 4}});
    cases.push_back({"L16", make<Samples16, std::uint16_t>(PixelLayout::L16, 2, 1, {0, 65535}),
                     {0, 0, 0, 255, 255, 255}, {0, 0, 0, 255, 255, 255, 255, 255}});
    cases.push_back({"La16", make<Samples16, std::uint16_t>(PixelLayout::La16, 1, 1, {257 * 100, 257 * 7}),
                     {100, 100, 100}, {100, 100, 100, 7}});
    cases.push_back({"Rgb16", make<Samples16, std::uint16_t>(PixelLayout::Rgb16, 1, 1, {65535, 32896, 0}),
                     {255, 128, 0}, {255, 128, 0, 255}});
    cases.push_back({"Rgba16", make<Samples16, std::uint16_t>(PixelLayout::Rgba16, 1, 1, {0, 257, 514, 0}),
                     {0, 1, 2}, {0, 1, 2, 0}});
    // Floats clamp before scaling: -1 gives 0, 2 gives 255, 0.5 gives 127.5 which rounds up to
    // 128, and 0.2 gives exactly 51.
    cases.push_back({"Rgb32F", make<Samples32F, float>(PixelLayout::Rgb32F, 2, 1, {-1.0f, 0.5f, 2.0f, 0.0f, 1.0f, 0.2f}),
                     {0, 128, 255, 0, 255, 51}, {0, 128, 255, 255, 0, 255, 51, 255}});
    cases.push_back({"Rgba32F", make<Samples32F, float>(PixelLayout::Rgba32F, 1, 1, {1.0f, 0.0f, 0.5f, 0.5f}),
                     {255, 0, 128}, {255, 0, 128, 128}});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rgb = to_rgb8(c.source);
        EXPECT_EQ(rgb.layout, PixelLayout::Rgb8);
        EXPECT_EQ(rgb.width, c.source.width);
        EXPECT_EQ(rgb.height, c.source.height);
        EXPECT_EQ(bytes(rgb), c.rgb);
        const auto rgba = to_rgba8(c.source);
        EXPECT_EQ(rgba.layout, PixelLayout::Rgba8);
        EXPECT_EQ(bytes(rgba), c.rgba);
    }
}

TEST(PixelConvert, SourceIsLeftUntouched) {
    const auto source = make<Samples16, std::uint16_t>(PixelLayout::Rgba16, 1, 1, {1000, 2000, 3000, 4000});
    // The samples are copied before converting, so any write through the source would show in the
    // comparison.
    const auto copy = source.u16();
    (void)to_rgb8(source);
    (void)to_rgba8(source);
    EXPECT_EQ(source.u16(), copy);
    EXPECT_EQ(source.layout, PixelLayout::Rgba16);
}

TEST(PixelConvert, NanFloatBecomesZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN alpha also becomes 0, so a pixel with NaN alpha ends up fully transparent.
    const auto source = make<Samples32F, float>(PixelLayout::Rgba32F, 1, 1, {nan, nan, 1.0f, nan});
    EXPECT_EQ(bytes(to_rgba8(source)), (std::vector<std::uint8_t>{0, 0, 255, 0}));
}

TEST(PixelConvert, ZeroSizedImage) {
    const auto source = make<Samples8, std::uint8_t>(PixelLayout::L8, 0, 5, {});
    const auto rgb = to_rgb8(source);
    EXPECT_EQ(rgb.width, 0u);
    EXPECT_EQ(rgb.height, 5u);
    EXPECT_TRUE(rgb.u8().empty());
}

TEST(PixelConvert, ShortBufferIsNotReadPastItsEnd) {
    // Declares 2x1 but holds one pixel: the missing pixel comes out black.
    const auto source = make<Samples8, std::uint8_t>(PixelLayout::Rgb8, 2, 1, {9, 8, 7});
    // The missing pixel is zero in all four channels, alpha included, not the 255 that a real RGB
    // pixel gets.
    EXPECT_EQ(bytes(to_rgba8(source)), (std::vector<std::uint8_t>{9, 8, 7, 255, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace quorvex::converter
