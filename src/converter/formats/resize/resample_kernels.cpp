// Highway kernels; this file is compiled once per target by foreach_target.h.
#include "converter/formats/resize/resample_kernels.hpp"

#include "converter/formats/resize/simd_targets.hpp"

#undef HWY_TARGET_INCLUDE
// foreach_target.h re-includes the file named here for every enabled target. Code between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE is therefore built once per target, while the
// HWY_ONCE block is built a single time.
#define HWY_TARGET_INCLUDE "converter/formats/resize/resample_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Everything up to HWY_AFTER_NAMESPACE lands in a per-target namespace (HWY_NAMESPACE), so each
// target's copy of these functions has its own name.
HWY_BEFORE_NAMESPACE();
namespace quorvex::converter::resize_detail {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// This is the scalar rounding of the tails. The clamp comes first so the cast is always in range.
// nearbyint rounds in the current rounding mode, which by default sends halves to even.
inline std::uint8_t round_to_u8(float v) {
    v = std::min(255.0f, std::max(0.0f, v));
    return static_cast<std::uint8_t>(std::nearbyint(v));
}

#if HWY_TARGET == HWY_AVX2
// Windows up to this many taps take the fixed-point path.
constexpr std::uint32_t kMaxFixedTaps = 64;
// Weights are scaled by 2^14 = 16384. With the 1.9 magnitude cap, 1.9 * 16384 rounds to 31130,
// which fits an int16.
constexpr int kWeightBits = 14;

// Weights in 14-bit fixed point, two taps per 32-bit lane value, summing to
// exactly 1 << 14 so flat areas stay exact. Returns the number of pairs, or 0
// when a weight does not fit 16 bits.
std::uint32_t FixedWeightPairs(const float* weights, std::uint32_t count, std::int32_t* pairs) {
    // There is one spare zeroed slot so that an odd count's last pair reads q[count] as weight 0.
    // For example, count 3 gives 2 pairs, and the second pair is q[2] with q[3] = 0.
    std::int16_t q[kMaxFixedTaps + 1] = {};
    std::int32_t sum = 0;
    std::uint32_t largest = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        // A weight this large does not fit the 16-bit lanes, so returning 0 hands the whole row to
        // the float path.
        if (std::fabs(weights[k]) > 1.9f) return 0;
        q[k] = static_cast<std::int16_t>(std::lround(weights[k] * (1 << kWeightBits)));
        sum += q[k];
        if (std::fabs(weights[k]) > std::fabs(weights[largest])) largest = k;
    }
    // The rounding residue goes to the largest-magnitude weight so the quantised weights sum to
    // exactly 16384. For example, three weights of 1/3 each round to 5461, sum to 16383, and the
    // first gets +1.
    q[largest] = static_cast<std::int16_t>(q[largest] + ((1 << kWeightBits) - sum));
    const std::uint32_t n = (count + 1) / 2;
    for (std::uint32_t p = 0; p < n; ++p) {
        // Going through uint16 keeps the two's-complement bits of a negative weight inside its own
        // half of the 32-bit value.
        const auto low = static_cast<std::uint32_t>(static_cast<std::uint16_t>(q[2 * p]));
        const auto high = static_cast<std::uint32_t>(static_cast<std::uint16_t>(q[2 * p + 1]));
        pairs[p] = static_cast<std::int32_t>(low | (high << 16));
    }
    return n;
}

