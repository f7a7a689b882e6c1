#pragma once
// Conversions of a decoded image to 8-bit RGB and RGBA; the source is untouched.

#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter {

// Grey copied into R, G and B; alpha dropped without compositing; 16-bit
// scaled to 8 bits; float clamped to 0..1 and scaled.
DecodedImage to_rgb8(const DecodedImage& image);
// The same with alpha kept (scaled likewise) or set to 255 where there is none.
DecodedImage to_rgba8(const DecodedImage& image);

}  // namespace quorvex::converter
