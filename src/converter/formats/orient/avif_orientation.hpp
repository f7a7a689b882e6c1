#pragma once
// The rotation and mirror properties of an AVIF file as one orientation.

#include "converter/formats/decode/file_ranges.hpp"
#include "converter/formats/orient/orientation.hpp"

namespace quorvex::converter {

// libavif hands over the pixels unturned and reports the 'irot' and 'imir'
// properties, which viewers apply (the rotation first) in place of the EXIF
// tag. Upright when there are none or the container cannot be parsed.
Orientation avif_orientation(decode_io::FileRanges& file);

}  // namespace quorvex::converter
