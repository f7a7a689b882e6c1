// The streamed resizer, fed a picture band by band, gives the pixels of the
// whole-picture scale step for every layout, order of passes and shape,
// including windows far taller than a band.
#include "converter/formats/resize/streamed_resize.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "converter/formats/resize/resize.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

using records::ResizeAlgorithm;

// Random samples over a gradient in any layout; alpha covers 0 and 255 too.
DecodedImage test_image(PixelLayout layout, std::uint32_t w, std::uint32_t h, unsigned seed) {
    // Seeded per call, so each case gets different data that is still the same on every run.
    std::mt19937 rng(seed);
    DecodedImage image{layout, w, h, Samples8{}};
    const std::size_t n = image.sample_count();
    const auto value = [&](std::size_t i) {
        const std::uint32_t pixel = static_cast<std::uint32_t>(i / channel_count(layout));
        // The ramp part rises across the row to 127 at the right edge, and the noise is below 128,
        // so values span 0 to 254. All channels of a pixel share the ramp, and max(1, w - 1)
        // avoids dividing by zero for a 1-pixel-wide image.
        return (pixel % w) * 255 / std::max(1u, w - 1) / 2 + rng() % 128;
    };
    switch (sample_type(layout)) {
        case SampleType::U8:
            image.u8().resize(n);
            for (std::size_t i = 0; i < n; ++i) image.u8()[i] = static_cast<std::uint8_t>(value(i));
            break;
        case SampleType::U16:
            image.samples = Samples16(n);
            // 16-bit samples scale the 8-bit value by 257 and add noise below 257, so the low byte
            // varies too; the largest value is 254 * 257 + 256 = 65534.
            for (std::size_t i = 0; i < n; ++i) image.u16()[i] = static_cast<std::uint16_t>(value(i) * 257 + rng() % 257);
            break;
        case SampleType::F32:
            image.samples = Samples32F(n);
            // Float samples are the 8-bit value divided by 255, so they stay within 0 to 1.
            for (std::size_t i = 0; i < n; ++i) image.f32()[i] = static_cast<float>(value(i)) / 255.0f;
            break;
    }
    if (has_alpha(layout) && sample_type(layout) == SampleType::U8) {
        const unsigned c = channel_count(layout);
        // Every seventh pixel gets alpha 255 when its index is even and 0 when it is odd, so fully
        // opaque and fully transparent pixels both occur. Only 8-bit layouts with alpha are
        // changed.
        for (std::size_t p = 0; p < image.pixel_count(); p += 7) image.u8()[p * c + c - 1] = p % 2 ? 0 : 255;
    }
    return image;
}

const std::uint8_t* bytes_of(const DecodedImage& image) {
    // Gives a raw byte pointer to whichever typed vector the samples variant holds, so rows can be
    // copied with memcpy.
    return std::visit([](const auto& v) { return reinterpret_cast<const std::uint8_t*>(v.data()); }, image.samples);
}

// Feeds `image` band by band, as a decoder does, with `step` to run on the
// rows when given.
Result<DecodedImage> stream(const DecodedImage& image, const SourceArea& area, const ScaleWindow& window,
                            ResizeAlgorithm algorithm, PixelStep step = {}) {
    // create takes the layout, the full picture size, the area to read and the output window. It
    // fails before any row is fed if it cannot handle them.
    auto resize = StreamedResize::create(image.layout, {image.width, image.height}, area, window, algorithm);
    if (!resize) return std::unexpected(resize.error());
    // The step is installed before the first push, so it sees rows from the first band onward.
    if (step) resize->run_on_rows(std::move(step));
    // Bytes per source row. The image buffer and the rows the resizer hands out have the same row
    // length, so a whole band copies with one memcpy.
    const std::size_t row_bytes = std::size_t{image.width} * channel_count(image.layout) * bytes_per_sample(image.layout);
    for (std::uint32_t y = 0; y < image.height;) {
        // Feeds at most band_rows() rows at a time; the last band is whatever rows remain.
        const std::uint32_t count = std::min(resize->band_rows(), image.height - y);
        // rows_to_fill hands out room inside the resizer for count rows. They must be filled
        // before push(count) passes them on.
        auto rows = resize->rows_to_fill(count);
        if (!rows) return std::unexpected(rows.error());
        std::memcpy(*rows, bytes_of(image) + y * row_bytes, count * row_bytes);
        if (auto pushed = resize->push(count); !pushed) return std::unexpected(pushed.error());
        y += count;
    }
    // finish gives the output only after every source row has been pushed, as the
    // incomplete-picture test checks.
    return resize->finish();
}

