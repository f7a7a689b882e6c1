// Finding the orientation of a source file without reading its pixels: the
// containers are walked by seeking from header to header, and only the few
// bytes of the first EXIF directory are read.

#include "converter/formats/orient/source_orientation.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/text.hpp"
#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/format_table.hpp"
#include "converter/formats/orient/avif_orientation.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t ORIENTATION_TAG = 0x0112;
constexpr std::uint16_t TYPE_SHORT = 3;
constexpr std::uint16_t TYPE_LONG = 4;

// Random access to a region [base, base + length) of a file.
class Region {
public:
    Region(std::ifstream& in, std::uint64_t base, std::uint64_t length) : in_(in), base_(base), length_(length) {}

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const {
        if (offset > length_ || out.size() > length_ - offset) return false;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(base_ + offset));
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return static_cast<std::size_t>(in_.gcount()) == out.size();
    }
    std::uint64_t length() const { return length_; }
    Region sub(std::uint64_t offset, std::uint64_t length) const {
        const std::uint64_t start = std::min(offset, length_);
        return Region(in_, base_ + start, std::min(length, length_ - start));
    }

private:
    std::ifstream& in_;
    std::uint64_t base_;
    std::uint64_t length_;
};

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// Multi-byte values of TIFF-structured data in the byte order it declares.
struct ByteOrder {
    bool big_endian = false;
    std::uint64_t value(const std::uint8_t* p, unsigned bytes) const {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v |= std::uint64_t{p[big_endian ? bytes - 1 - i : i]} << (8 * i);
        return v;
    }
};

// Tag 0x0112 of the first directory of TIFF-structured data (classic or
// BigTIFF), where EXIF keeps it too.
Orientation orientation_in_tiff(const Region& tiff) {
    std::array<std::uint8_t, 16> header{};
    if (!tiff.read(0, std::span(header).first(8))) return Orientation::Upright;
    ByteOrder order;
    if (header[0] == 'M' && header[1] == 'M') order.big_endian = true;
    else if (header[0] != 'I' || header[1] != 'I') return Orientation::Upright;
    const auto version = order.value(&header[2], 2);
    const bool big = version == 43;
    if (version != 42 && !big) return Orientation::Upright;
    if (big && !tiff.read(0, header)) return Orientation::Upright;
    const std::uint64_t directory = big ? order.value(&header[8], 8) : order.value(&header[4], 4);

    const unsigned count_bytes = big ? 8 : 2;
    const unsigned entry_bytes = big ? 20 : 12;
    const unsigned value_at = big ? 12 : 8;
    std::array<std::uint8_t, 8> count_field{};
    if (!tiff.read(directory, std::span(count_field).first(count_bytes))) return Orientation::Upright;
    const std::uint64_t count = order.value(count_field.data(), count_bytes);
    std::array<std::uint8_t, 20> entry{};
    std::uint64_t previous_tag = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = directory + count_bytes + i * entry_bytes;
        if (!tiff.read(at, std::span(entry).first(entry_bytes))) break;
        const auto tag = order.value(&entry[0], 2);
        // Entries are sorted by tag: past 0x0112 it is not there, and a
        // directory out of order is damaged (this also bounds the walk).
        if (tag > ORIENTATION_TAG || (i > 0 && tag <= previous_tag)) break;
        previous_tag = tag;
        if (tag != ORIENTATION_TAG) continue;
        const auto type = order.value(&entry[2], 2);
        if (type == TYPE_SHORT) return orientation_from_tag(static_cast<unsigned>(order.value(&entry[value_at], 2)));
        if (type == TYPE_LONG) return orientation_from_tag(static_cast<unsigned>(order.value(&entry[value_at], 4)));
        break;
    }
    return Orientation::Upright;
}

// An EXIF payload: TIFF-structured data, after an "Exif\0\0" header where
// the container puts one (some PNG and WebP writers do too).
Orientation orientation_in_exif(const Region& payload) {
    std::array<std::uint8_t, 6> head{};
    if (payload.read(0, head) && std::memcmp(head.data(), "Exif\0\0", 6) == 0)
        return orientation_in_tiff(payload.sub(6, payload.length()));
    return orientation_in_tiff(payload);
}

