#pragma once
// The orientation entry (tag 0x0112) of the first directory of
// TIFF-structured data, classic or BigTIFF, as EXIF blocks and TIFF files
// keep it: found wherever it stands among the directory's entries.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "converter/formats/decode/tiff_entry.hpp"

namespace quorvex::converter::exif {

using tiff::ReadAt;

struct OrientationEntry {
    unsigned value = 1;           // as stored, not checked against 1..8
    std::uint64_t value_at = 0;   // offset of the value field in the data
    unsigned value_bytes = 2;     // 2 (SHORT) or 4 (LONG)
    bool big_endian = false;
};

// The entry of IFD0 with one SHORT or LONG value; nothing when the data has
// no such entry (one of another type or count is no orientation, and is left
// as it is) or its header or directory cannot be read.
std::optional<OrientationEntry> find_orientation_entry(const ReadAt& read);
std::optional<OrientationEntry> find_orientation_entry(std::span<const std::uint8_t> tiff);

// A copy of the TIFF-structured data whose orientation entry says 1 (as
// stored), for pixels that were turned upright; unchanged without an entry.
std::vector<std::uint8_t> with_upright_orientation(std::span<const std::uint8_t> tiff);

}  // namespace quorvex::converter::exif
