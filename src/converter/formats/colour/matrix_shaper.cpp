#include "converter/formats/colour/matrix_shaper.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace quorvex::converter::colour {
namespace {

using Matrix = std::array<double, 9>;

// Linear light in fixed point, and the steps of the encoding table: fine
// enough that the sRGB curve's steepest part (12.92 at black) moves less
// than a fifth of a level between two of them.
constexpr int kFraction = 14;
constexpr std::int32_t kOne = 1 << kFraction;
constexpr int kEncodeSteps = kOne;

std::int32_t fixed(double v) { return static_cast<std::int32_t>(std::lround(v * kOne)); }

// Steps of the 16-bit encoding table, read with interpolation.
constexpr int kEncodeSteps16 = 1 << 14;

std::optional<Matrix> colorants(cmsHPROFILE profile) {
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    Matrix m{};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (xyz == nullptr) return std::nullopt;
        m[0 * 3 + c] = xyz->X;
        m[1 * 3 + c] = xyz->Y;
        m[2 * 3 + c] = xyz->Z;
    }
    return m;
}

std::optional<Matrix> inverse(const Matrix& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (std::fabs(det) < 1e-12) return std::nullopt;
    return Matrix{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                  (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                  (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

Matrix product(const Matrix& x, const Matrix& y) {
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[r * 3 + c] += x[r * 3 + k] * y[k * 3 + c];
    return m;
}

// Colorants are XYZ: a connection space of another kind would make them
// mean something else, and lcms2 refuses such a profile.
bool is_rgb_matrix_shaper(cmsHPROFILE profile) {
    const cmsColorSpaceSignature pcs = cmsGetPCS(profile);
    return cmsGetColorSpace(profile) == cmsSigRgbData && (pcs == cmsSigXYZData || pcs == cmsSigLabData) &&
           cmsIsMatrixShaper(profile);
}

// Source linear light to sRGB's. A row's weights add up to a few units in
// any display gamut; anything wider is left to lcms2.
std::optional<Matrix> source_to_target(cmsHPROFILE source, cmsHPROFILE target) {
    if (!is_rgb_matrix_shaper(source) || !is_rgb_matrix_shaper(target)) return std::nullopt;
    const auto from = colorants(source);
    const auto to = colorants(target);
    if (!from || !to) return std::nullopt;
    const auto to_inverse = inverse(*to);
    if (!to_inverse) return std::nullopt;
    const Matrix m = product(*to_inverse, *from);
    for (int row = 0; row < 3; ++row) {
        const double weight = std::fabs(m[row * 3]) + std::fabs(m[row * 3 + 1]) + std::fabs(m[row * 3 + 2]);
        if (!(weight < 4.0)) return std::nullopt;
    }
    return m;
}

// The source's curves, red, green and blue.
std::optional<std::array<const cmsToneCurve*, 3>> source_curves(cmsHPROFILE source) {
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    std::array<const cmsToneCurve*, 3> curves{};
    for (int c = 0; c < 3; ++c) {
        curves[c] = static_cast<const cmsToneCurve*>(cmsReadTag(source, tags[c]));
        if (curves[c] == nullptr) return std::nullopt;
    }
    return curves;
}

struct CurveFree {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using OwnedCurve = std::unique_ptr<cmsToneCurve, CurveFree>;

// sRGB's encoding: its three curves are one, and its red one stands for all.
OwnedCurve target_encoding(cmsHPROFILE target) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(target, cmsSigRedTRCTag));
    return OwnedCurve(curve == nullptr ? nullptr : cmsReverseToneCurve(curve));
}

float linear_at(const cmsToneCurve* curve, double level) {
    return std::clamp(cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(level)), 0.0f, 1.0f);
}

}  // namespace

std::optional<MatrixShaper8> MatrixShaper8::build(cmsHPROFILE source, cmsHPROFILE target) {
    const auto m = source_to_target(source, target);
    const auto curves = source_curves(source);
    const OwnedCurve encode = target_encoding(target);
    if (!m || !curves || !encode) return std::nullopt;

    MatrixShaper8 shaper;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) shaper.linear_[c][v] = fixed(linear_at((*curves)[c], v / 255.0));
    for (int k = 0; k < 9; ++k) shaper.matrix_[k] = fixed((*m)[k]);
    shaper.encoded_.resize(kEncodeSteps + 1);
    for (int i = 0; i <= kEncodeSteps; ++i) {
        const float level =
            cmsEvalToneCurveFloat(encode.get(), static_cast<cmsFloat32Number>(i) / kEncodeSteps) * 255.0f;
        shaper.encoded_[i] = static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
    }
    return shaper;
}

