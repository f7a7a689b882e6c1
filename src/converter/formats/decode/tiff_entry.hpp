#pragma once
// Entries of the first directory (IFD0) of TIFF-structured data, classic or
// BigTIFF, as EXIF blocks and TIFF files keep them, read through ranges so
// that nothing but the header and the directory is touched.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quorvex::converter::tiff {

// Fills `out` from `offset` of the data; false when the data ends first.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

struct TiffEntry {
    std::uint64_t at = 0;         // offset of the entry (its tag) in the data
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::uint64_t value_at = 0;   // offset of the value field: the value, or where it lies
    bool big_endian = false;
};

// Every entry of IFD0 with `tag`, in directory order; none when the data has
// no such entry or its header or directory cannot be read.
std::vector<TiffEntry> find_first_directory_entries(const ReadAt& read, std::uint16_t tag);

// Multi-byte values in the byte order of the data.
std::uint64_t tiff_value(const std::uint8_t* bytes, unsigned size, bool big_endian);

}  // namespace quorvex::converter::tiff
