#pragma once
// Colour difference of two sRGB pictures as CIE76 delta E in Lab under D65
// (sRGB's own white, so no adaptation): its mean, 95th percentile and largest.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "converter/formats/decoded_image.hpp"
#include "converter/formats/pixel_convert.hpp"

namespace quorvex::test {

struct DeltaE {
    double mean = 0;
    double p95 = 0;
    double max = 0;
};

inline std::array<double, 3> srgb_to_lab(const std::uint8_t* rgb) {
    double linear[3];
    for (int c = 0; c < 3; ++c) {
        const double v = rgb[c] / 255.0;
        linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    const double x = 0.4124564 * linear[0] + 0.3575761 * linear[1] + 0.1804375 * linear[2];
    const double y = 0.2126729 * linear[0] + 0.7151522 * linear[1] + 0.0721750 * linear[2];
    const double z = 0.0193339 * linear[0] + 0.1191920 * linear[1] + 0.9503041 * linear[2];
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Both pictures must have the same size; any layout (taken as 8-bit RGB).
inline DeltaE delta_e(const converter::DecodedImage& a, const converter::DecodedImage& b) {
    const auto ra = converter::to_rgb8(a);
    const auto rb = converter::to_rgb8(b);
    std::vector<double> each(ra.pixel_count());
    double sum = 0;
    for (std::size_t i = 0; i < each.size(); ++i) {
        const auto la = srgb_to_lab(ra.u8().data() + 3 * i);
        const auto lb = srgb_to_lab(rb.u8().data() + 3 * i);
        each[i] = std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
        sum += each[i];
    }
    if (each.empty()) return {};
    std::sort(each.begin(), each.end());
    return {sum / static_cast<double>(each.size()), each[each.size() * 95 / 100], each.back()};
}

}  // namespace quorvex::test
