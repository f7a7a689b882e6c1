// Step 3 of a conversion: any layout to 8-bit RGB or RGBA, then resampled.
#include <new>
#include <utility>

#include "converter/formats/pixel_convert.hpp"
#include "converter/formats/resize/resample.hpp"
#include "converter/formats/resize/resize.hpp"

namespace quorvex::converter {
namespace {

Result<DecodedImage> scale_any(const DecodedImage& image, const SourceArea& area, const ScaleWindow& window,
                               records::ResizeAlgorithm algorithm) {
    const std::uint32_t width = window.kept.width;
    const std::uint32_t height = window.kept.height;
    const bool alpha = has_alpha(image.layout);
    // Refuse an impossible target before paying for the 8-bit copy.
    if (auto bytes = resize_detail::checked_buffer_bytes(width, height, alpha ? 4 : 3); !bytes) {
        return fail(std::move(bytes.error()), alpha ? "Failed to resize RGBA image" : "Failed to resize RGB image");
    }
    // 8-bit sources are read in place; the others get their one 8-bit copy.
    if (image.layout == PixelLayout::Rgb8) return resize_rgb8(image, area, window, algorithm);
    if (image.layout == PixelLayout::Rgba8) return resize_rgba8(image, area, window, algorithm);
    if (!alpha) return resize_rgb8(to_rgb8(image), area, window, algorithm);
    return resize_rgba8(to_rgba8(image), area, window, algorithm);
}

}  // namespace

Result<DecodedImage> scale_image(const DecodedImage& image, const SourceArea& area, const ScaleWindow& window,
                                 records::ResizeAlgorithm algorithm) {
    Result<DecodedImage> scaled;
    try {
        scaled = scale_any(image, area, window, algorithm);
    } catch (const std::bad_alloc&) {
        scaled = fail("out of memory converting the source to 8 bits");
    }
    return with_context(std::move(scaled), "Failed to resize image");
}

Result<DecodedImage> scale_image(const DecodedImage& image, std::uint32_t width, std::uint32_t height,
                                 records::ResizeAlgorithm algorithm) {
    return scale_image(image, SourceArea::whole({image.width, image.height}), ScaleWindow::whole({width, height}),
                       algorithm);
}

}  // namespace quorvex::converter
