#pragma once
// The least an EXIF block must be: a TIFF header in either byte order, and a
// first directory whose entries lie within the block. A block without them
// is not carried: a writer would copy it as it is, and readers of the
// output would find it malformed.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorvex::converter::exif {

inline bool looks_like_tiff(std::span<const std::uint8_t> data) {
    if (data.size() < 8) return false;
    const bool intel = data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0;
    const bool motorola = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42;
    return intel || motorola;
}

// For data that looks_like_tiff: whether IFD0's count and entries lie in it.
inline bool first_directory_in_range(std::span<const std::uint8_t> data) {
    const bool big_endian = data[0] == 'M';
    const auto value = [&](std::size_t at, unsigned bytes) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v |= std::uint64_t{data[at + (big_endian ? bytes - 1 - i : i)]} << (8 * i);
        return v;
    };
    const std::uint64_t directory = value(4, 4);
    if (directory < 8 || directory > data.size() || data.size() - directory < 2) return false;
    const std::uint64_t entries = value(static_cast<std::size_t>(directory), 2);
    return entries * 12 <= data.size() - directory - 2;
}

// Why `data` is no EXIF block to carry ("Invalid EXIF data: " goes before
// it); nothing when it is one.
inline std::optional<std::string_view> exif_block_fault(std::span<const std::uint8_t> data) {
    if (!looks_like_tiff(data)) return "no TIFF header";
    if (!first_directory_in_range(data)) return "its first directory cannot be read";
    return std::nullopt;
}

}  // namespace quorvex::converter::exif
