#pragma once
// The reductions a JPEG decode takes in the DCT (1/2, 1/4; an 1/8 decode
// filters too coarsely to match a full decode's shrink, even left to the
// resizer's tenth), and how a reduced picture lies on the stored one. libjpeg rounds a reduced side up,
// ceil(side / d), so reduced pixel i covers stored [i * d, (i + 1) * d) and
// the last one overhangs the stored edge.

#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter {

// The strongest reduction whose output still covers `needed` on both sides;
// 1 when none does.
unsigned jpeg_reduction_for(Dimensions stored, Dimensions needed);

// The reduction that turns `stored` into `decoded` (1 when none does, the
// picture then being taken as decoded whole).
unsigned jpeg_reduction_of(Dimensions stored, Dimensions decoded);

}  // namespace quorvex::converter
