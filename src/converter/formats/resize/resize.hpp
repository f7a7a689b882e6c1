#pragma once
// Scaling and cropping of decoded images.

#include <cstdint>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"
#include "converter/formats/resize/scale_window.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::converter {

// Resamples an Rgb8 image to width x height.
Result<DecodedImage> resize_rgb8(const DecodedImage& rgb8, std::uint32_t width, std::uint32_t height,
                                 records::ResizeAlgorithm algorithm);
// Resamples the `area` of an Rgb8 image to window.scaled, making only the
// window's kept pixels.
Result<DecodedImage> resize_rgb8(const DecodedImage& rgb8, const SourceArea& area, const ScaleWindow& window,
                                 records::ResizeAlgorithm algorithm);

// Resamples an Rgba8 image with alpha applied exactly once (premultiply,
// resample, divide back).
Result<DecodedImage> resize_rgba8(const DecodedImage& rgba8, std::uint32_t width, std::uint32_t height,
                                  records::ResizeAlgorithm algorithm);
Result<DecodedImage> resize_rgba8(const DecodedImage& rgba8, const SourceArea& area, const ScaleWindow& window,
                                  records::ResizeAlgorithm algorithm);

// Step 3 of the pipeline: brings any layout to 8 bits (RGB or RGBA by alpha)
// and scales it; errors are under "Failed to resize image".
Result<DecodedImage> scale_image(const DecodedImage& image, std::uint32_t width, std::uint32_t height,
                                 records::ResizeAlgorithm algorithm);
// Steps 3 and 4 at once: the `area` of the image scaled to window.scaled, of
// which only the kept pixels are made, so that a cover crop costs what it
// keeps.
Result<DecodedImage> scale_image(const DecodedImage& image, const SourceArea& area, const ScaleWindow& window,
                                 records::ResizeAlgorithm algorithm);

// Step 4: centred crop to at most output_width x output_height, same layout.
DecodedImage crop_centre(const DecodedImage& image, std::uint32_t output_width, std::uint32_t output_height);

}  // namespace quorvex::converter
