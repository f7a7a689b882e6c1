#pragma once
// Lists the marker segments of a JPEG file up to the scan (test helper).

#include <cstdint>
#include <span>
#include <vector>

namespace quorvex::test {

struct JpegSegment {
    std::uint8_t marker = 0;
    std::vector<std::uint8_t> payload;  // without marker and length
};

// SOI is reported with an empty payload; the walk stops after SOS.
inline std::vector<JpegSegment> jpeg_segments(std::span<const std::uint8_t> bytes) {
    std::vector<JpegSegment> out;
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return out;
    out.push_back({0xD8, {}});
    std::size_t pos = 2;
    while (pos + 4 <= bytes.size() && bytes[pos] == 0xFF) {
        const std::uint8_t marker = bytes[pos + 1];
        const std::size_t length = (std::size_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
        if (length < 2 || pos + 2 + length > bytes.size()) break;
        out.push_back({marker, {bytes.begin() + pos + 4, bytes.begin() + pos + 2 + length}});
        if (marker == 0xDA) break;
        pos += 2 + length;
    }
    return out;
}

}  // namespace quorvex::test
