#pragma once
// Per-output filter weights along one axis, computed once per resize.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "converter/formats/resize/filters.hpp"

namespace quorvex::converter::resize_detail {

// 32-byte aligned storage, for aligned vector loads of the weights.
template <class T>
struct AlignedAllocator {
    using value_type = T;
    AlignedAllocator() = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{32})); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{32}); }
    template <class U>
    bool operator==(const AlignedAllocator<U>&) const noexcept {
        return true;
    }
};

// One axis of a resize: `src` source samples, of which the picture spans
// [origin, origin + extent), scaled to `dst` samples, of which outputs
// [begin, begin + count) are made.
struct AxisMap {
    std::uint32_t src = 0;
    double origin = 0.0;
    double extent = 0.0;
    std::uint32_t dst = 0;
    std::uint32_t begin = 0;
    std::uint32_t count = 0;

    static AxisMap whole(std::uint32_t src, std::uint32_t dst) {
        return {src, 0.0, static_cast<double>(src), dst, 0, dst};
    }
    // Source samples per output sample.
    double ratio() const { return extent / dst; }
};

// Output i (counted from the map's begin) reads source samples first[i] ..
// first[i] + count[i] - 1 with the weights weights[i * taps ...]; the weights
// of one output sum to 1.
struct AxisWeights {
    std::uint32_t taps = 0;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;
    // Weights two taps at a time, each repeated over four lanes: eight floats
    // per pair, `pairs` pairs per output (only for the horizontal axis).
    std::uint32_t pairs = 0;
    std::vector<float, AlignedAllocator<float>> pair_weights;

    const float* of(std::size_t i) const { return weights.data() + i * taps; }
};

// Widest possible window of the axis, before any table is allocated (for the
// memory checks).
std::uint32_t max_taps(const AxisMap& axis, const Filter& filter);

// Pixel centres sit at +0.5; a downscale widens the filter by the factor.
// Taps outside the source are dropped and the rest renormalised.
AxisWeights make_axis_weights(const AxisMap& axis, const Filter& filter);

// The source sample under each output's centre, for nearest-neighbour.
std::vector<std::uint32_t> nearest_samples(const AxisMap& axis);

// Moves every window `by` samples towards the start (when the source handed
// to the passes begins there).
void shift_windows(AxisWeights& axis, std::uint32_t by);

// Fills pair_weights from weights.
void expand_pair_weights(AxisWeights& axis);

}  // namespace quorvex::converter::resize_detail