// 32 samples at a time with pmaddwd: two source rows interleaved as 16-bit
// pairs against a pair of weights gives two products summed per 32-bit lane.
std::size_t VerticalU8Fixed(const std::uint8_t* const* rows, const float* weights, std::uint32_t count, std::size_t n,
                            float* out) {
    // Returning 0 means no samples were done, so the float loops of VerticalU8ToF32 start at x =
    // 0. Rows shorter than one 32-sample block never use this path.
    if (count > kMaxFixedTaps || n < 32) return 0;
    std::int32_t pairs[kMaxFixedTaps / 2 + 1];
    const std::uint32_t npairs = FixedWeightPairs(weights, count, pairs);
    if (npairs == 0) return 0;
    const hn::Full256<std::int16_t> d16;
    const hn::Full256<std::int32_t> d32;
    const hn::Full256<float> df;
    const hn::Full128<std::uint8_t> d8;
    const auto scale = hn::Set(df, 1.0f / (1 << kWeightBits));
    std::size_t x = 0;
    // Each pass handles 32 samples: two 16-byte loads per row are widened to 16-bit lanes.
    for (; x + 32 <= n; x += 32) {
        auto lo0 = hn::Zero(d32), hi0 = hn::Zero(d32), lo1 = hn::Zero(d32), hi1 = hn::Zero(d32);
        auto unused = hn::Zero(d32);
        for (std::uint32_t p = 0; p < npairs; ++p) {
            const std::uint8_t* r0 = rows[2 * p] + x;
            // An odd last tap pairs with itself at weight 0.
            const std::uint8_t* r1 = 2 * p + 1 < count ? rows[2 * p + 1] + x : r0;
            // The broadcast packed pair, viewed as 16-bit lanes, alternates weight 2p and weight
            // 2p + 1. This matches the (row 2p, row 2p + 1) sample pairs that interleaving
            // produces.
            const auto w = hn::BitCast(d16, hn::Set(d32, pairs[p]));
            const auto a0 = hn::PromoteTo(d16, hn::LoadU(d8, r0));
            const auto b0 = hn::PromoteTo(d16, hn::LoadU(d8, r1));
            const auto a1 = hn::PromoteTo(d16, hn::LoadU(d8, r0 + 16));
            const auto b1 = hn::PromoteTo(d16, hn::LoadU(d8, r1 + 16));
            // Each 32-bit lane accumulates a*w0 + b*w1 for one sample across all pairs, in fixed
            // point.
            lo0 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveLower(d16, a0, b0), w, lo0, unused);
            hi0 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveUpper(d16, a0, b0), w, hi0, unused);
            lo1 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveLower(d16, a1, b1), w, lo1, unused);
            hi1 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveUpper(d16, a1, b1), w, hi1, unused);
        }
        // Interleaving works within 128-bit blocks; put the samples back in order.
        hn::StoreU(hn::Mul(hn::ConvertTo(df, hn::ConcatLowerLower(d32, hi0, lo0)), scale), df, out + x);
        hn::StoreU(hn::Mul(hn::ConvertTo(df, hn::ConcatUpperUpper(d32, hi0, lo0)), scale), df, out + x + 8);
        hn::StoreU(hn::Mul(hn::ConvertTo(df, hn::ConcatLowerLower(d32, hi1, lo1)), scale), df, out + x + 16);
        hn::StoreU(hn::Mul(hn::ConvertTo(df, hn::ConcatUpperUpper(d32, hi1, lo1)), scale), df, out + x + 24);
    }
    return x;
}
#endif

// Writes out[x] = sum over k of weights[k] * rows[k][x] as floats for n samples. On AVX2 the
// fixed-point kernel may cover a leading multiple of 32 first. The float loops then finish from
// wherever it stopped: four vectors at a time, then one vector, then single samples.
void VerticalU8ToF32(const std::uint8_t* const* rows, const float* weights, std::uint32_t count, std::size_t n,
                     float* out) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<std::int32_t, decltype(df)> di;
    const hn::Rebind<std::uint8_t, decltype(df)> d8;
    const std::size_t N = hn::Lanes(df);
    std::size_t x = 0;
#if HWY_TARGET == HWY_AVX2
    x = VerticalU8Fixed(rows, weights, count, n, out);
