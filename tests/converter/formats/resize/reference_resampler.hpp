/*
 * Builds, along each axis, a dense table of the normalised weight each source sample gives each
 * output sample. It applies the horizontal table to every source row, then the vertical table to
 * those rows, rounding and clamping only at the very end. The tables are dst by src doubles, so
 * memory and time grow with the product of the sizes.
 */
#pragma once
// A slow double-precision resampler with the same filters and conventions
// (pixel centres at +0.5, support widened by the downscale factor, taps
// outside the image dropped and the rest renormalised), for checking the
// fast path.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "records/conversion_options.hpp"

namespace quorvex::converter::testing_reference {

// sin(pi x) / (pi x) with its limit 1 at zero, which avoids dividing zero by zero.
inline double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

// Bicubic uses the cubic convolution kernel with a = -0.5; the default branch is three-lobe
// Lanczos, sinc windowed by sinc(x / 3).
inline double filter_weight(records::ResizeAlgorithm algorithm, double x) {
    x = std::fabs(x);
    switch (algorithm) {
        case records::ResizeAlgorithm::Bilinear: return x < 1 ? 1 - x : 0;
        case records::ResizeAlgorithm::Bicubic:
            if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
            if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
            return 0;
        default: return x < 3 ? sinc(x) * sinc(x / 3) : 0;
    }
}

// Half-width, in unscaled source pixels, beyond which filter_weight is zero for the same
// algorithm.
inline double filter_support(records::ResizeAlgorithm algorithm) {
    switch (algorithm) {
        case records::ResizeAlgorithm::Bilinear: return 1;
        case records::ResizeAlgorithm::Bicubic: return 2;
        default: return 3;
    }
}

// Normalised weights of every source sample for each output sample.
inline std::vector<std::vector<double>> axis_weights(std::uint32_t src, std::uint32_t dst,
                                                     records::ResizeAlgorithm algorithm) {
    const double ratio = static_cast<double>(src) / dst;
    // Downscaling stretches the filter by the ratio so every source pixel contributes. For
    // example, 201 to 29 gives a ratio of about 6.93, widening Lanczos from 3 to about 20.8 source
    // pixels on each side. Upscaling keeps the filter at its normal width.
    const double scale = std::max(1.0, ratio);
    std::vector<std::vector<double>> all(dst, std::vector<double>(src, 0.0));
    for (std::uint32_t i = 0; i < dst; ++i) {
        const double centre = (i + 0.5) * ratio;
        double total = 0;
        for (std::uint32_t j = 0; j < src; ++j) {
            // Nearest leaves every weight at zero, so it always reaches the fallback below.
            if (algorithm == records::ResizeAlgorithm::Nearest) continue;
            all[i][j] = filter_weight(algorithm, (j + 0.5 - centre) / scale);
            total += all[i][j];
        }
        if (total == 0) {
            // Picks the source sample whose cell holds the centre, clamped to the last one: 1 to 7
            // has every centre below 1, all mapping to sample 0.
            const auto nearest = std::min<std::uint32_t>(src - 1, static_cast<std::uint32_t>(centre));
            all[i][nearest] = 1;
            continue;
        }
        // Dividing by the sum makes the weights add to one, so a flat image stays flat and taps
        // missing at the borders are made up by the rest.
        for (double& w : all[i]) w /= total;
    }
    return all;
}

// Interleaved 8-bit pixels, any channel count. Separable, but the
// intermediate stays in double, so it equals the direct 2D sum.
inline std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& src, std::uint32_t sw, std::uint32_t sh,
                                          unsigned channels, std::uint32_t dw, std::uint32_t dh,
                                          records::ResizeAlgorithm algorithm) {
    const auto wx = axis_weights(sw, dw, algorithm);
    const auto wy = axis_weights(sh, dh, algorithm);
    std::vector<double> rows(std::size_t{sh} * dw * channels, 0.0);
    for (std::uint32_t j = 0; j < sh; ++j) {
        for (std::uint32_t x = 0; x < dw; ++x) {
            for (std::uint32_t i = 0; i < sw; ++i) {
                if (wx[x][i] == 0) continue;
                for (unsigned c = 0; c < channels; ++c) {
                    rows[(std::size_t{j} * dw + x) * channels + c] +=
                        wx[x][i] * src[(std::size_t{j} * sw + i) * channels + c];
                }
            }
        }
    }
    std::vector<std::uint8_t> out(std::size_t{dw} * dh * channels);
    for (std::uint32_t y = 0; y < dh; ++y) {
        for (std::size_t s = 0; s < std::size_t{dw} * channels; ++s) {
            double sum = 0;
            for (std::uint32_t j = 0; j < sh; ++j) {
                if (wy[y][j] != 0) sum += wy[y][j] * rows[std::size_t{j} * dw * channels + s];
            }
            // Bicubic and Lanczos have negative lobes, so sums can fall below 0 or above 255 near
            // edges before the clamp.
            const double rounded = std::clamp(std::round(sum), 0.0, 255.0);
            out[std::size_t{y} * dw * channels + s] = static_cast<std::uint8_t>(rounded);
        }
    }
    return out;
}

}  // namespace quorvex::converter::testing_reference
