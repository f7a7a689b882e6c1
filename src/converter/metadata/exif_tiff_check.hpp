#pragma once
// The least an EXIF block must be: a TIFF header in either byte order.

#include <cstdint>
#include <span>

namespace quorvex::converter::exif {

inline bool looks_like_tiff(std::span<const std::uint8_t> data) {
    if (data.size() < 8) return false;
    const bool intel = data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0;
    const bool motorola = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42;
    return intel || motorola;
}

}  // namespace quorvex::converter::exif