TEST(StreamedResize, MatchesTheWholePictureScaleStep) {
    struct Case {
        PixelLayout layout;
        Dimensions source, target;
    };
    // Plain shrinks, one axis kept, strong horizontal shrinks (horizontal
    // pass first), tall and thin pictures whose window spans many bands, one
    // row out, sizes below a band.
    const std::vector<Case> cases{
        {PixelLayout::Rgb8, {301, 203}, {97, 64}},    {PixelLayout::Rgb8, {640, 480}, {640, 123}},
        {PixelLayout::Rgb8, {900, 120}, {30, 100}},   {PixelLayout::Rgba8, {255, 311}, {100, 90}},
        {PixelLayout::Rgba8, {700, 90}, {20, 81}},    {PixelLayout::Rgb8, {40, 3000}, {7, 5}},
        {PixelLayout::Rgba8, {33, 2000}, {33, 1}},    {PixelLayout::Rgb8, {9, 7}, {4, 3}},
        {PixelLayout::L8, {257, 129}, {128, 64}},     {PixelLayout::La8, {190, 200}, {19, 180}},
        {PixelLayout::L16, {123, 77}, {50, 31}},      {PixelLayout::Rgb16, {200, 150}, {199, 20}},
        {PixelLayout::Rgba16, {150, 151}, {75, 76}},  {PixelLayout::La16, {64, 64}, {3, 60}},
        {PixelLayout::Rgb32F, {80, 60}, {40, 30}},    {PixelLayout::Rgba32F, {80, 60}, {41, 29}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        for (const ResizeAlgorithm algorithm :
             {ResizeAlgorithm::Bilinear, ResizeAlgorithm::Bicubic, ResizeAlgorithm::Lanczos}) {
            SCOPED_TRACE(std::to_string(c.source.width) + "x" + std::to_string(c.source.height) + " to " +
                         std::to_string(c.target.width) + "x" + std::to_string(c.target.height) + " layout " +
                         std::to_string(static_cast<int>(c.layout)) + " algorithm " +
                         std::to_string(static_cast<int>(algorithm)));
            const DecodedImage image = test_image(c.layout, c.source.width, c.source.height, seed++);
            const auto whole = scale_image(image, c.target.width, c.target.height, algorithm);
            const auto streamed =
                stream(image, SourceArea::whole({image.width, image.height}), ScaleWindow::whole(c.target), algorithm);
            ASSERT_OK(whole);
            ASSERT_OK(streamed);
            EXPECT_EQ(streamed->layout, whole->layout);
            EXPECT_EQ(streamed->width, whole->width);
            EXPECT_EQ(streamed->height, whole->height);
            // Byte-for-byte equality, stricter than the one-level tolerance of the cover test.
            // scale_image returns 8-bit layouts, so u8() holds the output even for 16-bit and
            // float inputs.
            EXPECT_TRUE(streamed->u8() == whole->u8());
        }
    }
}

// A window of the resize (the cover crop) and a source whose last pixels
// overhang the picture (a reduced JPEG) take the same passes streamed.
TEST(StreamedResize, MatchesTheWholePictureStepOnWindowsAndOverhangs) {
    struct Case {
        PixelLayout layout;
        Dimensions source;
        SourceArea area;
        ScaleWindow window;
    };
    // The first two cases give SourceArea fractional bounds short of the full pixel size. The last
    // three keep a centred part of a larger scaled size, for example 64 of 300 columns.
    const std::vector<Case> cases{
        {PixelLayout::Rgb8, {301, 200}, {0, 0, 300.25, 199.75}, ScaleWindow::whole({96, 64})},
        {PixelLayout::Rgba8, {151, 100}, {0.875, 0, 150.125, 99.5}, ScaleWindow::whole({40, 27})},
        {PixelLayout::Rgb8, {900, 300}, SourceArea::whole({900, 300}), ScaleWindow::centred({300, 100}, {64, 100})},
        {PixelLayout::Rgb16, {200, 600}, SourceArea::whole({200, 600}), ScaleWindow::centred({50, 150}, {50, 31})},
        {PixelLayout::Rgb8, {700, 90}, SourceArea::whole({700, 90}), ScaleWindow::centred({233, 30}, {20, 30})},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        for (const ResizeAlgorithm algorithm : {ResizeAlgorithm::Bilinear, ResizeAlgorithm::Lanczos}) {
            SCOPED_TRACE(std::to_string(c.source.width) + "x" + std::to_string(c.source.height) + " to " +
                         std::to_string(c.window.kept.width) + "x" + std::to_string(c.window.kept.height) +
                         " algorithm " + std::to_string(static_cast<int>(algorithm)));
            const DecodedImage image = test_image(c.layout, c.source.width, c.source.height, seed++);
            // The windowed scale_image overload, given the same area and window, is the reference.
            const auto whole = scale_image(image, c.area, c.window, algorithm);
            const auto streamed = stream(image, c.area, c.window, algorithm);
            ASSERT_OK(whole);
            ASSERT_OK(streamed);
            // window.kept is the output size; window.scaled, the size of the whole scaled area,
            // never appears in the output.
            EXPECT_EQ(streamed->width, c.window.kept.width);
            EXPECT_EQ(streamed->height, c.window.kept.height);
            EXPECT_TRUE(streamed->u8() == whole->u8());
        }
    }
}

// A step handed to the resizer (a colour conversion) is run on every row it
// reads before the passes do, and on no column it leaves out: the pixels are
// those of the whole picture stepped, then scaled.
TEST(StreamedResize, RunsAStepOnTheRowsBeforeTheirPasses) {
    struct Case {
        PixelLayout layout;
        Dimensions source;
        ScaleWindow window;
    };
    // Vertical pass first (8-bit rows straight into the ring), horizontal
    // first (narrowed on arrival), staged 16-bit rows, a crop of the middle.
    const std::vector<Case> cases{
        {PixelLayout::Rgb8, {301, 203}, ScaleWindow::whole({97, 64})},
        {PixelLayout::Rgba8, {700, 90}, ScaleWindow::whole({20, 81})},
        {PixelLayout::Rgb16, {200, 150}, ScaleWindow::whole({199, 20})},
        {PixelLayout::Rgb8, {900, 300}, ScaleWindow::centred({300, 100}, {64, 100})},
    };
    unsigned seed = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source.width) + "x" + std::to_string(c.source.height) + " layout " +
                     std::to_string(static_cast<int>(c.layout)));
        // Bytes per pixel, so the step inverts every byte of the count pixels it is given,
        // whatever the sample type.
        const std::size_t pixel_bytes = std::size_t{channel_count(c.layout)} * bytes_per_sample(c.layout);
        std::size_t stepped = 0;
        // Bitwise inversion is easy to apply in the same way up front; stepped counts the pixels
        // the step was run on.
        const auto invert = [&](std::uint8_t* pixels, std::size_t count) {
            for (std::size_t i = 0; i < count * pixel_bytes; ++i) pixels[i] = static_cast<std::uint8_t>(~pixels[i]);
            stepped += count;
        };
        const DecodedImage image = test_image(c.layout, c.source.width, c.source.height, seed++);
        DecodedImage inverted = image;
        // The const_cast writes through bytes_of into `inverted`, making the reference input the
        // same picture with every byte inverted in advance.
        auto* bytes = const_cast<std::uint8_t*>(bytes_of(inverted));
        for (std::size_t i = 0; i < inverted.pixel_count() * pixel_bytes; ++i)
            bytes[i] = static_cast<std::uint8_t>(~bytes[i]);

        const SourceArea area = SourceArea::whole(c.source);
        const auto whole = scale_image(inverted, area, c.window, ResizeAlgorithm::Lanczos);
        // The same source, not inverted, with the inversion left to the resizer's step on its
        // rows.
        const auto streamed = stream(image, area, c.window, ResizeAlgorithm::Lanczos, invert);
        ASSERT_OK(whole);
        ASSERT_OK(streamed);
        EXPECT_TRUE(streamed->u8() == whole->u8());
        // The step must have run, and over no more pixels in total than the source holds.
        EXPECT_GT(stepped, 0u);
        EXPECT_LE(stepped, image.pixel_count());
        // When columns are cropped away, the step must skip some pixels, which shows it runs only
        // on what the passes read.
        if (c.window.kept.width < c.window.scaled.width) EXPECT_LT(stepped, image.pixel_count());
    }
}

