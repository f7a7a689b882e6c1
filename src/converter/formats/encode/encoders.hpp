#pragma once
// The four format encoders behind encode_image. Each takes an image of any
// layout (non-zero size) and brings it to the 8-bit pixels its format wants.

#include <cstdint>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"
#include "converter/formats/encode/encode.hpp"

namespace quorvex::converter::encoders {

// quality and speed already clamped to 1..100 and 1..10.
Result<Bytes> encode_avif(const DecodedImage& image, int quality, int speed);
// quality already capped at 100; ignored when lossless.
Result<Bytes> encode_webp(const DecodedImage& image, int quality, bool lossless);
Result<Bytes> encode_png(const DecodedImage& image);
// quality already clamped to 1..100.
Result<Bytes> encode_jpeg(const DecodedImage& image, int quality);

}  // namespace quorvex::converter::encoders
