#include "converter/metadata/exif_orientation.hpp"

#include <algorithm>
#include <array>

namespace quorvex::converter::exif {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
// More entries than any real first directory holds; bounds a damaged count.
constexpr std::uint64_t kMostEntries = 4096;

// Multi-byte values in the byte order the data declares.
struct ByteOrder {
    bool big_endian = false;
    std::uint64_t value(const std::uint8_t* p, unsigned bytes) const {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v |= std::uint64_t{p[big_endian ? bytes - 1 - i : i]} << (8 * i);
        return v;
    }
};

}  // namespace

std::optional<OrientationEntry> find_orientation_entry(const ReadAt& read) {
    std::array<std::uint8_t, 16> header{};
    if (!read(0, std::span(header).first(8))) return std::nullopt;
    ByteOrder order;
    if (header[0] == 'M' && header[1] == 'M') order.big_endian = true;
    else if (header[0] != 'I' || header[1] != 'I') return std::nullopt;
    const auto version = order.value(&header[2], 2);
    const bool big = version == 43;
    if (version != 42 && !big) return std::nullopt;
    if (big && !read(0, header)) return std::nullopt;
    const std::uint64_t directory = big ? order.value(&header[8], 8) : order.value(&header[4], 4);

    const unsigned count_bytes = big ? 8 : 2;
    const unsigned entry_bytes = big ? 20 : 12;
    const unsigned value_at = big ? 12 : 8;
    std::array<std::uint8_t, 8> count_field{};
    if (!read(directory, std::span(count_field).first(count_bytes))) return std::nullopt;
    const std::uint64_t count = std::min(order.value(count_field.data(), count_bytes), kMostEntries);
    std::array<std::uint8_t, 20> entry{};
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = directory + count_bytes + i * entry_bytes;
        if (!read(at, std::span(entry).first(entry_bytes))) return std::nullopt;
        if (order.value(&entry[0], 2) != kOrientationTag) continue;
        const auto type = order.value(&entry[2], 2);
        if (type != kTypeShort && type != kTypeLong) return std::nullopt;
        OrientationEntry found;
        found.value_bytes = type == kTypeShort ? 2 : 4;
        found.value = static_cast<unsigned>(order.value(&entry[value_at], found.value_bytes));
        found.value_at = at + value_at;
        found.big_endian = order.big_endian;
        return found;
    }
    return std::nullopt;
}

std::optional<OrientationEntry> find_orientation_entry(std::span<const std::uint8_t> tiff) {
    return find_orientation_entry([tiff](std::uint64_t offset, std::span<std::uint8_t> out) {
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
        const unsigned shift = 8 * (entry->big_endian ? entry->value_bytes - 1 - i : i);
        out[entry->value_at + i] = static_cast<std::uint8_t>((1u >> shift) & 0xFF);
    }
    return out;
}

}  // namespace quorvex::converter::exif
