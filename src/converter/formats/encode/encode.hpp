#pragma once
// Encoding a decoded image to AVIF, WebP, PNG or JPEG bytes in memory.

#include <cstdint>
#include <vector>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::converter {

using Bytes = std::vector<std::uint8_t>;

Result<Bytes> encode_image(const DecodedImage& image, records::OutputFormat format, std::uint8_t quality,
                           std::uint8_t speed, bool lossless);

// False for layouts without alpha; otherwise true as soon as one pixel's
// 8-bit alpha is below 255.
bool image_uses_alpha(const DecodedImage& image);

// AV1 quantizer (0 best .. 255) for an AVIF quality already clamped to 1..100.
int avif_quality_to_quantizer(float quality);

}  // namespace quorvex::converter
