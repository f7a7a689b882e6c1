// resize_rgb8 and resize_rgba8: the 8-bit paths of the pipeline's scale step.
#include <tbb/parallel_for.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <variant>

#include "converter/formats/resize/resample.hpp"
#include "converter/formats/resize/resample_kernels.hpp"
#include "converter/formats/resize/resize.hpp"

namespace quorvex::converter {
namespace {

using resize_detail::checked_buffer_bytes;

// The source must be a whole 8-bit image of the expected layout.
Status check_source(const DecodedImage& image, PixelLayout layout, const char* layout_name) {
    if (image.layout != layout || !std::holds_alternative<Samples8>(image.samples)) {
        return fail(std::string("source is not an ") + layout_name + " image");
    }
    if (image.width == 0 || image.height == 0) {
        return fail("source size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " has no pixels");
    }
    // Compares the buffer's length with what sample_count expects for this layout and size, so a
    // short or long buffer fails here instead of being read by the resampler.
    const std::size_t expected = image.sample_count();
    if (image.u8().size() != expected) {
        return fail("source buffer holds " + std::to_string(image.u8().size()) + " samples, expected " +
                    std::to_string(expected));
    }
    return {};
}

// Runs an in-place pixel kernel over row blocks on the TBB pool.
void for_pixel_blocks(std::uint8_t* pixels, std::size_t pixel_count, void (*kernel)(std::uint8_t*, std::size_t)) {
    // Blocks of 65536 pixels by ceiling division: 150000 pixels give 3 blocks, the last holding
    // 150000 - 131072 = 18928 pixels. Zero pixels give zero blocks, so the kernel is never called.
    constexpr std::size_t kBlock = 1 << 16;
    const std::size_t blocks = (pixel_count + kBlock - 1) / kBlock;
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
        const std::size_t begin = b * kBlock;
        // Offsets step four bytes per pixel, so this helper only fits RGBA8 buffers.
        kernel(pixels + begin * 4, std::min(kBlock, pixel_count - begin));
    });
}

Result<DecodedImage> allocate(PixelLayout layout, std::uint32_t width, std::uint32_t height) {
    // A bad_alloc from allocating a large image becomes an ordinary error that names the requested
    // size, rather than escaping the caller.
    try {
        return make_image8(layout, width, height);
    } catch (const std::bad_alloc&) {
        return fail("out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " image");
    }
}

}  // namespace

Result<DecodedImage> resize_rgb8(const DecodedImage& rgb8, const SourceArea& area, const ScaleWindow& window,
                                 records::ResizeAlgorithm algorithm) {
    // Only the kept part of the window is allocated and written; window.scaled is the size of the
    // whole scaled picture that the kept pixels are cut from.
    const std::uint32_t width = window.kept.width;
    const std::uint32_t height = window.kept.height;
    if (auto ok = check_source(rgb8, PixelLayout::Rgb8, "8-bit RGB"); !ok) {
        return fail(std::move(ok.error()), "Failed to create RGB source image for resize");
    }
    // The byte count is checked before anything is allocated, and its value is kept to confirm the
    // output buffer's size before returning.
    auto bytes = checked_buffer_bytes(width, height, 3);
    if (!bytes) return fail(std::move(bytes.error()), "Failed to resize RGB image");
    auto out = allocate(PixelLayout::Rgb8, width, height);
    if (!out) return fail(std::move(out.error()), "Failed to resize RGB image");
    // The full source size is passed apart from `area`, since the area may be a fractional part of
    // the source pixels; the resampler writes straight into the new image's buffer.
    auto done = resize_detail::resample_u8(rgb8.u8().data(), {rgb8.width, rgb8.height}, 3, area, window,
                                           out->u8().data(), algorithm);
    if (!done) return fail(std::move(done.error()), "Failed to resize RGB image");
    // A last guard that the buffer handed back holds exactly the checked number of bytes.
    if (out->u8().size() != *bytes) return fail("Failed to wrap resized RGB buffer");
    return out;
}

Result<DecodedImage> resize_rgba8(const DecodedImage& rgba8, const SourceArea& area, const ScaleWindow& window,
                                  records::ResizeAlgorithm algorithm) {
    const std::uint32_t width = window.kept.width;
    const std::uint32_t height = window.kept.height;
    // Same source checks as the RGB path, but against the four-channel layout, so a three-channel
    // buffer cannot reach the four-channel resampler.
    if (auto ok = check_source(rgba8, PixelLayout::Rgba8, "8-bit RGBA"); !ok) {
        return fail(std::move(ok.error()), "Failed to create RGBA source image for resize");
    }
    auto bytes = checked_buffer_bytes(width, height, 4);
    if (!bytes) return fail(std::move(bytes.error()), "Failed to resize RGBA image");
    auto out = allocate(PixelLayout::Rgba8, width, height);
    if (!out) return fail(std::move(out.error()), "Failed to resize RGBA image");

    // Alpha is applied exactly once: the resampler premultiplies the source
    // rows as it reads them (rounded to 8 bits, as a premultiplied copy would
    // be), treats alpha as a fourth channel, and the result is divided back.
    auto done = resize_detail::resample_u8(rgba8.u8().data(), {rgba8.width, rgba8.height}, 4, area, window,
                                           out->u8().data(), algorithm, true);
    if (!done) return fail(std::move(done.error()), "Failed to resize RGBA image");
    // The division back runs only after resampling succeeded, in place, over 65536-pixel blocks on
    // the TBB pool; by the kernel's contract a pixel whose alpha is 0 ends with colour 0.
    for_pixel_blocks(out->u8().data(), out->pixel_count(), resize_detail::unpremultiply_rgba8);
    if (out->u8().size() != *bytes) return fail("Failed to wrap resized RGBA buffer");
    return out;
}

Result<DecodedImage> resize_rgb8(const DecodedImage& rgb8, std::uint32_t width, std::uint32_t height,
                                 records::ResizeAlgorithm algorithm) {
    // The size-only form is the window form with the whole source as area and no crop, so both
    // forms share every check and error message.
    return resize_rgb8(rgb8, SourceArea::whole({rgb8.width, rgb8.height}), ScaleWindow::whole({width, height}),
                       algorithm);
}

Result<DecodedImage> resize_rgba8(const DecodedImage& rgba8, std::uint32_t width, std::uint32_t height,
                                  records::ResizeAlgorithm algorithm) {
    return resize_rgba8(rgba8, SourceArea::whole({rgba8.width, rgba8.height}), ScaleWindow::whole({width, height}),
                        algorithm);
}

}  // namespace quorvex::converter
