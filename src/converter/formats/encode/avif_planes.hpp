#pragma once
// Fills an avifImage's 10-bit 4:4:4 YCbCr planes (BT.601, full range) and,
// when asked, its alpha plane straight from a decoded image of any layout.

#include <avif/avif.h>

#include <cstdint>

#include "common/default_init_allocator.hpp"
#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter::encoders {

// The memory behind the planes (on huge pages when large: their first touch
// is most of the conversion's cost). The avifImage only borrows it, so it
// must outlive every use of the image's planes.
using AvifPlaneMemory = UninitVector<std::uint16_t>;

// `avif` must be a 10-bit YUV444 image of the same size with full range.
// Sources deeper than 8 bits are first brought to 8 bits per sample, as every
// encoder input is; grey is coded as R = G = B. Rows are converted in parallel
// on the shared pool.
Result<AvifPlaneMemory> write_avif_planes(const DecodedImage& image, bool with_alpha, avifImage* avif);

}  // namespace quorvex::converter::encoders
