#pragma once
// The order a batch starts its files in: costliest first, so that the
// slowest file does not start late and run alone at the end of the batch.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "converter/formats/decode/probe.hpp"

namespace quorvex::converter {

// What the header tells of a file's decoding work.
struct SourceShape {
    std::optional<ImageFacts> facts;  // nothing when the probe does not answer
    // A progressive JPEG or interlaced PNG: decoded in passes over the whole
    // picture, and never row by row into the resizer.
    bool layered = false;
};

SourceShape read_source_shape(const std::filesystem::path& path);

// A relative cost of decoding and converting the file: its pixels, weighted
// by the passes and the sample size. 0 when the header told nothing.
std::uint64_t conversion_cost(const SourceShape& shape);

// Indices of `costs`, highest first; equal costs keep their order.
std::vector<std::size_t> costliest_first(const std::vector<std::uint64_t>& costs);

}  // namespace quorvex::converter
