#pragma once
// The order a batch starts its files in: costliest first, so that the
// slowest file does not start late and run alone at the end of the batch.

#include <cstdint>
#include <vector>

#include "converter/formats/decode/probe.hpp"

namespace quorvex::converter {

// A relative cost of decoding and converting the file: its pixels, weighted
// by the passes and the sample size. 0 when the header told nothing.
std::uint64_t conversion_cost(const SourceShape& shape);

// Indices of `costs`, highest first; equal costs keep their order.
std::vector<std::size_t> costliest_first(const std::vector<std::uint64_t>& costs);

}  // namespace quorvex::converter
