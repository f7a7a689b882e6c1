/*
 * Ranks batch files by an estimated cost so that the costliest start first. The cost is the pixel
 * count, doubled for layered sources and doubled again for samples wider than 8 bits.
 */
#include "converter/commands/convert_batch_order.hpp"

#include <algorithm>
#include <numeric>

namespace quorvex::converter {
namespace {

// Weights measured on the corpus photos converted alone (bench/batch/README.md).
constexpr std::uint64_t kLayeredWeight = 2;
constexpr std::uint64_t kWideSampleWeight = 2;

}  // namespace

std::uint64_t conversion_cost(const SourceShape& shape) {
    if (!shape.facts) return 0;
    // Example: a layered 4000x3000 file with 16-bit samples costs 12,000,000 × 2 × 2 = 48,000,000.
    std::uint64_t cost = std::uint64_t{shape.facts->width} * shape.facts->height;
    if (shape.layered) cost *= kLayeredWeight;
    if (shape.facts->bit_depth > 8) cost *= kWideSampleWeight;
    return cost;
}

std::vector<std::size_t> costliest_first(const std::vector<std::uint64_t>& costs) {
    std::vector<std::size_t> order(costs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sort is stable, so files of equal cost keep their input order. Unreadable headers cost 0
    // and run last.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
    return order;
}

}  // namespace quorvex::converter