void MatrixShaper8::convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const {
    const std::int32_t* m = matrix_.data();
    const std::uint8_t* encoded = encoded_.data();
    // Sums carry 2 x kFraction bits: linear light is at most kOne and a row's
    // weights add up to less than 4 x kOne, so they stay within 31 bits.
    const auto level = [encoded](std::int32_t v) {
        const std::int32_t step = (v + (kOne >> 1)) >> kFraction;
        return encoded[std::clamp(step, 0, kEncodeSteps)];
    };
    for (std::size_t i = 0; i < count; ++i, in += channels, out += channels) {
        const std::int32_t r = linear_[0][in[0]], g = linear_[1][in[1]], b = linear_[2][in[2]];
        const std::uint8_t r2 = level(m[0] * r + m[1] * g + m[2] * b);
        const std::uint8_t g2 = level(m[3] * r + m[4] * g + m[5] * b);
        const std::uint8_t b2 = level(m[6] * r + m[7] * g + m[8] * b);
        out[0] = r2, out[1] = g2, out[2] = b2;
        if (channels == 4) out[3] = in[3];
    }
}

std::optional<MatrixShaper16> MatrixShaper16::build(cmsHPROFILE source, cmsHPROFILE target) {
    const auto m = source_to_target(source, target);
    const auto curves = source_curves(source);
    const OwnedCurve encode = target_encoding(target);
    if (!m || !curves || !encode) return std::nullopt;

    MatrixShaper16 shaper;
    for (int k = 0; k < 3; ++k) {
        // Profiles mostly share one curve among their channels.
        if (k > 0 && (*curves)[k] == (*curves)[k - 1]) {
            shaper.linear_[k] = shaper.linear_[k - 1];
            continue;
        }
        shaper.linear_[k].resize(65536);
        for (int v = 0; v < 65536; ++v) shaper.linear_[k][v] = linear_at((*curves)[k], v / 65535.0);
    }
    for (int i = 0; i < 9; ++i) shaper.matrix_[i] = static_cast<float>((*m)[i]);
    shaper.encoded_.resize(kEncodeSteps16 + 2);
    for (int i = 0; i <= kEncodeSteps16; ++i)
        shaper.encoded_[i] = cmsEvalToneCurveFloat(encode.get(), static_cast<cmsFloat32Number>(i) / kEncodeSteps16);
    shaper.encoded_[kEncodeSteps16 + 1] = shaper.encoded_[kEncodeSteps16];
    return shaper;
}

void MatrixShaper16::convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const {
    const float* m = matrix_.data();
    const float* encoded = encoded_.data();
    const auto level = [encoded](float v) {
        const float at = std::clamp(v, 0.0f, 1.0f) * kEncodeSteps16;
        const int step = static_cast<int>(at);
        const float e = encoded[step] + (at - static_cast<float>(step)) * (encoded[step + 1] - encoded[step]);
        return static_cast<std::uint16_t>(std::lround(std::clamp(e, 0.0f, 1.0f) * 65535.0f));
    };
    const std::size_t pixel_bytes = 2 * std::size_t{channels};
    for (std::size_t i = 0; i < count; ++i, in += pixel_bytes, out += pixel_bytes) {
        std::uint16_t s[4];
        std::memcpy(s, in, pixel_bytes);
        const float r = linear_[0][s[0]], g = linear_[1][s[1]], b = linear_[2][s[2]];
        s[0] = level(m[0] * r + m[1] * g + m[2] * b);
        s[1] = level(m[3] * r + m[4] * g + m[5] * b);
        s[2] = level(m[6] * r + m[7] * g + m[8] * b);
        std::memcpy(out, s, pixel_bytes);
    }
}

}  // namespace quorvex::converter::colour
