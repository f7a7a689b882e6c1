/*
 * Builds the resampling tables for one axis of a resize. max_taps sizes the window before anything
 * is allocated. make_axis_weights then fills the per-output window start, length and normalised
 * weights. nearest_samples is the nearest-neighbour counterpart. shift_windows and
 * expand_pair_weights adapt the finished tables for band passes that read only part of the source.
 */
#include "converter/formats/resize/axis_weights.hpp"

#include <algorithm>
#include <cmath>

namespace quorvex::converter::resize_detail {

std::uint32_t max_taps(const AxisMap& axis, const Filter& filter) {
    // An upscale keeps the filter's own support, and a downscale widens it by the ratio. For
    // example, support 2 and ratio 3.5 give ceil(7) * 2 + 1 = 15 taps, capped at the source
    // length.
    const double scale = std::max(1.0, axis.ratio());
    const double window = std::ceil(filter.support * scale) * 2.0 + 1.0;
    return static_cast<std::uint32_t>(std::min<double>(window, axis.src));
}

AxisWeights make_axis_weights(const AxisMap& map, const Filter& filter) {
    const double ratio = map.ratio();
    const double filter_scale = std::max(1.0, ratio);
    const double support = filter.support * filter_scale;
    const std::int64_t src = map.src;

    AxisWeights axis;
    axis.taps = max_taps(map, filter);
    axis.first.resize(map.count);
    axis.count.resize(map.count);
    axis.weights.assign(std::size_t{map.count} * axis.taps, 0.0f);

    std::vector<double> w(axis.taps);
    for (std::uint32_t i = 0; i < map.count; ++i) {
        // The output centre in source coordinates; with origin 0, ratio 2 and begin 0, output 0
        // centres at 1.0.
        const double centre = map.origin + (map.begin + i + 0.5) * ratio;
        // The +0.5 accounts for sample centres at j + 0.5. For example, centre 1.0 and support 4
        // give lo = floor(-2.5) = -3, clamped to 0, and hi = floor(5.5) = 5.
        auto lo = static_cast<std::int64_t>(std::floor(centre - support + 0.5));
        auto hi = static_cast<std::int64_t>(std::floor(centre + support + 0.5));
        lo = std::clamp<std::int64_t>(lo, 0, src - 1);
        hi = std::min<std::int64_t>(hi, src);
        // Capping at taps keeps every window inside its fixed-width row of the weights table.
        hi = std::min<std::int64_t>(hi, lo + axis.taps);

        double total = 0.0;
        std::int64_t n = 0;
        for (std::int64_t j = lo; j < hi; ++j, ++n) {
            // The distance is measured from the sample centre and divided by filter_scale, so a
            // downscale stretches the filter rather than clipping it.
            w[n] = filter.weight((j + 0.5 - centre) / filter_scale);
            total += w[n];
        }
        // Trim zero tails so the inner loops skip them.
        std::int64_t begin = 0;
        while (begin < n && w[begin] == 0.0) ++begin;
        while (n > begin && w[n - 1] == 0.0) --n;
        // Trimmed zero weights add nothing to total, so dividing by total still makes the kept
        // weights sum to 1. A zero total, for example from lobes that cancel, also falls back
        // here.
        if (n == begin || total == 0.0) {
            // No sample under the filter: take the nearest one.
            const auto nearest = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(centre)), 0, src - 1);
            axis.first[i] = static_cast<std::uint32_t>(nearest);
            axis.count[i] = 1;
            axis.weights[std::size_t{i} * axis.taps] = 1.0f;
            continue;
        }
        // The window starts after the trimmed leading zeros, so first and count cover only the
        // nonzero taps.
        axis.first[i] = static_cast<std::uint32_t>(lo + begin);
        axis.count[i] = static_cast<std::uint32_t>(n - begin);
        float* out = axis.weights.data() + std::size_t{i} * axis.taps;
        for (std::int64_t k = begin; k < n; ++k) out[k - begin] = static_cast<float>(w[k] / total);
    }
    return axis;
}

std::vector<std::uint32_t> nearest_samples(const AxisMap& map) {
    std::vector<std::uint32_t> index(map.count);
    const double ratio = map.ratio();
    for (std::uint32_t i = 0; i < map.count; ++i) {
        const double centre = map.origin + (map.begin + i + 0.5) * ratio;
        // Clamped so centres past either edge take the first or last sample.
        index[i] = static_cast<std::uint32_t>(std::clamp<double>(std::floor(centre), 0.0, map.src - 1.0));
    }
    return index;
}

void shift_windows(AxisWeights& axis, std::uint32_t by) {
    // `by` must not exceed any window start, or the unsigned subtraction wraps.
    for (std::uint32_t& first : axis.first) first -= by;
}

void expand_pair_weights(AxisWeights& axis) {
    // Pairs are taps rounded up to even and halved; for example, 5 taps give 3 pairs, which is 24
    // floats per output.
    axis.pairs = (axis.taps + 1) / 2;
    const std::size_t outputs = axis.first.size();
    axis.pair_weights.assign(outputs * axis.pairs * 8, 0.0f);
    for (std::size_t i = 0; i < outputs; ++i) {
        const float* w = axis.of(i);
        float* out = axis.pair_weights.data() + i * axis.pairs * 8;
        for (std::uint32_t k = 0; k < axis.count[i]; ++k) {
            // Tap k fills lanes 0 to 3 of pair k / 2 when k is even and lanes 4 to 7 when it is
            // odd, so k = 3 writes floats 12 to 15. Taps past count stay zero.
            std::fill_n(out + (k / 2) * 8 + (k % 2) * 4, 4, w[k]);
        }
    }
}

}  // namespace quorvex::converter::resize_detail