#endif
    // Four vectors at a time keep four independent FMA chains in flight.
    for (; x + 4 * N <= n; x += 4 * N) {
        auto a0 = hn::Zero(df), a1 = hn::Zero(df), a2 = hn::Zero(df), a3 = hn::Zero(df);
        for (std::uint32_t k = 0; k < count; ++k) {
            const auto w = hn::Set(df, weights[k]);
            const std::uint8_t* p = rows[k] + x;
            a0 = hn::MulAdd(w, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, p))), a0);
            a1 = hn::MulAdd(w, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, p + N))), a1);
            a2 = hn::MulAdd(w, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, p + 2 * N))), a2);
            a3 = hn::MulAdd(w, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, p + 3 * N))), a3);
        }
        hn::StoreU(a0, df, out + x);
        hn::StoreU(a1, df, out + x + N);
        hn::StoreU(a2, df, out + x + 2 * N);
        hn::StoreU(a3, df, out + x + 3 * N);
    }
    // The leftover samples get whole vectors first, then the scalar loop below with the same sums.
    for (; x + N <= n; x += N) {
        auto a = hn::Zero(df);
        for (std::uint32_t k = 0; k < count; ++k) {
            const auto v = hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[k] + x)));
            a = hn::MulAdd(hn::Set(df, weights[k]), v, a);
        }
        hn::StoreU(a, df, out + x);
    }
    for (; x < n; ++x) {
        float a = 0.0f;
        for (std::uint32_t k = 0; k < count; ++k) a += weights[k] * rows[k][x];
        out[x] = a;
    }
}

// NearestInt converts to int32 with rounding, and DemoteTo then narrows to bytes.
template <class D>
HWY_INLINE void StoreRoundedU8(D /*df*/, hn::Vec<D> v, std::uint8_t* p) {
    const hn::Rebind<std::uint8_t, D> d8;
    // The demotion saturates to 0..255.
    hn::StoreU(hn::DemoteTo(d8, hn::NearestInt(v)), d8, p);
}

// Does the same weighted sum of rows as VerticalU8ToF32, but over float rows, and rounds each
// result to a byte: vectors through StoreRoundedU8 and the scalar tail through round_to_u8.
void VerticalF32ToU8(const float* const* rows, const float* weights, std::uint32_t count, std::size_t n,
                     std::uint8_t* out) {
    const hn::ScalableTag<float> df;
    const std::size_t N = hn::Lanes(df);
    std::size_t x = 0;
    for (; x + 4 * N <= n; x += 4 * N) {
        auto a0 = hn::Zero(df), a1 = hn::Zero(df), a2 = hn::Zero(df), a3 = hn::Zero(df);
        for (std::uint32_t k = 0; k < count; ++k) {
            const auto w = hn::Set(df, weights[k]);
            const float* p = rows[k] + x;
            a0 = hn::MulAdd(w, hn::LoadU(df, p), a0);
            a1 = hn::MulAdd(w, hn::LoadU(df, p + N), a1);
            a2 = hn::MulAdd(w, hn::LoadU(df, p + 2 * N), a2);
            a3 = hn::MulAdd(w, hn::LoadU(df, p + 3 * N), a3);
        }
        StoreRoundedU8(df, a0, out + x);
        StoreRoundedU8(df, a1, out + x + N);
        StoreRoundedU8(df, a2, out + x + 2 * N);
        StoreRoundedU8(df, a3, out + x + 3 * N);
    }
    for (; x + N <= n; x += N) {
        auto a = hn::Zero(df);
        for (std::uint32_t k = 0; k < count; ++k) {
            a = hn::MulAdd(hn::Set(df, weights[k]), hn::LoadU(df, rows[k] + x), a);
        }
        StoreRoundedU8(df, a, out + x);
    }
    for (; x < n; ++x) {
        float a = 0.0f;
        for (std::uint32_t k = 0; k < count; ++k) a += weights[k] * rows[k][x];
        out[x] = round_to_u8(a);
    }
}

// Converts n bytes to floats, a vector at a time and then one by one for the rest.
void WidenU8ToF32(const std::uint8_t* in, std::size_t n, float* out) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<std::int32_t, decltype(df)> di;
    const hn::Rebind<std::uint8_t, decltype(df)> d8;
    const std::size_t N = hn::Lanes(df);
    std::size_t x = 0;
    for (; x + N <= n; x += N) hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, in + x))), df, out + x);
    for (; x < n; ++x) out[x] = in[x];
}

