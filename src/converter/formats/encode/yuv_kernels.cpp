// Highway kernels; this file is compiled once per target by foreach_target.h.
#include "converter/formats/encode/yuv_kernels.hpp"

// AVX2, else SSE4.1, else plain code, as for the resize kernels.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
// foreach_target.h re-includes the file named here once per enabled target, so this must be this
// file's own include path.
#define HWY_TARGET_INCLUDE "converter/formats/encode/yuv_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace quorvex::converter::yuv_detail {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Per-channel factors on 8-bit samples giving 10-bit results directly, so
// each output is one multiply-add chain.
struct Factors {
    // Each row is one output's weights on R, G and B, already including the 8-to-10-bit rescale.
    float yr, yg, yb;
    float ur, ug, ub;
    float vr, vg, vb;
    float alpha;
};

// Folds 1023/255 into the matrix. With BT.601 (kr 0.299, kb 0.114, kg 0.587), white 255,255,255
// gives Y = 1.0 × 1023 = 1023, and Cb's three weights sum to zero, so Cb = 512.
Factors MakeFactors(YuvWeights w) {
    const float kg = 1.0f - w.kr - w.kb;
    const float scale = 1023.0f / 255.0f;
    // For BT.601 this is 1 / 1.772, about 0.564.
    const float cb = 1.0f / (2.0f * (1.0f - w.kb));
    const float cr = 1.0f / (2.0f * (1.0f - w.kr));
    Factors f{};
    f.yr = w.kr * scale;
    f.yg = kg * scale;
    f.yb = w.kb * scale;
    // Cb = (B - Y) / (2 (1 - kb)), Cr = (R - Y) / (2 (1 - kr)).
    f.ur = -w.kr * cb * scale;
    f.ug = -kg * cb * scale;
    f.ub = (1.0f - w.kb) * cb * scale;
    f.vr = (1.0f - w.kr) * cr * scale;
    f.vg = -kg * cr * scale;
    f.vb = -w.kb * cr * scale;
    f.alpha = scale;
    return f;
}

// Pure blue reaches Cb ≈ 511.5 + 512 = 1023.5, which rounds to 1024, so the clamp is needed to
// stay in 10 bits.
inline std::uint16_t Round10(float v) {
    return static_cast<std::uint16_t>(std::clamp(static_cast<int>(std::floor(v + 0.5f)), 0, 1023));
}

// Handles the pixels left over after the last full vector, one at a time, with the same factors as
// the vector path.
void ScalarPixels(const std::uint8_t* in, unsigned channels, std::size_t n, const Factors& f, std::uint16_t* y,
                  std::uint16_t* u, std::uint16_t* v, std::uint16_t* a) {
    for (std::size_t i = 0; i < n; ++i, in += channels) {
        const float r = in[0], g = in[1], b = in[2];
        y[i] = Round10(f.yr * r + f.yg * g + f.yb * b);
        u[i] = Round10(f.ur * r + f.ug * g + f.ub * b + 512.0f);
        v[i] = Round10(f.vr * r + f.vg * g + f.vb * b + 512.0f);
        // The caller passes a null `a` unless the input has four channels, so in[3] is only read
        // when it exists.
        if (a != nullptr) a[i] = Round10(f.alpha * in[3]);
    }
}

// Rounded to the nearest integer, clamped to 0..1023 and stored as u16.
template <class DF, class VF>
HWY_INLINE void Store10(DF /*df*/, VF value, std::uint16_t* out) {
    const hn::Rebind<std::int32_t, DF> di;
    const hn::Rebind<std::uint16_t, DF> d16;
    auto q = hn::NearestInt(value);
    // Clamped in 32 bits before narrowing, so results below 0 or above 1023 never wrap.
    q = hn::Min(hn::Max(q, hn::Zero(di)), hn::Set(di, 1023));
    hn::StoreU(hn::DemoteTo(d16, q), d16, out);
}

// Processes as many pixels per step as a float vector has lanes. The u8 descriptor is rebound to
// the same lane count, so each de-interleaved byte lands in one float lane.
void Rgb8ToYuv444(const std::uint8_t* in, unsigned channels, std::size_t n, YuvWeights weights, std::uint16_t* y,
                  std::uint16_t* u, std::uint16_t* v, std::uint16_t* a) {
    const Factors f = MakeFactors(weights);
    const hn::ScalableTag<float> df;
    const hn::Rebind<std::int32_t, decltype(df)> di;
    const hn::Rebind<std::uint8_t, decltype(df)> d8;
    const std::size_t lanes = hn::Lanes(df);
    const auto yr = hn::Set(df, f.yr), yg = hn::Set(df, f.yg), yb = hn::Set(df, f.yb);
    const auto ur = hn::Set(df, f.ur), ug = hn::Set(df, f.ug), ub = hn::Set(df, f.ub);
    const auto vr = hn::Set(df, f.vr), vg = hn::Set(df, f.vg), vb = hn::Set(df, f.vb);
    const auto half = hn::Set(df, 512.0f);
    const auto alpha_scale = hn::Set(df, f.alpha);
    // u8 is promoted to i32 and then converted to float, lane for lane.
    const auto widen = [&](auto bytes) { return hn::ConvertTo(df, hn::PromoteTo(di, bytes)); };

    std::size_t x = 0;
    // Only whole vectors run here, so no read goes past pixel n. The remaining n - x pixels go to
    // ScalarPixels.
    for (; x + lanes <= n; x += lanes) {
        hn::Vec<decltype(d8)> r8, g8, b8, a8;
        if (channels == 4) {
            hn::LoadInterleaved4(d8, in + x * 4, r8, g8, b8, a8);
        } else {
            hn::LoadInterleaved3(d8, in + x * 3, r8, g8, b8);
        }
        const auto r = widen(r8), g = widen(g8), b = widen(b8);
        Store10(df, hn::MulAdd(yr, r, hn::MulAdd(yg, g, hn::Mul(yb, b))), y + x);
        // The 512 offset is the innermost addend, so each chroma sample is one chain of three
        // multiply-adds.
        Store10(df, hn::MulAdd(ur, r, hn::MulAdd(ug, g, hn::MulAdd(ub, b, half))), u + x);
        Store10(df, hn::MulAdd(vr, r, hn::MulAdd(vg, g, hn::MulAdd(vb, b, half))), v + x);
        // a8 is only filled by the four-channel load, hence the channels check.
        if (a != nullptr && channels == 4) Store10(df, hn::Mul(alpha_scale, widen(a8)), a + x);
    }
    ScalarPixels(in + x * channels, channels, n - x, f, y + x, u + x, v + x,
                 (a != nullptr && channels == 4) ? a + x : nullptr);
}

}  // namespace HWY_NAMESPACE
}  // namespace quorvex::converter::yuv_detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quorvex::converter::yuv_detail {

// Builds the table of per-target versions compiled by the passes above.
HWY_EXPORT(Rgb8ToYuv444);

void rgb8_to_yuv444_10(const std::uint8_t* in, unsigned channels, std::size_t n, YuvWeights weights,
                       std::uint16_t* y, std::uint16_t* u, std::uint16_t* v, std::uint16_t* a) {
    // Picks the widest version the CPU supports at run time.
    HWY_DYNAMIC_DISPATCH(Rgb8ToYuv444)(in, channels, n, weights, y, u, v, a);
}

}  // namespace quorvex::converter::yuv_detail
#endif
