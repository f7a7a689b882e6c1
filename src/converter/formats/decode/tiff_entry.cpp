#include "converter/formats/decode/tiff_entry.hpp"

#include <algorithm>
#include <array>

namespace quorvex::converter::tiff {
namespace {

// More entries than any real first directory holds; bounds a damaged count.
constexpr std::uint64_t kMostEntries = 4096;

}  // namespace

std::uint64_t tiff_value(const std::uint8_t* bytes, unsigned size, bool big_endian) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= std::uint64_t{bytes[big_endian ? size - 1 - i : i]} << (8 * i);
    return v;
}

std::vector<TiffEntry> find_first_directory_entries(const ReadAt& read, std::uint16_t tag) {
    std::vector<TiffEntry> found;
    std::array<std::uint8_t, 16> header{};
    if (!read(0, std::span(header).first(8))) return found;
    bool big_endian = false;
    if (header[0] == 'M' && header[1] == 'M') big_endian = true;
    else if (header[0] != 'I' || header[1] != 'I') return found;
    const auto version = tiff_value(&header[2], 2, big_endian);
    const bool big = version == 43;
    if (version != 42 && !big) return found;
    if (big && !read(0, header)) return found;
    const std::uint64_t directory = big ? tiff_value(&header[8], 8, big_endian) : tiff_value(&header[4], 4, big_endian);

    const unsigned count_bytes = big ? 8 : 2;
    const unsigned entry_bytes = big ? 20 : 12;
    const unsigned count_field = big ? 8 : 4;
    const unsigned value_at = big ? 12 : 8;
    std::array<std::uint8_t, 8> count_bytes_read{};
    if (!read(directory, std::span(count_bytes_read).first(count_bytes))) return found;
    const std::uint64_t count = std::min(tiff_value(count_bytes_read.data(), count_bytes, big_endian), kMostEntries);
    std::array<std::uint8_t, 20> entry{};
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = directory + count_bytes + i * entry_bytes;
        if (!read(at, std::span(entry).first(entry_bytes))) break;
        if (tiff_value(&entry[0], 2, big_endian) != tag) continue;
        found.push_back({at, static_cast<std::uint16_t>(tiff_value(&entry[2], 2, big_endian)),
                         tiff_value(&entry[4], count_field, big_endian), at + value_at, big_endian});
    }
    return found;
}

}  // namespace quorvex::converter::tiff
