#pragma once
// The part of an AVIF picture its clean aperture ('clap') keeps, cut as
// libheif cuts a HEIF image's: the ends floor(offset + (size - 1)/2 -/+
// (aperture - 1)/2), kept inside the picture. The decode cuts its pixels
// and the header probe its size by this one rule.

#include <avif/avif.h>

#include <cstdint>
#include <optional>

#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter::codecs {

// Nothing when a fraction has a zero denominator or nothing is left.
std::optional<avifCropRect> clean_aperture_rect(const avifCleanApertureBox& clap, std::uint32_t width,
                                                std::uint32_t height);

// The rectangle of `image` (8 or 16-bit samples) moved to its start in
// place; the buffer shrinks to it.
void crop_in_place(DecodedImage& image, const avifCropRect& rect);

// libavif refuses apertures it cannot express as a crop of whole chroma
// samples; libheif, and this rule, take them. Parses that are to agree on
// the picture (decode, probe, orientation) all let them through.
inline void accept_every_clean_aperture(avifDecoder* decoder) {
    decoder->strictFlags &= ~static_cast<avifStrictFlags>(AVIF_STRICT_CLAP_VALID);
}

}  // namespace quorvex::converter::codecs
