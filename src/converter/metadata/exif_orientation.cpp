/*
 * Finds the orientation entry in the first directory of TIFF-structured data and can rewrite it to
 * 1. Both lookups run through one ReadAt-based search; the span overload wraps the bytes in a
 * bounds-checked reader. with_upright_orientation copies its input and overwrites only the value
 * field, keeping the entry's width and byte order.
 */
#include "converter/metadata/exif_orientation.hpp"

#include <algorithm>

namespace quorvex::converter::exif {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

}  // namespace

std::optional<OrientationEntry> find_orientation_entry(const ReadAt& read) {
    const auto entries = tiff::find_first_directory_entries(read, kOrientationTag);
    if (entries.empty()) return std::nullopt;
    const tiff::TiffEntry& entry = entries.front();
    // An orientation entry with another type or with more than one value is treated as absent.
    if ((entry.type != kTypeShort && entry.type != kTypeLong) || entry.count != 1) return std::nullopt;
    OrientationEntry found;
    found.value_bytes = entry.type == kTypeShort ? 2 : 4;
    std::uint8_t value[4] = {};
    if (!read(entry.value_at, std::span(value).first(found.value_bytes))) return std::nullopt;
    found.value = static_cast<unsigned>(tiff::tiff_value(value, found.value_bytes, entry.big_endian));
    found.value_at = entry.value_at;
    found.big_endian = entry.big_endian;
    return found;
}

std::optional<OrientationEntry> find_orientation_entry(std::span<const std::uint8_t> tiff) {
    return find_orientation_entry([tiff](std::uint64_t offset, std::span<std::uint8_t> out) {
        // Checking the offset first keeps tiff.size() - offset from wrapping.
        if (offset > tiff.size() || out.size() > tiff.size() - offset) return false;
        std::copy_n(tiff.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    });
}

std::vector<std::uint8_t> with_upright_orientation(std::span<const std::uint8_t> tiff) {
    std::vector<std::uint8_t> out(tiff.begin(), tiff.end());
    const auto entry = find_orientation_entry(tiff);
    if (!entry) return out;
    for (unsigned i = 0; i < entry->value_bytes; ++i) {
        // Writes 1 in the stored width and order: a big-endian SHORT becomes 00 01, a
        // little-endian one 01 00.
        const unsigned shift = 8 * (entry->big_endian ? entry->value_bytes - 1 - i : i);
        out[entry->value_at + i] = static_cast<std::uint8_t>((1u >> shift) & 0xFF);
    }
    return out;
}

}  // namespace quorvex::converter::exif
