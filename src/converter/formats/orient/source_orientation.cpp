// Finding the orientation of a source file without reading its pixels: the
// containers are walked by reading from header to header, and only the few
// bytes of the first EXIF directory are read. The file is opened as the
// decoder opens it: never waiting on a named pipe, regular files only.

#include "converter/formats/orient/source_orientation.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "common/text.hpp"
#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/file_ranges.hpp"
#include "converter/formats/format_table.hpp"
#include "converter/formats/orient/avif_orientation.hpp"
#include "converter/metadata/exif_containers.hpp"
#include "converter/metadata/exif_orientation.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

// A raw-profile zTXt chunk holds EXIF as hex text, compressed; anything
// larger than this is no EXIF block worth reading.
constexpr std::uint32_t kMostProfileChunk = 16u << 20;

// Random access to a region [base, base + length) of the file.
class Region {
public:
    Region(decode_io::FileRanges& file, std::uint64_t base, std::uint64_t length)
        : file_(file), base_(base), length_(length) {}

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const {
        if (offset > length_ || out.size() > length_ - offset) return false;
        const auto got = file_.read_at(base_ + offset, out);
        return got && *got == out.size();
    }
    std::uint64_t length() const { return length_; }
    Region sub(std::uint64_t offset, std::uint64_t length) const {
        const std::uint64_t start = std::min(offset, length_);
        return Region(file_, base_ + start, std::min(length, length_ - start));
    }

private:
    decode_io::FileRanges& file_;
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

Orientation orientation_of(const std::optional<exif::OrientationEntry>& entry) {
    return entry ? orientation_from_tag(entry->value) : Orientation::Upright;
}

// TIFF-structured data: a TIFF file, or the EXIF block inside a container.
Orientation orientation_in_tiff(const Region& tiff) {
    return orientation_of(exif::find_orientation_entry(
        [&tiff](std::uint64_t offset, std::span<std::uint8_t> out) { return tiff.read(offset, out); }));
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

// The EXIF of a raw-profile zTXt chunk, as our own PNG output carries it.
std::optional<Orientation> orientation_in_profile(const Region& data) {
    if (data.length() > kMostProfileChunk) return std::nullopt;
    decode_io::ByteBuffer bytes;
    bytes.resize(static_cast<std::size_t>(data.length()));
    if (!data.read(0, bytes)) return std::nullopt;
    const auto exif = exif::find_in_png_chunk("zTXt", bytes);
    if (!exif || !*exif) return std::nullopt;
    return orientation_of(exif::find_orientation_entry(**exif));
}

// Chunks after the signature up to the image data, where viewers take eXIf
// and where writers put the raw EXIF profile; the first of them counts.
Orientation png_orientation(const Region& file) {
    std::uint64_t at = 8;
    std::array<std::uint8_t, 8> header{};
    while (file.read(at, header)) {
        const std::uint32_t length = be32(&header[0]);
        const std::string_view type(reinterpret_cast<const char*>(&header[4]), 4);
        if (type == "eXIf") return orientation_in_exif(file.sub(at + 8, length));
        if (type == "zTXt") {
            if (const auto found = orientation_in_profile(file.sub(at + 8, length))) return *found;
        }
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

// The format chosen by content first, as the decoder chooses it.
Orientation orientation_in_file(decode_io::FileRanges& ranges, const InputExtension* extension) {
    const Region file(ranges, 0, ranges.length());

    std::array<std::uint8_t, codecs::kSignatureLength> head{};
    const std::size_t head_length = std::min<std::uint64_t>(head.size(), file.length());
    if (!file.read(0, std::span(head).first(head_length))) return Orientation::Upright;
    auto format = codecs::format_from_signature(std::span(head).first(head_length));
    if (!format && extension != nullptr) format = extension->format;
    if (!format) return Orientation::Upright;

    switch (*format) {
        case codecs::ImageFormat::Jpeg: return jpeg_orientation(file);
        case codecs::ImageFormat::Png: return png_orientation(file);
        case codecs::ImageFormat::WebP: return webp_orientation(file);
        case codecs::ImageFormat::Tiff: return orientation_in_tiff(file);
        case codecs::ImageFormat::Avif: return avif_orientation(ranges);
        default: return Orientation::Upright;
    }
}

}  // namespace

Orientation read_source_orientation(const fs::path& path) {
    const InputExtension* extension = find_input_extension(lower_extension(path));
    // HEIF/HEIC (the table's entries without a generic format): libheif turns them.
    if (extension != nullptr && !extension->format) return Orientation::Upright;
    auto opened = decode_io::FileRanges::open(path);
    if (!opened) return Orientation::Upright;
    return orientation_in_file(*opened, extension);
}

Orientation read_source_orientation(const FileHandle& file, const fs::path& name) {
    const InputExtension* extension = find_input_extension(lower_extension(name));
    if (extension != nullptr && !extension->format) return Orientation::Upright;
    auto opened = decode_io::FileRanges::open(file);
    if (!opened) return Orientation::Upright;
    return orientation_in_file(*opened, extension);
}

}  // namespace quorvex::converter
