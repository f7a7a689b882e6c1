// Highway kernel; this file is compiled once per target by foreach_target.h.
#include "converter/formats/colour/matrix_shaper_kernel.hpp"

#include "converter/formats/resize/simd_targets.hpp"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "converter/formats/colour/matrix_shaper_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace quorvex::converter::colour::shaper_detail {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Each lane reads its pixel as one 32-bit word at its byte offset (a 3-byte
// pixel brings the next one's first byte along, which goes back unchanged),
// looks its levels up, sums the matrix products in the plain loop's fixed
// point and looks the sums up in the encoding table.
std::size_t ConvertVectors(const ShaperTables& t, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                           unsigned channels) {
    const hn::ScalableTag<std::int32_t> d;
    const std::size_t n = hn::Lanes(d);
    const auto byte = hn::Set(d, 0xFF);
    const auto half = hn::Set(d, 1 << (kFraction - 1));
    const auto zero = hn::Zero(d);
    const auto top = hn::Set(d, t.encode_steps);
    const auto stride = hn::Mul(hn::Iota(d, 0), hn::Set(d, static_cast<std::int32_t>(channels)));
    auto m = [&](int k) { return hn::Set(d, t.matrix[k]); };
    const auto m0 = m(0), m1 = m(1), m2 = m(2), m3 = m(3), m4 = m(4), m5 = m(5), m6 = m(6), m7 = m(7), m8 = m(8);
    const auto* encoded = reinterpret_cast<const std::int32_t*>(t.encoded);
    const auto level = [&](hn::Vec<decltype(d)> sum) {
        const auto step = hn::Min(hn::Max(hn::ShiftRight<kFraction>(hn::Add(sum, half)), zero), top);
        return hn::And(hn::GatherOffset(d, encoded, step), byte);
    };
    HWY_ALIGN std::int32_t words[hn::MaxLanes(d)];
    std::size_t i = 0;
    // With 3 channels the last word of a vector reaches into the pixel after
    // it, which must exist.
    for (; i + n + (channels == 3 ? 1 : 0) <= count; i += n) {
        const auto* at = reinterpret_cast<const std::int32_t*>(in + i * channels);
        const auto pixel = hn::GatherOffset(d, at, stride);
        const auto r = hn::GatherIndex(d, t.linear[0], hn::And(pixel, byte));
        const auto g = hn::GatherIndex(d, t.linear[1], hn::And(hn::ShiftRight<8>(pixel), byte));
        const auto b = hn::GatherIndex(d, t.linear[2], hn::And(hn::ShiftRight<16>(pixel), byte));
        const auto r2 = level(hn::Add(hn::Add(hn::Mul(m0, r), hn::Mul(m1, g)), hn::Mul(m2, b)));
        const auto g2 = level(hn::Add(hn::Add(hn::Mul(m3, r), hn::Mul(m4, g)), hn::Mul(m5, b)));
        const auto b2 = level(hn::Add(hn::Add(hn::Mul(m6, r), hn::Mul(m7, g)), hn::Mul(m8, b)));
        // The fourth byte (alpha, or the next pixel's first) stays as read.
        const auto kept = hn::AndNot(hn::Set(d, 0xFFFFFF), pixel);
        const auto result = hn::Or(hn::Or(kept, r2), hn::Or(hn::ShiftLeft<8>(g2), hn::ShiftLeft<16>(b2)));
        hn::Store(result, d, words);
        std::uint8_t* to = out + i * channels;
        // Every read of this vector is done; in order, each word's fourth
        // byte is overwritten by the next pixel's, or restored as it was.
        for (std::size_t k = 0; k < n; ++k) std::memcpy(to + k * channels, &words[k], 4);
    }
    return i;
}

}  // namespace HWY_NAMESPACE
}  // namespace quorvex::converter::colour::shaper_detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quorvex::converter::colour::shaper_detail {

HWY_EXPORT(ConvertVectors);

std::size_t convert_vectors(const ShaperTables& tables, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                            unsigned channels) {
    return HWY_DYNAMIC_DISPATCH(ConvertVectors)(tables, in, out, count, channels);
}

}  // namespace quorvex::converter::colour::shaper_detail
#endif
