// EXIF in JPEG: the APP1 segment whose payload starts with "Exif\0\0".

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "converter/metadata/exif_containers.hpp"
#include "converter/metadata/exif_tiff_check.hpp"

namespace quorvex::converter::exif {
namespace {

// APP1 is the segment find_in_jpeg searches and put_in_jpeg strips; SOS or EOI ends the header
// walk.
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kEoi = 0xD9;

// One header segment as walk_header reports it; start includes any fill bytes before the marker,
// so copying start..end reproduces the segment as stored.
struct Segment {
    std::size_t start = 0;  // at the FF of the marker
    std::size_t end = 0;    // one past the segment
    std::uint8_t marker = 0;
    std::span<const std::uint8_t> payload;
};

// Markers with no length field (0x01 and RST0 to RST7), so the walk steps over only their two
// bytes.
bool is_standalone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// Walks the header segments: calls `visit` for each one before the scan and
// returns the offset where the scan (or the end of image) starts.
template <class Visit>
Result<std::size_t> walk_header(std::span<const std::uint8_t> file, Visit&& visit) {
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return fail("Not a JPEG file");
    std::size_t pos = 2;
    while (true) {
        if (pos >= file.size() || file[pos] != 0xFF) return fail("Invalid JPEG marker");
        std::size_t at = pos;
        while (at + 1 < file.size() && file[at + 1] == 0xFF) ++at;  // fill bytes
        if (at + 1 >= file.size()) return fail("JPEG file ends inside its header");
        const std::uint8_t marker = file[at + 1];
        if (marker == kSos || marker == kEoi) return pos;
        if (is_standalone(marker)) {
            visit(Segment{pos, at + 2, marker, {}});
            pos = at + 2;
            continue;
        }
        if (at + 3 >= file.size()) return fail("JPEG file ends inside a segment header");
        // The big-endian length counts its own two bytes but not the marker: FF E1 00 10 gives 16,
        // a 14-byte payload from at+4, and the next marker at at+18.
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (length < 2 || at + 2 + length > file.size()) return fail("JPEG segment runs past the end of the file");
        visit(Segment{pos, at + 2 + length, marker, file.subspan(at + 4, length - 2)});
        pos = at + 2 + length;
    }
}

bool has_exif_header(std::span<const std::uint8_t> payload) {
    return payload.size() >= sizeof kExifHeader && std::equal(kExifHeader, kExifHeader + 6, payload.begin());
}

}  // namespace

Result<std::optional<Bytes>> find_in_jpeg(std::span<const std::uint8_t> file) {
    std::optional<std::span<const std::uint8_t>> found;
    const auto walked = walk_header(file, [&](const Segment& s) {
        // Only the first APP1 that starts with the Exif header counts; later ones, and APP1
        // segments of other kinds, are passed over.
        if (!found && s.marker == kApp1 && has_exif_header(s.payload)) found = s.payload.subspan(6);
    });
    if (!walked) return std::unexpected(walked.error());
    if (!found) return std::nullopt;
    if (const auto fault = exif_block_fault(*found)) return fail("Invalid EXIF data: " + std::string(*fault));
    return Bytes(found->begin(), found->end());
}

Result<Bytes> put_in_jpeg(std::span<const std::uint8_t> file, std::span<const std::uint8_t> exif) {
    // Two length bytes, the six-byte header and the data: 1000 EXIF bytes give 1008 (03 F0); more
    // than 0xFFFF does not fit the 16-bit field.
    const std::size_t segment_length = 2 + sizeof kExifHeader + exif.size();
    if (segment_length > 0xFFFF) return fail("EXIF block too large for a JPEG APP1 segment");
    Bytes out{0xFF, 0xD8, 0xFF, kApp1, static_cast<std::uint8_t>(segment_length >> 8),
              static_cast<std::uint8_t>(segment_length & 0xFF)};
    out.reserve(file.size() + segment_length + 2);
    out.insert(out.end(), kExifHeader, kExifHeader + 6);
    out.insert(out.end(), exif.begin(), exif.end());
    // Every source APP1 is dropped, EXIF or not, and the other header segments follow the new one
    // in their order; the source's SOI is not copied because the walk begins after it.
    const auto scan = walk_header(file, [&](const Segment& s) {
        if (s.marker != kApp1) out.insert(out.end(), file.begin() + s.start, file.begin() + s.end);
    });
    if (!scan) return std::unexpected(scan.error());
    // From the SOS or EOI marker on, the bytes are copied unchanged, scan data included.
    out.insert(out.end(), file.begin() + *scan, file.end());
    return out;
}

}  // namespace quorvex::converter::exif