// One pixel's channels in the lanes of a 4-lane vector; the fourth lane of an
// RGB pixel carries the next pixel's red and is ignored.
template <class D4>
HWY_INLINE hn::Vec<D4> HorizontalPixel(D4 d4, const float* in, unsigned channels, const HorizontalTaps& t,
                                       std::uint32_t i) {
    // p is the first tap pixel of output pixel i. Later taps are the following pixels, `channels`
    // floats apart.
    const float* p = in + std::size_t{t.first[i]} * channels;
#if HWY_TARGET == HWY_AVX2
    // Two taps per 8-lane FMA: pixel k in the lower half, pixel k + 1 in the
    // upper half, against the pre-expanded weights of the pair.
    const hn::Full256<float> d8;
    // Pair weights take 8 floats per pair and t.pairs pairs per output pixel. They are read with
    // aligned Load, so the table must be vector-aligned.
    const float* w = t.pair_weights + std::size_t{i} * t.pairs * 8;
    const std::uint32_t pairs = (t.count[i] + 1) / 2;
    auto a0 = hn::Zero(d8), a1 = hn::Zero(d8);
    std::uint32_t q = 0;
    const std::size_t step = std::size_t{channels} * 2;
    // With RGBA, two neighbouring pixels are exactly 8 contiguous floats, so one unaligned load
    // fetches a pair.
    if (channels == 4) {
        for (; q + 2 <= pairs; q += 2) {
            a0 = hn::MulAdd(hn::Load(d8, w + q * 8), hn::LoadU(d8, p + q * step), a0);
            a1 = hn::MulAdd(hn::Load(d8, w + q * 8 + 8), hn::LoadU(d8, p + q * step + step), a1);
        }
        // When the pair count is odd, the last pair runs alone after the loop of two pairs per
        // step.
        if (q < pairs) a0 = hn::MulAdd(hn::Load(d8, w + q * 8), hn::LoadU(d8, p + q * step), a0);
    } else {
        // RGB pixels are 3 floats apart, so each half of the pair is a 4-float load starting at
        // its own pixel.
        const auto pair_at = [&](std::size_t offset) {
            return hn::Combine(d8, hn::LoadU(d4, p + offset + channels), hn::LoadU(d4, p + offset));
        };
        for (; q + 2 <= pairs; q += 2) {
            a0 = hn::MulAdd(hn::Load(d8, w + q * 8), pair_at(q * step), a0);
            a1 = hn::MulAdd(hn::Load(d8, w + q * 8 + 8), pair_at(q * step + step), a1);
        }
        if (q < pairs) a0 = hn::MulAdd(hn::Load(d8, w + q * 8), pair_at(q * step), a0);
    }
    const auto sum = hn::Add(a0, a1);
    // The lower half summed pixel k's taps and the upper half pixel k + 1's. Adding the halves
    // gives each channel's total over all taps.
    return hn::Add(hn::LowerHalf(d4, sum), hn::UpperHalf(d4, sum));
#else
    // Without AVX2, each tap's weight is broadcast from t.weights, which has t.taps entries per
    // output pixel. Two accumulators alternate taps.
    const float* w = t.weights + std::size_t{i} * t.taps;
    const std::uint32_t count = t.count[i];
    auto a0 = hn::Zero(d4), a1 = hn::Zero(d4);
    std::uint32_t k = 0;
    for (; k + 2 <= count; k += 2) {
        a0 = hn::MulAdd(hn::Set(d4, w[k]), hn::LoadU(d4, p + std::size_t{k} * channels), a0);
        a1 = hn::MulAdd(hn::Set(d4, w[k + 1]), hn::LoadU(d4, p + std::size_t{k + 1} * channels), a1);
    }
    if (k < count) a0 = hn::MulAdd(hn::Set(d4, w[k]), hn::LoadU(d4, p + std::size_t{k} * channels), a0);
    return hn::Add(a0, a1);
#endif
}

