#pragma once
// Conversions of a decoded image to 8-bit RGB and RGBA; the source is untouched.

#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter {

// Grey copied into R, G and B; alpha dropped without compositing; 16-bit
// scaled to 8 bits; float clamped to 0..1 and scaled.
DecodedImage to_rgb8(const DecodedImage& image);
// The same with alpha kept (scaled likewise) or set to 255 where there is none.
DecodedImage to_rgba8(const DecodedImage& image);

// The same for `pixels` packed pixels of `layout` (samples of its type, in
// native byte order) into 3 (RGB) or 4 (RGBA) 8-bit channels, as to_rgb8 and
// to_rgba8 convert them: for rows that arrive one band at a time.
void convert_pixels_to_8bit(PixelLayout layout, const std::uint8_t* in, std::size_t pixels, unsigned out_channels,
                            std::uint8_t* out);

}  // namespace quorvex::converter
