#pragma once
// The instruction sets the resize kernels are built for and chosen from at run
// time: AVX2, else SSE4.1, else plain code. Include before any Highway header.

#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif
