#pragma once
// The layouts the AVIF and HEIF decoders deliver, chosen from what the
// container's header says. The decoders and the header probe both ask here,
// so that the facts of a probed file are those of its full decode.

#include <cstdint>

#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter::codecs {

// libavif: 8-bit content as 8-bit samples, deeper content widened to 16 bits.
constexpr PixelLayout avif_layout(bool alpha, std::uint32_t depth) {
    if (depth > 8) return alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16;
    return alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
}

// libheif decodes to interleaved 8-bit RGB, with alpha when the image has an
// alpha plane, whatever depth the file stores.
constexpr PixelLayout heif_layout(bool alpha) { return alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8; }

}  // namespace quorvex::converter::codecs
