// EXIF in WebP: the "EXIF" chunk of an extended file whose VP8X flags
// announce it.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "converter/metadata/exif_containers.hpp"
#include "converter/metadata/exif_tiff_check.hpp"

namespace quorvex::converter::exif {
namespace {

constexpr std::uint8_t kVp8xExifFlag = 0x08;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

std::string_view fourcc(const std::uint8_t* p) { return {reinterpret_cast<const char*>(p), 4}; }

}  // namespace

Result<std::optional<Bytes>> find_in_webp(std::span<const std::uint8_t> file) {
    if (file.size() < 12 || fourcc(file.data()) != "RIFF" || fourcc(file.data() + 8) != "WEBP") {
        return fail("Not a WebP file");
    }
    // The RIFF size may claim more than the file holds; trust the file.
    const std::size_t end = std::min<std::size_t>(file.size(), std::size_t{le32(file.data() + 4)} + 8);
    std::size_t pos = 12;
    bool announced = false;
    bool first = true;
    while (pos < end && end - pos >= 8) {
        const std::string_view type = fourcc(file.data() + pos);
        const std::size_t size = le32(file.data() + pos + 4);
        if (size > end - pos - 8) return fail("WebP chunk runs past the end of the file");
        const auto data = file.subspan(pos + 8, size);
        if (first) {
            first = false;
            if (type != "VP8X" || data.empty() || (data[0] & kVp8xExifFlag) == 0) return std::nullopt;
            announced = true;
        } else if (announced && type == "EXIF") {
            std::span<const std::uint8_t> exif = data;
            // Some writers keep the JPEG-style header in the chunk.
            if (exif.size() >= 6 && std::equal(kExifHeader, kExifHeader + 6, exif.begin())) exif = exif.subspan(6);
            if (const auto fault = exif_block_fault(exif)) return fail("Invalid EXIF data: " + std::string(*fault));
            return Bytes(exif.begin(), exif.end());
        }
        pos += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

}  // namespace quorvex::converter::exif
