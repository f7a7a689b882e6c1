#pragma once
// Which AV1 encoder libavif drives, and how our speed 1..10 maps onto it.

#include <avif/avif.h>

namespace quorvex::converter::encoders {

// aom: the smallest files at a given quality and, at speeds 4 and 6, far
// faster than rav1e; SVT-AV1 cannot code 4:4:4 (bench/convert/README.md).
inline constexpr avifCodecChoice kAvifEncoderCodec = AVIF_CODEC_CHOICE_AOM;

// Our speed passes through unchanged: libavif hands it to aom as cpu-used,
// clamped to aom's 0..9, so 1 is nearly the slowest setting and 9 and 10
// both give aom's fastest. Shifting the scale down by one would make 10
// distinct but move the defaults (4 and 6) to slower, less familiar points
// and bring cpu-used 0, which is impractically slow for photos.
constexpr int avif_encoder_speed(int speed) { return speed; }

}  // namespace quorvex::converter::encoders