TEST(StreamedResize, RefusesWhatItCannotMatchOrHold) {
    // Each call is refused: Nearest, a zero-wide target, and a 100000 x 100000 Rgba8 target.
    EXPECT_FALSE(StreamedResize::create(PixelLayout::Rgb8, {100, 100}, {50, 50}, ResizeAlgorithm::Nearest));
    EXPECT_FALSE(StreamedResize::create(PixelLayout::Rgb8, {100, 100}, {0, 50}, ResizeAlgorithm::Lanczos));
    EXPECT_FALSE(StreamedResize::create(PixelLayout::Rgba8, {100, 100}, {100000, 100000}, ResizeAlgorithm::Lanczos));
}

TEST(StreamedResize, AnIncompletePictureIsAnError) {
    auto resize = StreamedResize::create(PixelLayout::Rgb8, {64, 64}, {16, 16}, ResizeAlgorithm::Bicubic);
    ASSERT_OK(resize);
    // Pushes at most 32 of the 64 rows, so the picture stays incomplete.
    const std::uint32_t count = std::min(resize->band_rows(), 32u);
    auto rows = resize->rows_to_fill(count);
    ASSERT_OK(rows);
    std::memset(*rows, 128, std::size_t{count} * 64 * 3);
    ASSERT_OK(resize->push(count));
    // A second push with no rows_to_fill before it fails, because no rows were asked for.
    EXPECT_FALSE(resize->push(count));  // not asked for
    // finish fails while rows are still missing.
    EXPECT_FALSE(resize->finish());
}

}  // namespace
}  // namespace quorvex::converter
