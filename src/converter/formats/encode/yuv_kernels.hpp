#pragma once
// Vector kernels for the AVIF encoder's colour conversion: 8-bit RGB(A) rows
// to 10-bit full-range 4:4:4 YCbCr planes, dispatched at run time to the
// widest instruction set present.

#include <cstddef>
#include <cstdint>

namespace quorvex::converter::yuv_detail {

// Luma weights of the matrix (kg = 1 - kr - kb).
struct YuvWeights {
    float kr;
    float kb;
};
inline constexpr YuvWeights kBt601{0.299f, 0.114f};

// n pixels of interleaved 8-bit samples (channels 3 or 4, alpha last) to
// 10-bit Y, Cb and Cr samples; alpha, when `a` is not null and channels is 4,
// is rescaled to 10 bits. Rounded to the nearest value and clamped to 0..1023.
void rgb8_to_yuv444_10(const std::uint8_t* in, unsigned channels, std::size_t n, YuvWeights weights,
                       std::uint16_t* y, std::uint16_t* u, std::uint16_t* v, std::uint16_t* a);

}  // namespace quorvex::converter::yuv_detail
