#include "converter/formats/colour/matrix_shaper.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace quorvex::converter::colour {
namespace {

using Matrix = std::array<double, 9>;

// Shares in fixed point with this many fraction bits; the encoding table
// is read at a quarter of that, fine enough that the sRGB curve's steepest
// part (12.92 at black) moves less than a fifth of a level between two steps.
constexpr int kShareFraction = 16;
constexpr double kShareOne = 1 << kShareFraction;
constexpr int kFieldBits = 21;
constexpr std::uint64_t kFieldLimit = std::uint64_t{1} << kFieldBits;
constexpr int kIndexShift = 2;
constexpr std::uint64_t kIndexMask = (kFieldLimit >> kIndexShift) - 1;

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

// A profile's curves, red, green and blue.
std::optional<std::array<const cmsToneCurve*, 3>> curves_of(cmsHPROFILE profile) {
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    std::array<const cmsToneCurve*, 3> curves{};
    for (int c = 0; c < 3; ++c) {
        curves[c] = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tags[c]));
        if (curves[c] == nullptr) return std::nullopt;
    }
    return curves;
}

// Whether the profile's curves take black to exactly 0: its black point is
// then XYZ 0.
bool starts_at_black(cmsHPROFILE profile) {
    const auto curves = curves_of(profile);
    if (!curves) return false;
    return std::all_of(curves->begin(), curves->end(),
                       [](const cmsToneCurve* curve) { return cmsEvalToneCurveFloat(curve, 0.0f) == 0.0f; });
}

// Linear light of one space to another's: y = matrix x + offset.
struct Affine {
    Matrix matrix;
    std::array<double, 3> offset;
    bool black_moved = false;  // by black-point compensation
};

// Black-point compensation as lcms2 applies it between two profiles in the
// connection space (relative colorimetric): each XYZ component scaled and
// shifted so that the source's black lands on the target's and D50 white
// stays where it is. Nothing to do when both blacks are XYZ 0, which spares
// lcms2's detection for almost every profile.
Affine black_point_compensation(cmsHPROFILE source, cmsHPROFILE target) {
    Affine bpc{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    if (starts_at_black(source) && starts_at_black(target)) return bpc;
    cmsCIEXYZ in{};
    cmsCIEXYZ out{};
    cmsDetectBlackPoint(&in, source, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsDetectDestinationBlackPoint(&out, target, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (in.X == out.X && in.Y == out.Y && in.Z == out.Z) return bpc;
    const cmsCIEXYZ* white = cmsD50_XYZ();
    const double black_in[3] = {in.X, in.Y, in.Z};
    const double black_out[3] = {out.X, out.Y, out.Z};
    const double d50[3] = {white->X, white->Y, white->Z};
    bpc.black_moved = true;
    for (int i = 0; i < 3; ++i) {
        const double span = black_in[i] - d50[i];
        bpc.matrix[i * 4] = (black_out[i] - d50[i]) / span;
        bpc.offset[i] = -d50[i] * (black_out[i] - black_in[i]) / span;
    }
    return bpc;
}

// Source linear light to sRGB's, black-point compensation included. A
// row's weights add up to a few units in any display gamut; anything wider
// is left to lcms2.
std::optional<Affine> source_to_target(cmsHPROFILE source, cmsHPROFILE target) {
    if (!is_rgb_matrix_shaper(source) || !is_rgb_matrix_shaper(target)) return std::nullopt;
    const auto from = colorants(source);
    const auto to = colorants(target);
    if (!from || !to) return std::nullopt;
    const auto to_inverse = inverse(*to);
    if (!to_inverse) return std::nullopt;
    const Affine bpc = black_point_compensation(source, target);
    Affine mapping{product(*to_inverse, product(bpc.matrix, *from)), {}, bpc.black_moved};
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 3; ++k) mapping.offset[row] += (*to_inverse)[row * 3 + k] * bpc.offset[k];
        const Matrix& m = mapping.matrix;
        const double weight = std::fabs(m[row * 3]) + std::fabs(m[row * 3 + 1]) + std::fabs(m[row * 3 + 2]);
        if (!(weight < 4.0)) return std::nullopt;
    }
    return mapping;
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

// Not clamped: a curve with a raised black passes 1 at white, and lcms2
// carries that on into the matrix.
float linear_at(const cmsToneCurve* curve, double level) {
    return cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(level));
}

// Four pixels' sums are all read before any of their bytes is written:
// converting in place, their loads then need not wait behind the stores of
// the pixel before, which measured 5-15 % faster than a pixel at a time.
constexpr std::size_t kGroup = 4;

template <unsigned Channels>
void convert_packed(const std::array<std::array<std::uint64_t, 256>, 3>& shares, const std::uint8_t* encoded,
                    const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    const std::uint64_t* red = shares[0].data();
    const std::uint64_t* green = shares[1].data();
    const std::uint64_t* blue = shares[2].data();
    const auto sum = [&](const std::uint8_t* pixel) { return red[pixel[0]] + green[pixel[1]] + blue[pixel[2]]; };
    const auto put = [&](std::uint64_t sums, std::uint8_t* pixel) {
        pixel[0] = encoded[(sums >> kIndexShift) & kIndexMask];
        pixel[1] = encoded[(sums >> (kFieldBits + kIndexShift)) & kIndexMask];
        pixel[2] = encoded[sums >> (2 * kFieldBits + kIndexShift)];
    };
    std::size_t i = 0;
    for (; i + kGroup <= count; i += kGroup, in += kGroup * Channels, out += kGroup * Channels) {
        std::uint64_t sums[kGroup];
        [[maybe_unused]] std::uint8_t alpha[kGroup];
        for (std::size_t p = 0; p < kGroup; ++p) {
            sums[p] = sum(in + p * Channels);
            if constexpr (Channels == 4) alpha[p] = in[p * Channels + 3];
        }
        for (std::size_t p = 0; p < kGroup; ++p) {
            put(sums[p], out + p * Channels);
            if constexpr (Channels == 4) out[p * Channels + 3] = alpha[p];
        }
    }
    for (; i < count; ++i, in += Channels, out += Channels) {
        const std::uint64_t sums = sum(in);
        [[maybe_unused]] const std::uint8_t alpha = Channels == 4 ? in[3] : 0;
        put(sums, out);
        if constexpr (Channels == 4) out[3] = alpha;
    }
}

}  // namespace