// Marker segments up to the first scan; the first APP1 holding "Exif\0\0".
Orientation jpeg_orientation(const Region& file) {
    std::uint64_t at = 2;
    std::array<std::uint8_t, 4> marker{};
    while (file.read(at, marker)) {
        if (marker[0] != 0xFF) break;
        const std::uint8_t code = marker[1];
        if (code == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (code == 0xDA || code == 0xD9) break;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        const std::uint16_t length = be16(&marker[2]);
        if (length < 2) break;
        if (code == 0xE1 && length >= 8) {
            const Region payload = file.sub(at + 4, length - 2u);
            std::array<std::uint8_t, 6> head{};
            if (payload.read(0, head) && std::memcmp(head.data(), "Exif\0\0", 6) == 0)
                return orientation_in_tiff(payload.sub(6, payload.length()));
        }
        at += 2u + length;
    }
    return Orientation::Upright;
}

// Chunks after the signature up to the image data; viewers take eXIf only
// ahead of it.
Orientation png_orientation(const Region& file) {
    std::uint64_t at = 8;
    std::array<std::uint8_t, 8> header{};
    while (file.read(at, header)) {
        const std::uint32_t length = be32(&header[0]);
        const std::string_view type(reinterpret_cast<const char*>(&header[4]), 4);
        if (type == "eXIf") return orientation_in_exif(file.sub(at + 8, length));
        if (type == "IDAT" || type == "IEND") break;
        at += 12u + std::uint64_t{length};
    }
    return Orientation::Upright;
}

// The EXIF chunk of an extended file whose VP8X flags announce it.
constexpr std::uint8_t VP8X_EXIF_FLAG = 0x08;

Orientation webp_orientation(const Region& file) {
    std::array<std::uint8_t, 9> header{};
    if (!file.read(12, header)) return Orientation::Upright;
    if (std::memcmp(header.data(), "VP8X", 4) != 0 || (header[8] & VP8X_EXIF_FLAG) == 0) return Orientation::Upright;
    std::uint64_t at = 12;
    while (file.read(at, std::span(header).first(8))) {
        const std::uint32_t size = le32(&header[4]);
        if (std::memcmp(header.data(), "EXIF", 4) == 0) return orientation_in_exif(file.sub(at + 8, size));
        at += 8u + std::uint64_t{size} + (size & 1u);
    }
    return Orientation::Upright;
}

std::string lower_extension_of(const fs::path& path) {
    const std::string ext = path.extension().string();
    if (ext.size() < 2 || !is_valid_utf8(std::string_view(ext).substr(1))) return {};
    return ascii_lower(std::string_view(ext).substr(1));
}

}  // namespace

Orientation read_source_orientation(const fs::path& path) {
    const std::string extension = lower_extension_of(path);
    if (extension == "heic" || extension == "heif") return Orientation::Upright;

    std::ifstream in(path, std::ios::binary);
    if (!in) return Orientation::Upright;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0) return Orientation::Upright;
    const Region file(in, 0, static_cast<std::uint64_t>(end));

    std::array<std::uint8_t, codecs::kSignatureLength> head{};
    const std::size_t head_length = std::min<std::uint64_t>(head.size(), file.length());
    if (!file.read(0, std::span(head).first(head_length))) return Orientation::Upright;
    auto format = codecs::format_from_signature(std::span(head).first(head_length));
    if (!format) {
        if (const InputExtension* known = find_input_extension(extension)) format = known->format;
    }
    if (!format) return Orientation::Upright;

    switch (*format) {
        case codecs::ImageFormat::Jpeg: return jpeg_orientation(file);
        case codecs::ImageFormat::Png: return png_orientation(file);
        case codecs::ImageFormat::WebP: return webp_orientation(file);
        case codecs::ImageFormat::Tiff: return orientation_in_tiff(file);
        case codecs::ImageFormat::Avif: in.close(); return avif_orientation(path);
        default: return Orientation::Upright;
    }
}

}  // namespace quorvex::converter
