// ICO: the largest entry of the directory, held either as a PNG or as a BMP
// bitmap with its AND mask.

#include <cstring>

#include <fmt/format.h>

#include "converter/formats/decode/bmp_format.hpp"

namespace quorvex::converter::codecs {
namespace {

constexpr std::size_t kDirectoryHeader = 6;
// Each entry is 16 bytes: width byte at 0, height byte at 1, 16-bit bit count at 6, 32-bit data
// size at 8 and 32-bit data offset at 12.
constexpr std::size_t kDirectoryEntry = 16;

// The caller ensures that at + 3 lies inside `d`.
std::uint32_t le32(Bytes d, std::size_t at) {
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}

// The data of the largest entry (by area, then bit count; the first on a tie).
Result<Bytes> largest_entry(Bytes bytes) {
    if (bytes.size() < kDirectoryHeader || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0)
        return fail("ICO: not an icon file");
    // The count is at most 65535, so count * 16 cannot overflow, and the check below makes every
    // entry's fields readable.
    const std::size_t count = bytes[4] | (bytes[5] << 8);
    if (count == 0) return fail("ICO: the icon has no images");
    if (bytes.size() < kDirectoryHeader + count * kDirectoryEntry) return fail("ICO: the directory is truncated");

    std::size_t best = 0;
    std::uint64_t best_area = 0;
    unsigned best_bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + kDirectoryHeader + i * kDirectoryEntry;
        // A side byte of 0 means 256: an entry of 0x0 at 8 bits (area 65536) beats one of 32x32 at
        // 32 bits (area 1024).
        const std::uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const unsigned bits = e[6] | (e[7] << 8);
        // i == 0 seeds the choice, and the strict comparisons keep the first of equal entries.
        if (i == 0 || w * h > best_area || (w * h == best_area && bits > best_bits)) {
            best = i;
            best_area = w * h;
            best_bits = bits;
        }
    }
    const std::size_t at = kDirectoryHeader + best * kDirectoryEntry;
    const std::uint64_t size = le32(bytes, at + 8), offset = le32(bytes, at + 12);
    // Offset is checked first so that bytes.size() - offset cannot wrap.
    if (offset > bytes.size() || size > bytes.size() - offset) return fail("ICO: the image data is truncated");
    return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

// An entry shorter than 8 bytes offers only what it has to the signature check.
bool holds_png(Bytes entry) { return format_from_signature(entry.first(std::min<std::size_t>(entry.size(), 8))) == ImageFormat::Png; }

}  // namespace

Result<DecodedImage> decode_ico(Bytes bytes) {
    auto entry = largest_entry(bytes);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (holds_png(*entry)) return decode_png(*entry);
    // Any entry that is not PNG is taken as a BMP bitmap.
    auto header = bmp::parse_dib(*entry, 0, true, 0);
    if (!header) return std::unexpected(std::move(header.error()));
    return bmp::decode_pixels(*entry, *header, true);
}

std::optional<Dimensions> ico_dimensions(Bytes bytes) {
    auto entry = largest_entry(bytes);
    if (!entry) return std::nullopt;
    if (holds_png(*entry)) return png_dimensions(*entry);
    auto header = bmp::parse_dib(*entry, 0, true, 0);
    if (!header) return std::nullopt;
    return Dimensions{header->width, header->height};
}

}  // namespace quorvex::converter::codecs
