// Removal of the metadata segments (APP1, APP2, APP13, COM) from an encoded
// JPEG when metadata is stripped. The scan itself is never parsed.

#include <algorithm>

#include "converter/formats/pipeline.hpp"

namespace quorvex::converter {
namespace {

// Matches the second byte of the marker for each of the four segment kinds removed.
bool is_stripped_marker(std::uint8_t marker) {
    return marker == 0xE1 || marker == 0xE2 || marker == 0xED || marker == 0xFE;
}

// The big-endian length after the marker counts its own two bytes but not the marker; the caller
// must ensure pos + 3 < size.
std::size_t segment_length(std::span<const std::uint8_t> bytes, std::size_t pos) {
    return (std::size_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
}

}  // namespace

std::vector<std::uint8_t> strip_jpeg_segments(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    // An input that does not begin with SOI is returned unchanged.
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return {bytes.begin(), bytes.end()};
    std::vector<std::uint8_t> out;
    out.reserve(size);
    out.push_back(0xFF);
    out.push_back(0xD8);
    // An input of two or three bytes comes back as SOI alone.
    if (size < 4) return out;
    const auto append_rest = [&](std::size_t from) { out.insert(out.end(), bytes.begin() + from, bytes.end()); };
    std::size_t pos = 2;
    // The loop stops before the last byte because each step reads a marker pair.
    while (pos < size - 1) {
        // A byte other than 0xFF where a marker should be ends parsing, and everything from there
        // is kept as it is.
        if (bytes[pos] != 0xFF) {
            append_rest(pos);
            break;
        }
        const std::uint8_t marker = bytes[pos + 1];
        if (is_stripped_marker(marker) && pos + 3 < size) {
            // Skips the marker and its segment; with pos 20 and length 16, parsing resumes at 38.
            // A length running past the end leaves the loop and drops the tail.
            pos += 2 + segment_length(bytes, pos);
            continue;
        }
        // RST0 to RST7, SOI and EOI carry no length and are copied as two bytes.
        if (marker >= 0xD0 && marker <= 0xD9) {
            out.push_back(0xFF);
            out.push_back(marker);
            pos += 2;
            continue;
        }
        // From SOS onward, or where no length fits, the rest is copied without parsing.
        if (marker == 0xDA || !(pos + 3 < size)) {
            append_rest(pos);
            break;
        }
        // Any other segment is kept whole, cut off at the end of the input if its length overruns.
        const std::size_t end = std::min(pos + 2 + segment_length(bytes, pos), size);
        out.insert(out.end(), bytes.begin() + pos, bytes.begin() + end);
        pos = end;
    }
    return out;
}

}  // namespace quorvex::converter
