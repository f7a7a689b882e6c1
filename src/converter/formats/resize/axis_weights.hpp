#pragma once
// Per-output filter weights along one axis, computed once per resize.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "converter/formats/resize/filters.hpp"

namespace quorvex::converter::resize_detail {

// Output i reads source samples first[i] .. first[i] + count[i] - 1 with the
// weights weights[i * taps ...]; the weights of one output sum to 1.
struct AxisWeights {
    std::uint32_t taps = 0;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;

    const float* of(std::size_t i) const { return weights.data() + i * taps; }
};

// Widest possible window for a resize from src to dst samples, before any
// table is allocated (for the memory checks).
std::uint32_t max_taps(std::uint32_t src, std::uint32_t dst, const Filter& filter);

// Pixel centres sit at +0.5; a downscale widens the filter by the factor.
// Taps outside the source are dropped and the rest renormalised.
AxisWeights make_axis_weights(std::uint32_t src, std::uint32_t dst, const Filter& filter);

}  // namespace quorvex::converter::resize_detail
