/*
 * Checks the 8-bit resize functions, the layout-reducing scale step, centre cropping and the
 * windowed scale against one another. resize_rgba8 and resize_rgb8 are tested for keeping colour
 * under alpha, for leaving their input alone and for the error chain they return. scale_image must
 * reduce every layout to Rgb8 or Rgba8, depending on whether the layout has alpha. crop_centre is
 * checked on pixels that encode their own coordinates. The windowed scale_image overload is
 * compared with scaling the whole picture to the plan_resize size and cropping its centre.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "converter/formats/resize/plan.hpp"
#include "converter/formats/resize/resize.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

using records::ResizeAlgorithm;

// Every resize algorithm, for the tests that must hold for each one; an algorithm missing from
// this array is not covered by them.
constexpr ResizeAlgorithm kAllAlgorithms[] = {ResizeAlgorithm::Nearest, ResizeAlgorithm::Bilinear,
                                              ResizeAlgorithm::Bicubic, ResizeAlgorithm::Lanczos};

// Builds a w x h Rgba8 image with every pixel set to the same four samples. The loop writes i * 4
// onward without a bounds check, so it relies on make_image8 sizing the buffer to pixel_count() *
// 4.
DecodedImage uniform_rgba(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                          std::uint8_t a) {
    DecodedImage image = make_image8(PixelLayout::Rgba8, w, h);
    for (std::size_t i = 0; i < image.pixel_count(); ++i) {
        std::uint8_t* p = image.u8().data() + i * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    return image;
}

// Alpha is applied once: premultiplying twice or not dividing back would
// darken the colour by the alpha factor.
TEST(ResizeRgba8, UniformTranslucentAreaKeepsItsColour) {
    // The tolerance grows as alpha falls. If colour is held premultiplied in 8 bits, alpha 16
    // turns 200 into 200 * 16 / 255 ≈ 12.5, and half a level of rounding there becomes about 8
    // levels after dividing back; at 128 and 255 the loss stays within one.
    struct Case {
        std::uint8_t alpha;
        int tolerance;
    };
    for (const Case& c : {Case{255, 1}, Case{128, 1}, Case{16, 8}}) {
        const DecodedImage source = uniform_rgba(41, 29, 200, 100, 50, c.alpha);
        for (auto a : kAllAlgorithms) {
            // One shrink and one enlargement per algorithm, so every filter is run in both
            // directions over the uniform area.
            for (auto [w, h] : {std::pair{17u, 13u}, std::pair{90u, 61u}}) {
                auto out = resize_rgba8(source, w, h, a);
                ASSERT_OK(out);
                ASSERT_EQ(out->layout, PixelLayout::Rgba8);
                ASSERT_EQ(out->u8().size(), std::size_t{w} * h * 4);
                for (std::size_t i = 0; i < out->pixel_count(); ++i) {
                    const std::uint8_t* p = out->u8().data() + i * 4;
                    ASSERT_NEAR(p[0], 200, c.tolerance) << "alpha " << int{c.alpha} << " pixel " << i;
                    ASSERT_NEAR(p[1], 100, c.tolerance);
                    ASSERT_NEAR(p[2], 50, c.tolerance);
                    // Alpha is expected back exactly, not within a tolerance: weights that sum to
                    // one return a constant unchanged.
                    ASSERT_EQ(p[3], c.alpha);
                }
            }
        }
    }
}

// At alpha zero every premultiplied colour is zero, so all four samples must read 0, colour
// included, whatever colour the source had.
TEST(ResizeRgba8, TransparentPixelsComeBackWithColourZero) {
    const DecodedImage source = uniform_rgba(30, 20, 200, 100, 50, 0);
    for (auto a : kAllAlgorithms) {
        auto out = resize_rgba8(source, 11, 7, a);
        ASSERT_TRUE(out);
        for (std::uint8_t v : out->u8()) ASSERT_EQ(v, 0);
    }
}

TEST(ResizeRgba8, ColourOfTransparentPixelsDoesNotBleedIntoOpaqueOnes) {
    // Left half opaque blue, right half transparent red: the red must not
    // tint the edge, since its weight is zero once premultiplied.
    DecodedImage source = uniform_rgba(40, 8, 0, 0, 255, 255);
    // Overwrites columns 20 to 39 of every row with red at alpha 0. The index (y * 40 + x) * 4
    // assumes the 40-pixel width of the image above.
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 20; x < 40; ++x) {
            std::uint8_t* p = source.u8().data() + (y * 40 + x) * 4;
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 0;
        }
    }
    // Going from 40 to 13 columns with Bilinear makes some output pixels draw on source pixels
    // from both sides of column 20.
    auto out = resize_rgba8(source, 13, 8, ResizeAlgorithm::Bilinear);
    ASSERT_TRUE(out);
    for (std::size_t i = 0; i < out->pixel_count(); ++i) {
        const std::uint8_t* p = out->u8().data() + i * 4;
        // Only pixels with some coverage are checked; the previous test already covers what fully
        // transparent outputs hold.
        if (p[3] > 0) {
            EXPECT_EQ(p[0], 0) << "pixel " << i;
        }
    }
}

TEST(ResizeRgba8, LeavesTheCallersImageUntouched) {
    const DecodedImage source = uniform_rgba(9, 9, 200, 100, 50, 77);
    // The snapshot is taken before the call, so any write through the const reference to the
    // sample buffer shows up in the comparison.
    const DecodedImage before = source;
    ASSERT_TRUE(resize_rgba8(source, 4, 4, ResizeAlgorithm::Lanczos));
    EXPECT_EQ(source.u8(), before.u8());
}

TEST(ResizeErrors, CarryTheStepMessagesOverTheCause) {
    DecodedImage rgb = make_image8(PixelLayout::Rgb8, 4, 4);
    std::fill(rgb.u8().begin(), rgb.u8().end(), 1);

    // A zero width is rejected. Only the outermost message, which resize_rgb8 adds, is pinned
    // here, not the cause beneath it.
    auto zero = resize_rgb8(rgb, 0, 10, ResizeAlgorithm::Lanczos);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().outermost(), "Failed to resize RGB image");

    // Maximum uint32 sizes go past the byte limit. The innermost cause must name that limit, and
    // the outer message is the same one a zero size gives.
    auto huge = resize_rgb8(rgb, 4294967295u, 4294967295u, ResizeAlgorithm::Bicubic);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().outermost(), "Failed to resize RGB image");
    EXPECT_NE(huge.error().innermost().find("536870912-byte limit"), std::string::npos);

    // Cutting the buffer to 10 bytes, short of the 48 that 4 x 4 Rgb8 needs, makes the call fail
    // earlier, when it builds the source image, before any resizing.
    DecodedImage short_buffer = rgb;
    short_buffer.u8().resize(10);
    auto bad_source = resize_rgb8(short_buffer, 2, 2, ResizeAlgorithm::Bilinear);
    ASSERT_FALSE(bad_source);
    EXPECT_EQ(bad_source.error().outermost(), "Failed to create RGB source image for resize");

    // An Rgb8 image given to the RGBA entry point fails at the same source-building step, with the
    // RGBA wording.
    auto wrong_layout = resize_rgba8(rgb, 2, 2, ResizeAlgorithm::Bilinear);
    ASSERT_FALSE(wrong_layout);
    EXPECT_EQ(wrong_layout.error().outermost(), "Failed to create RGBA source image for resize");

    // A zero height on the RGBA path gives its own resize message, in the same way as the RGB
    // case.
    auto rgba_zero = resize_rgba8(uniform_rgba(3, 3, 1, 2, 3, 4), 5, 0, ResizeAlgorithm::Nearest);
    ASSERT_FALSE(rgba_zero);
    EXPECT_EQ(rgba_zero.error().outermost(), "Failed to resize RGBA image");
}

TEST(ScaleImage, BringsEveryLayoutToEightBitsByItsAlpha) {
    struct Case {
        PixelLayout layout;
        PixelLayout expected;
    };
    // Grey, RGB, grey-alpha and RGBA layouts at 8 bits, 16 bits and float. Those with alpha must
    // end in Rgba8 and the rest in Rgb8, with grey widened to three channels.
    for (const Case& c : {Case{PixelLayout::L8, PixelLayout::Rgb8}, Case{PixelLayout::L16, PixelLayout::Rgb8},
                          Case{PixelLayout::Rgb8, PixelLayout::Rgb8}, Case{PixelLayout::Rgb16, PixelLayout::Rgb8},
                          Case{PixelLayout::Rgb32F, PixelLayout::Rgb8}, Case{PixelLayout::La8, PixelLayout::Rgba8},
                          Case{PixelLayout::Rgba8, PixelLayout::Rgba8}, Case{PixelLayout::La16, PixelLayout::Rgba8},
                          Case{PixelLayout::Rgba16, PixelLayout::Rgba8},
                          Case{PixelLayout::Rgba32F, PixelLayout::Rgba8}}) {
        // A uniform mid-grey, opaque where there is alpha.
        DecodedImage image{c.layout, 10, 6, {}};
        // This counts samples, not pixels: width * height * channel_count, the length each typed
        // buffer is given below.
        const std::size_t n = image.sample_count();
        const unsigned channels = channel_count(c.layout);
        auto fill = [&](auto& buffer, auto grey, auto opaque) {
            buffer.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The alpha sample is the last channel of each pixel. With 2 channels (La) that is
                // every odd index; with 4 it is every fourth index.
                const bool alpha_sample = has_alpha(c.layout) && i % channels == channels - 1;
                buffer[i] = alpha_sample ? opaque : grey;
            }
        };
        switch (sample_type(c.layout)) {
            case SampleType::U8: fill(image.samples.emplace<Samples8>(), std::uint8_t{128}, std::uint8_t{255}); break;
            case SampleType::U16:
                // 128 * 257 = 32896 is 128 raised to 16 bits, since 255 * 257 = 65535. Float uses
                // 128/255 in the same way, so every layout holds the same grey and the 8-bit
                // output can be checked against 128.
                fill(image.samples.emplace<Samples16>(), std::uint16_t{128 * 257}, std::uint16_t{65535});
                break;
            case SampleType::F32: fill(image.samples.emplace<Samples32F>(), 128.0f / 255.0f, 1.0f); break;
        }
        // Halving 10 x 6 to 5 x 3 with Lanczos; on a uniform image the filter should give back the
        // fill value.
        auto out = scale_image(image, 5, 3, ResizeAlgorithm::Lanczos);
        ASSERT_OK(out);
        EXPECT_EQ(out->layout, c.expected);
        EXPECT_EQ(out->width, 5u);
        EXPECT_EQ(out->height, 3u);
        for (std::size_t i = 0; i < out->sample_count(); ++i) {
            // Rgba8 output has alpha at every fourth sample. Rgb8 output has no alpha, so every
            // one of its samples is compared with 128.
            const bool alpha_sample = c.expected == PixelLayout::Rgba8 && i % 4 == 3;
            ASSERT_NEAR(out->u8()[i], alpha_sample ? 255 : 128, 1) << "sample " << i;
        }
    }
}

TEST(ScaleImage, ErrorsAreUnderFailedToResizeImage) {
    // 16 samples for a 4 x 4 L16 image, one channel per pixel, all set to 1000.
    DecodedImage grey{PixelLayout::L16, 4, 4, Samples16(16, 1000)};
    auto zero = scale_image(grey, 0, 0, ResizeAlgorithm::Lanczos);
    ASSERT_FALSE(zero);
    // chain() lists messages outermost first: scale_image's own wrapper, then the RGB resize it
    // handed the work to. This shows L16 goes through the RGB path.
    EXPECT_EQ(zero.error().chain().at(0), "Failed to resize image");
    EXPECT_EQ(zero.error().chain().at(1), "Failed to resize RGB image");

    // 64 samples = 4 x 4 pixels x 4 channels. A 2^20 x 2^20 target is 2^40 pixels, which fails,
    // and the chain shows that Rgba16 went through the RGBA path.
    DecodedImage rgba{PixelLayout::Rgba16, 4, 4, Samples16(64, 1000)};
    auto huge = scale_image(rgba, 1u << 20, 1u << 20, ResizeAlgorithm::Bilinear);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().chain().at(0), "Failed to resize image");
    EXPECT_EQ(huge.error().chain().at(1), "Failed to resize RGBA image");
}

// One crop expectation: the source w x h, the requested ow x oh, and the left/top offset and cw x
// ch size the result must have.
struct CropCase {
    std::uint32_t w, h, ow, oh;
    std::uint32_t left, top, cw, ch;
};

// Lets gtest name a failing parameter by its sizes instead of printing its bytes.
void PrintTo(const CropCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " to " << c.ow << "x" << c.oh;
}

class CropCentre : public testing::TestWithParam<CropCase> {};

// Pixel values encode their coordinates, so the copied window is visible.
TEST_P(CropCentre, CopiesTheCentredWindow) {
    const CropCase c = GetParam();
    // La16 has two 16-bit samples per pixel, enough to store x in the first and y in the second
    // for sources up to 65535 pixels on a side.
    DecodedImage image{PixelLayout::La16, c.w, c.h, Samples16{}};
    image.u16().resize(image.sample_count());
    for (std::uint32_t y = 0; y < c.h; ++y) {
        for (std::uint32_t x = 0; x < c.w; ++x) {
            image.u16()[(std::size_t{y} * c.w + x) * 2] = static_cast<std::uint16_t>(x);
            image.u16()[(std::size_t{y} * c.w + x) * 2 + 1] = static_cast<std::uint16_t>(y);
        }
    }
    const DecodedImage out = crop_centre(image, c.ow, c.oh);
    EXPECT_EQ(out.layout, PixelLayout::La16);
    ASSERT_EQ(out.width, c.cw);
    ASSERT_EQ(out.height, c.ch);
    ASSERT_EQ(out.u16().size(), out.sample_count());
    for (std::uint32_t y = 0; y < c.ch; ++y) {
        for (std::uint32_t x = 0; x < c.cw; ++x) {
            // Each output sample must equal its source coordinate, which checks both the window's
            // offset and its size.
            ASSERT_EQ(out.u16()[(std::size_t{y} * c.cw + x) * 2], c.left + x);
            ASSERT_EQ(out.u16()[(std::size_t{y} * c.cw + x) * 2 + 1], c.top + y);
        }
    }
}

// Offsets are (w - cw) / 2 rounded down. 1000 to 800 gives left 100. 1001 to 1000 gives left 0, so
// the spare pixel is on the right, and 1002 gives 1. 9 to 6 rows gives top 1, so the odd extra row
// is at the bottom. A 30-wide request on a 20-wide image is held to 20, with top (10 - 5) / 2 = 2.
INSTANTIATE_TEST_SUITE_P(
    Cover, CropCentre,
    testing::Values(CropCase{1000, 500, 800, 500, 100, 0, 800, 500},  // cover 800 x 500 without scaling
                    CropCase{1001, 10, 1000, 10, 0, 0, 1000, 10},     // odd excess: extra pixel on the right
                    CropCase{1002, 10, 1000, 10, 1, 0, 1000, 10},
                    CropCase{10, 9, 10, 6, 0, 1, 10, 6},              // odd excess at the bottom
                    CropCase{800, 400, 400, 400, 200, 0, 400, 400},
                    CropCase{20, 10, 30, 5, 0, 2, 20, 5}));           // never wider than the image

TEST(CropCentreEightBit, KeepsTheLayoutAndRows) {
    DecodedImage image = make_image8(PixelLayout::Rgb8, 4, 3);
    // Sample i holds the value i, so the 4 x 3 Rgb8 buffer runs from 0 to 35 and each copied
    // sample shows where it came from.
    for (std::size_t i = 0; i < image.u8().size(); ++i) image.u8()[i] = static_cast<std::uint8_t>(i);
    const DecodedImage out = crop_centre(image, 2, 1);
    ASSERT_EQ(out.layout, PixelLayout::Rgb8);
    // Row 1, pixels 1 and 2.
    const std::vector<std::uint8_t> expected{15, 16, 17, 18, 19, 20};
    // Middle row y = (3 - 1) / 2 = 1 and columns x = (4 - 2) / 2 = 1 to 2, which are samples (1 *
    // 4 + 1) * 3 = 15 through 20.
    EXPECT_EQ(std::vector<std::uint8_t>(out.u8().begin(), out.u8().end()), expected);
}

// Each output pixel of the cover crop reads the same source window with the
// same weights whether the whole picture is scaled first or only the kept
// part is made. The vector kernels round a sample's last bit by where it
// falls in a row (fixed-point blocks, float tails), so a window may differ
// by one level; a misplaced window differs by far more.
TEST(ScaleWindow, CoverWindowIsTheResizeThenCrop) {
    struct Case {
        PixelLayout layout;
        Dimensions source;
        Dimensions box;
    };
    // Wide and tall sources, odd excesses (extra pixel right or bottom),
    // upscales and shrinks, grey and alpha layouts.
    const std::vector<Case> cases{
        {PixelLayout::Rgb8, {300, 10}, {40, 90}},   {PixelLayout::Rgb8, {13, 250}, {64, 33}},
        {PixelLayout::Rgba8, {401, 301}, {100, 99}}, {PixelLayout::Rgb8, {640, 480}, {200, 250}},
        {PixelLayout::L8, {90, 31}, {17, 17}},       {PixelLayout::La8, {50, 120}, {45, 20}},
    };
    // A fixed seed makes the random samples, and any failure, the same on every run.
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        DecodedImage image{c.layout, c.source.width, c.source.height, Samples8{}};
        image.u8().resize(image.sample_count());
        for (auto& v : image.u8()) v = static_cast<std::uint8_t>(rng());
        // Opaque, so that dividing alpha back does not magnify the last bit.
        const unsigned channels = channel_count(c.layout);
        // Sets every alpha sample to 255, starting at the last channel of pixel 0 and stepping by
        // the channel count.
        if (has_alpha(c.layout))
            for (std::size_t i = channels - 1; i < image.u8().size(); i += channels) image.u8()[i] = 255;
        // resize_width and resize_height give the full size the picture scales to so that it
        // covers the box; the box is then taken out of that size.
        const ResizePlan plan = plan_resize(c.source.width, c.source.height,
                                            records::ResizeMode::cover(c.box.width, c.box.height), false, false);
        const Dimensions scaled{plan.resize_width, plan.resize_height};
        for (const ResizeAlgorithm algorithm : kAllAlgorithms) {
            SCOPED_TRACE(std::to_string(c.source.width) + "x" + std::to_string(c.source.height) + " cover " +
                         std::to_string(c.box.width) + "x" + std::to_string(c.box.height) + " algorithm " +
                         std::to_string(static_cast<int>(algorithm)));
            const auto whole = scale_image(image, scaled.width, scaled.height, algorithm);
            ASSERT_OK(whole);
            // Reference path: scale the whole picture to the planned size, then take the box from
            // its centre.
            const DecodedImage expected = crop_centre(*whole, c.box.width, c.box.height);
            // Path under test: SourceArea::whole spans the full source, and ScaleWindow::centred
            // places the box inside the scaled size, so only the kept pixels are produced.
            const auto kept = scale_image(image, SourceArea::whole(c.source), ScaleWindow::centred(scaled, c.box),
                                          algorithm);
            ASSERT_OK(kept);
            EXPECT_EQ(kept->layout, expected.layout);
            EXPECT_EQ(kept->width, c.box.width);
            EXPECT_EQ(kept->height, c.box.height);
            ASSERT_EQ(kept->u8().size(), expected.u8().size());
            // Both samples are promoted to int before the subtraction, so a negative difference
            // reaches std::abs without wrapping around.
            int largest = 0;
            for (std::size_t i = 0; i < expected.u8().size(); ++i)
                largest = std::max(largest, std::abs(kept->u8()[i] - expected.u8()[i]));
            // On random data a shifted window would differ by far more than this one level.
            EXPECT_LE(largest, 1);
        }
    }
}

}  // namespace
}  // namespace quorvex::converter
