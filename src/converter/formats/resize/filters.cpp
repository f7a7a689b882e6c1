/*
 * Supplies the distance-to-weight functions of the resizer's convolution filters and maps a resize
 * algorithm to one of them, together with its support radius. Each function takes |x| first, so it
 * is symmetric, and it returns zero from its support outward.
 */
#include "converter/formats/resize/filters.hpp"

#include <cmath>
#include <numbers>

namespace quorvex::converter::resize_detail {
namespace {

double sinc(double x) {
    // This is the limit of sin(pi x)/(pi x) at 0, which avoids dividing 0 by 0.
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

}  // namespace

double triangle_weight(double x) {
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

// Keys' cubic with a = -0.5.
double catmull_rom_weight(double x) {
    x = std::fabs(x);
    // The pieces meet at zero: x = 1 gives 1.5 - 2.5 + 1 = 0, and in the second piece x = 2 gives
    // (1.5 * 2 - 4) * 2 + 2 = 0.
    if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

double lanczos3_weight(double x) {
    x = std::fabs(x);
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

Filter filter_for(records::ResizeAlgorithm algorithm) {
    switch (algorithm) {
        case records::ResizeAlgorithm::Bilinear: return {1.0, triangle_weight};
        case records::ResizeAlgorithm::Bicubic: return {2.0, catmull_rom_weight};
        case records::ResizeAlgorithm::Nearest:
        case records::ResizeAlgorithm::Lanczos: break;
    }
    // Nearest, Lanczos and any value outside the enumerators all reach this line and get Lanczos-3
    // with support 3.
    return {3.0, lanczos3_weight};
}

}  // namespace quorvex::converter::resize_detail