// Targets without four float lanes: one channel at a time, stored by `store`.
template <class Out, class Store>
void HorizontalScalar(const float* in, unsigned channels, const HorizontalTaps& t, std::uint32_t out_width, Out* out,
                      Store store) {
    // Sums each channel of each output pixel over its taps with plain floats, then passes the sum
    // through `store`.
    for (std::uint32_t i = 0; i < out_width; ++i) {
        const float* w = t.weights + std::size_t{i} * t.taps;
        const float* p = in + std::size_t{t.first[i]} * channels;
        for (unsigned c = 0; c < channels; ++c) {
            float a = 0.0f;
            for (std::uint32_t k = 0; k < t.count[i]; ++k) a += w[k] * p[std::size_t{k} * channels + c];
            out[std::size_t{i} * channels + c] = store(a);
        }
    }
}

void HorizontalF32ToU8(const float* in, unsigned channels, const HorizontalTaps& t, std::uint32_t out_width,
                       std::uint8_t* out) {
    const hn::CappedTag<float, 4> d4;
    // This early return keeps out_width - 1 below from wrapping to 4294967295 for an RGB row.
    if (out_width == 0) return;
    if (hn::Lanes(d4) < 4) return HorizontalScalar(in, channels, t, out_width, out, round_to_u8);
    const hn::Rebind<std::uint8_t, decltype(d4)> d8;
    // Four bytes are stored per pixel; for RGB the fourth is overwritten by the
    // next pixel, so the last pixel of the row goes through a small buffer.
    const std::uint32_t direct = channels == 4 ? out_width : out_width - 1;
    for (std::uint32_t i = 0; i < direct; ++i) {
        hn::StoreU(hn::DemoteTo(d8, hn::NearestInt(HorizontalPixel(d4, in, channels, t, i))), d8,
                   out + std::size_t{i} * channels);
    }
    if (direct < out_width) {
        std::uint8_t last[4];
        hn::StoreU(hn::DemoteTo(d8, hn::NearestInt(HorizontalPixel(d4, in, channels, t, direct))), d8, last);
        std::memcpy(out + std::size_t{direct} * channels, last, channels);
    }
}

void HorizontalF32ToF32(const float* in, unsigned channels, const HorizontalTaps& t, std::uint32_t out_width,
                        float* out) {
    const hn::CappedTag<float, 4> d4;
    if (hn::Lanes(d4) < 4) return HorizontalScalar(in, channels, t, out_width, out, [](float a) { return a; });
    // The pad after the row absorbs the RGB overhang of the last pixel.
    for (std::uint32_t i = 0; i < out_width; ++i) {
        hn::StoreU(HorizontalPixel(d4, in, channels, t, i), d4, out + std::size_t{i} * channels);
    }
}

// Alpha of each RGBA pixel in every byte of its lane; alpha's own byte gets
// `alpha_byte` so that the alpha channel passes through unchanged.
template <class D32>
HWY_INLINE hn::Vec<D32> AlphaPerChannel(D32 d32, hn::Vec<D32> pixels, std::uint32_t alpha_byte) {
    // With an RGBA pixel read as a little-endian u32, alpha is the top byte. Since alpha is at
    // most 255, multiplying by 0x00010101 copies it into bytes 0-2 and leaves byte 3 zero, so the
    // OR sets byte 3. For example, alpha 0x80 with 255 gives 0xFF808080.
    const auto a = hn::ShiftRight<24>(pixels);
    return hn::Or(hn::Mul(a, hn::Set(d32, 0x00010101u)), hn::Set(d32, alpha_byte << 24));
}

