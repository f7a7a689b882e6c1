#pragma once
// What a TIFF's first directory says about its pixels, and the layout the
// decoder delivers for it. The decoder and the header probe both ask here, so
// that the facts of a probed file are those of its full decode.

#include <tiffio.h>

#include <cstdint>
#include <optional>

#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter::codecs {

struct TiffShape {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK, extra_count = 0;
    unsigned colour_channels = 1;
    bool alpha = false;
    bool min_is_white = false;
};

// The current directory's shape. JPEG-compressed YCbCr is asked of libjpeg as
// RGB (the one setting this changes) and described as RGB.
TiffShape read_tiff_shape(TIFF* tif);

// The layout of the samples copied as stored (contiguous 8/16-bit integer or
// 32-bit float grey/RGB, with or without alpha); nothing when libtiff's RGBA
// reader must convert them.
std::optional<PixelLayout> direct_layout(const TiffShape& shape);

// The layout of what libtiff's RGBA reader gives: 8-bit, grey kept grey, alpha
// only when the file has an extra sample.
PixelLayout rgba_reader_layout(const TiffShape& shape);

}  // namespace quorvex::converter::codecs
