/*
 * Chooses libjpeg's DCT scaling denominator: jpeg_reduction_for takes the strongest reduction that
 * still covers the needed size, and jpeg_reduction_of finds which one produced a decoded size.
 * Both use reduced(), so they agree on rounding.
 */
#include "converter/formats/decode/jpeg_reduction.hpp"

#include <cstdint>

namespace quorvex::converter {
namespace {

// Strongest first, so the first match is the largest reduction.
constexpr unsigned kReductions[] = {4, 2};

Dimensions reduced(Dimensions stored, unsigned denominator) {
    const auto side = [&](std::uint32_t s) {
        // Rounds up in 64 bits: 1001 / 4 gives 251.
        return static_cast<std::uint32_t>((std::uint64_t{s} + denominator - 1) / denominator);
    };
    return {side(stored.width), side(stored.height)};
}

}  // namespace

unsigned jpeg_reduction_for(Dimensions stored, Dimensions needed) {
    if (needed.width == 0 || needed.height == 0) return 1;
    for (const unsigned denominator : kReductions) {
        const Dimensions size = reduced(stored, denominator);
        // For example, stored 1000x600 needing 300x200: /4 gives 250x150, too small; /2 gives
        // 500x300, so the answer is 2.
        if (size.width >= needed.width && size.height >= needed.height) return denominator;
    }
    return 1;
}

unsigned jpeg_reduction_of(Dimensions stored, Dimensions decoded) {
    for (const unsigned denominator : kReductions) {
        const Dimensions size = reduced(stored, denominator);
        // For example, stored 1001x601 decoded as 251x151 matches 4.
        if (size.width == decoded.width && size.height == decoded.height) return denominator;
    }
    return 1;
}

}  // namespace quorvex::converter