// Multiplies each colour byte by its pixel's alpha and divides by 255 with rounding, leaving alpha
// unchanged. In and out may be the same buffer, since each block is read before it is written.
void PremultiplyRgba8(const std::uint8_t* in, std::uint8_t* out, std::size_t pixel_count) {
    std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<std::uint32_t> d32;
    const hn::Repartition<std::uint8_t, decltype(d32)> d8;
    const hn::Half<decltype(d8)> d8h;
    const hn::Repartition<std::uint16_t, decltype(d32)> d16;
    const std::size_t N = hn::Lanes(d32);
    // t is a product of two bytes, so t + 128 and the shifted sum stay within 16 bits. For
    // example, t = 65025 gives u = 65153 and (65153 + 254) >> 8 = 255. t = 32640 gives 128.
    const auto round_div255 = [&](auto t) {
        // round(t / 255) for t <= 255 * 255, exactly.
        const auto u = hn::Add(t, hn::Set(d16, 128));
        return hn::ShiftRight<8>(hn::Add(u, hn::ShiftRight<8>(u)));
    };
    for (; i + N <= pixel_count; i += N) {
        const auto v32 = hn::LoadU(d32, reinterpret_cast<const std::uint32_t*>(in + i * 4));
        const auto v = hn::BitCast(d8, v32);
        // Colour bytes are multiplied by alpha and the alpha byte by 255, so round_div255 returns
        // alpha itself for that byte.
        const auto m = hn::BitCast(d8, AlphaPerChannel(d32, v32, 255));
        const auto lo = round_div255(hn::Mul(hn::PromoteTo(d16, hn::LowerHalf(d8h, v)),
                                             hn::PromoteTo(d16, hn::LowerHalf(d8h, m))));
        const auto hi = round_div255(hn::Mul(hn::PromoteTo(d16, hn::UpperHalf(d8h, v)),
                                             hn::PromoteTo(d16, hn::UpperHalf(d8h, m))));
        // The results are at most 255, so narrowing loses nothing. Combine puts the lower pixels'
        // bytes in the lower half, restoring memory order.
        hn::StoreU(hn::Combine(d8, hn::DemoteTo(d8h, hn::BitCast(hn::RebindToSigned<decltype(d16)>(), hi)),
                               hn::DemoteTo(d8h, hn::BitCast(hn::RebindToSigned<decltype(d16)>(), lo))),
                   d8, out + i * 4);
    }
#endif
    // This is the scalar rule for the pixels left after the last full vector, or for all of them
    // on HWY_SCALAR.
    for (; i < pixel_count; ++i) {
        const std::uint8_t* p = in + i * 4;
        std::uint8_t* q = out + i * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned u = p[c] * a + 128;
            q[c] = static_cast<std::uint8_t>((u + (u >> 8)) >> 8);
        }
        q[3] = static_cast<std::uint8_t>(a);
    }
}

// Undoes premultiplication in place: each colour becomes round(c * 255 / a), capped at 255, and
// becomes 0 where alpha is 0. Alpha's own byte is divided by a divisor of 255 in the vector path
// and skipped in the scalar loop, so it keeps its value.
void UnpremultiplyRgba8(std::uint8_t* pixels, std::size_t pixel_count) {
    std::size_t s = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<float> df;
    const hn::Rebind<std::int32_t, decltype(df)> di;
    const hn::Rebind<std::uint8_t, decltype(df)> d8;
    const hn::ScalableTag<std::uint32_t> d32;  // one pixel per lane
    const hn::Repartition<std::uint8_t, decltype(d32)> d8full;
    const std::size_t N = hn::Lanes(df);  // samples per float vector
    const std::size_t samples_per_load = hn::Lanes(d8full);
    const std::size_t samples = pixel_count * 4;
    for (; s + samples_per_load <= samples; s += samples_per_load) {
        std::uint8_t* p = pixels + s;
        const auto v32 = hn::LoadU(d32, reinterpret_cast<const std::uint32_t*>(p));
        alignas(64) std::uint8_t divisors[64];
        // Each byte's divisor is its pixel's alpha, or 255 for the alpha byte. They are stored so
        // they can be reloaded in float-vector-sized slices.
        hn::Store(hn::BitCast(d8full, AlphaPerChannel(d32, v32, 255)), d8full, divisors);
        for (std::size_t j = 0; j < samples_per_load; j += N) {
            const auto c = hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, p + j)));
            const auto a = hn::ConvertTo(df, hn::PromoteTo(di, hn::Load(d8, divisors + j)));
            // c * 255 is exact, so the one rounding of the division keeps
            // exact halves exact and they round up like the integer rule.
            const auto q = hn::Floor(hn::Add(hn::Div(hn::Mul(c, hn::Set(df, 255.0f)), a), hn::Set(df, 0.5f)));
            // Dividing by a zero alpha gives inf or NaN, which Eq discards in favour of 0. Min
            // caps values where colour exceeds alpha: c = 200, a = 100 gives 510, capped to 255.
            const auto capped = hn::IfThenZeroElse(hn::Eq(a, hn::Zero(df)), hn::Min(q, hn::Set(df, 255.0f)));
            hn::StoreU(hn::DemoteTo(d8, hn::ConvertTo(di, capped)), d8, p + j);
        }
    }
