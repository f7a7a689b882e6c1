#pragma once
// Which AV1 encoder libavif drives, and how our speed 1..10 maps onto it.

#include <avif/avif.h>

namespace quorvex::converter::encoders {

inline constexpr avifCodecChoice AVIF_ENCODER_CODEC = AVIF_CODEC_CHOICE_AOM;

// libavif's aom glue takes 0..10 and derives cpu-used and the realtime mode
// from it, so our 1 (slowest) .. 10 (fastest) passes straight through.
constexpr int avif_encoder_speed(int speed) { return speed; }

}  // namespace quorvex::converter::encoders