std::optional<MatrixShaper8> MatrixShaper8::build(cmsHPROFILE source, cmsHPROFILE target) {
    const auto m = source_to_target(source, target);
    const auto curves = curves_of(source);
    if (!m || !curves) return std::nullopt;

    // Each share in fixed point, then a bias per share that lifts its
    // smallest value to 0, so that no field borrows from the next.
    std::array<std::array<std::array<std::int64_t, 256>, 3>, 3> share{};  // [out][in][level]
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v) {
            const double linear = linear_at((*curves)[k], v / 255.0);
            for (int c = 0; c < 3; ++c) {
                // The offset rides on the red share.
                const double offset = k == 0 ? m->offset[c] : 0.0;
                share[c][k][v] = std::llround((m->matrix[c * 3 + k] * linear + offset) * kShareOne);
            }
        }
    std::array<std::array<std::int64_t, 3>, 3> bias{};
    std::int64_t largest_bias = 0;
    for (int c = 0; c < 3; ++c) {
        std::int64_t total = 0;
        for (int k = 0; k < 3; ++k) {
            bias[c][k] = -std::min<std::int64_t>(0, *std::min_element(share[c][k].begin(), share[c][k].end()));
            total += bias[c][k];
        }
        largest_bias = std::max(largest_bias, total);
    }
    // Every channel's biases add up to the same total, and the red share
    // carries half an index step, so that reading the table rounds.
    const std::int64_t half_step = 1 << (kIndexShift - 1);
    std::uint64_t largest_sum = 0;
    for (int c = 0; c < 3; ++c) {
        const std::int64_t total = bias[c][0] + bias[c][1] + bias[c][2];
        bias[c][0] += largest_bias - total + half_step;
        std::uint64_t top = 0;
        for (int k = 0; k < 3; ++k)
            top += static_cast<std::uint64_t>(*std::max_element(share[c][k].begin(), share[c][k].end()) + bias[c][k]);
        largest_sum = std::max(largest_sum, top);
    }
    if (largest_sum >= kFieldLimit) return std::nullopt;

    MatrixShaper8 shaper;
    shaper.black_moved_ = m->black_moved;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v) {
            std::uint64_t packed = 0;
            for (int c = 0; c < 3; ++c)
                packed |= static_cast<std::uint64_t>(share[c][k][v] + bias[c][k]) << (kFieldBits * c);
            shaper.shares_[k][v] = packed;
        }

    // Each step takes the nearest level: the one whose lower rounding
    // threshold, sRGB's curve half a level below it, is the last one passed.
    const auto* target_curve = static_cast<const cmsToneCurve*>(cmsReadTag(target, cmsSigRedTRCTag));
    if (target_curve == nullptr) return std::nullopt;
    std::array<double, 256> threshold{};
    for (int level = 1; level < 256; ++level)
        threshold[level] = cmsEvalToneCurveFloat(target_curve, static_cast<cmsFloat32Number>((level - 0.5) / 255.0));
    const std::size_t steps = (largest_sum >> kIndexShift) + 1;
    shaper.encoded_.resize(steps);
    int level = 0;
    for (std::size_t j = 0; j < steps; ++j) {
        const double linear = static_cast<double>((static_cast<std::int64_t>(j) << kIndexShift) - largest_bias) / kShareOne;
        while (level < 255 && linear >= threshold[level + 1]) ++level;
        shaper.encoded_[j] = static_cast<std::uint8_t>(level);
    }
    return shaper;
}

void MatrixShaper8::convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const {
    if (channels == 4) convert_packed<4>(shares_, encoded_.data(), in, out, count);
    else convert_packed<3>(shares_, encoded_.data(), in, out, count);
}

std::optional<MatrixShaper16> MatrixShaper16::build(cmsHPROFILE source, cmsHPROFILE target) {
    const auto m = source_to_target(source, target);
    const auto curves = curves_of(source);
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
    for (int i = 0; i < 9; ++i) shaper.matrix_[i] = static_cast<float>(m->matrix[i]);
    for (int i = 0; i < 3; ++i) shaper.offset_[i] = static_cast<float>(m->offset[i]);
    shaper.encoded_.resize(kEncodeSteps16 + 2);
    for (int i = 0; i <= kEncodeSteps16; ++i)
        shaper.encoded_[i] = cmsEvalToneCurveFloat(encode.get(), static_cast<cmsFloat32Number>(i) / kEncodeSteps16);
    shaper.encoded_[kEncodeSteps16 + 1] = shaper.encoded_[kEncodeSteps16];
    return shaper;
}

void MatrixShaper16::convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const {
    const float* m = matrix_.data();
    const float* o = offset_.data();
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
        s[0] = level(m[0] * r + m[1] * g + m[2] * b + o[0]);
        s[1] = level(m[3] * r + m[4] * g + m[5] * b + o[1]);
        s[2] = level(m[6] * r + m[7] * g + m[8] * b + o[2]);
        std::memcpy(out, s, pixel_bytes);
    }
}

}  // namespace quorvex::converter::colour