#endif
    // s advances in whole vectors of bytes, so s / 4 is the first pixel the vector loop left
    // undone.
    for (std::size_t i = s / 4; i < pixel_count; ++i) {
        std::uint8_t* p = pixels + i * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) {
            // The integer rule rounds by adding a / 2 first. For example, c = 64, a = 128 gives
            // (16320 + 64) / 128 = 128.
            p[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
        }
    }
}

// Reports the target this copy was compiled for.
const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace quorvex::converter::resize_detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quorvex::converter::resize_detail {

// Each HWY_EXPORT builds the table of per-target versions of one function for
// HWY_DYNAMIC_DISPATCH.
HWY_EXPORT(VerticalU8ToF32);
HWY_EXPORT(VerticalF32ToU8);
HWY_EXPORT(WidenU8ToF32);
HWY_EXPORT(HorizontalF32ToU8);
HWY_EXPORT(HorizontalF32ToF32);
HWY_EXPORT(PremultiplyRgba8);
HWY_EXPORT(UnpremultiplyRgba8);
HWY_EXPORT(TargetName);

// HWY_DYNAMIC_DISPATCH picks, at call time, the best compiled target that the running CPU
// supports.
const char* kernel_target_name() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }
// HWY_TARGETS is the bit set of targets this file was built for.
std::int64_t kernel_targets() { return HWY_TARGETS; }

// Each wrapper forwards its arguments unchanged to the dispatched per-target version.
void vertical_u8_to_f32(const std::uint8_t* const* rows, const float* weights, std::uint32_t count, std::size_t n,
                        float* out) {
    HWY_DYNAMIC_DISPATCH(VerticalU8ToF32)(rows, weights, count, n, out);
}
void vertical_f32_to_u8(const float* const* rows, const float* weights, std::uint32_t count, std::size_t n,
                        std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(VerticalF32ToU8)(rows, weights, count, n, out);
}
void widen_u8_to_f32(const std::uint8_t* in, std::size_t n, float* out) {
    HWY_DYNAMIC_DISPATCH(WidenU8ToF32)(in, n, out);
}
void horizontal_f32_to_u8(const float* in, unsigned channels, const HorizontalTaps& taps, std::uint32_t out_width,
                          std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(HorizontalF32ToU8)(in, channels, taps, out_width, out);
}
void horizontal_f32_to_f32(const float* in, unsigned channels, const HorizontalTaps& taps, std::uint32_t out_width,
                           float* out) {
    HWY_DYNAMIC_DISPATCH(HorizontalF32ToF32)(in, channels, taps, out_width, out);
}
void premultiply_rgba8(const std::uint8_t* in, std::uint8_t* out, std::size_t pixel_count) {
    HWY_DYNAMIC_DISPATCH(PremultiplyRgba8)(in, out, pixel_count);
}
void unpremultiply_rgba8(std::uint8_t* pixels, std::size_t pixel_count) {
    HWY_DYNAMIC_DISPATCH(UnpremultiplyRgba8)(pixels, pixel_count);
}

}  // namespace quorvex::converter::resize_detail
#endif
