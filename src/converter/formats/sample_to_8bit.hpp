#pragma once
// One sample of any decoded depth brought to 8 bits; shared by the pixel
// conversions and the alpha scan so both agree on every value.

#include <cstdint>

namespace quorvex::converter {

inline std::uint8_t to8(std::uint8_t v) noexcept { return v; }

// Rounded so that 0 stays 0 and 65535 becomes 255.
inline std::uint8_t to8(std::uint16_t v) noexcept {
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255u + 32767u) / 65535u);
}

// Clamped to 0..1 (NaN counts as 0), then scaled and rounded.
inline std::uint8_t to8(float v) noexcept {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace quorvex::converter
