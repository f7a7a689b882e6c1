#pragma once
// The vector kernels of the two-pass resampler, dispatched at run time to the
// widest instruction set present.

#include <cstddef>
#include <cstdint>

namespace quorvex::converter::resize_detail {

// out[x] = sum_k weights[k] * rows[k][x] for x < n.
void vertical_u8_to_f32(const std::uint8_t* const* rows, const float* weights, std::uint32_t count, std::size_t n,
                        float* out);
// The same from float rows, rounded and clamped to 0..255.
void vertical_f32_to_u8(const float* const* rows, const float* weights, std::uint32_t count, std::size_t n,
                        std::uint8_t* out);
// One row of u8 samples to float.
void widen_u8_to_f32(const std::uint8_t* in, std::size_t n, float* out);

// Horizontal pass over one row of interleaved pixels (channels 3 or 4).
// `in` must be followed by kRowPad readable floats. Output pixel i reads
// pixels first[i] .. first[i] + count[i] - 1 with weights + i * taps;
// pair_weights holds the same weights two taps at a time, each tap's weight
// repeated over four lanes (eight floats per pair, zero past the count).
inline constexpr std::size_t kRowPad = 4;
struct HorizontalTaps {
    const std::uint32_t* first;
    const std::uint32_t* count;
    const float* weights;
    std::uint32_t taps;
    const float* pair_weights;
    std::uint32_t pairs;
};
void horizontal_f32_to_u8(const float* in, unsigned channels, const HorizontalTaps& taps, std::uint32_t out_width,
                          std::uint8_t* out);
// Writes out_width * channels floats plus kRowPad spare floats of scratch.
void horizontal_f32_to_f32(const float* in, unsigned channels, const HorizontalTaps& taps, std::uint32_t out_width,
                           float* out);

// RGBA pixels: colour times alpha / 255, to the nearest value; in may equal out.
void premultiply_rgba8(const std::uint8_t* in, std::uint8_t* out, std::size_t pixel_count);
// RGBA pixels: colour times 255 / alpha to the nearest value, capped at 255;
// colour 0 where alpha is 0. In place.
void unpremultiply_rgba8(std::uint8_t* pixels, std::size_t pixel_count);

// Name of the instruction set the kernels run on ("AVX2", "SSE4", "EMU128").
const char* kernel_target_name();
// The instruction sets the kernels were built for (HWY_* bits).
std::int64_t kernel_targets();

}  // namespace quorvex::converter::resize_detail
