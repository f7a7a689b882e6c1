// EXIF in PNG: a zTXt chunk "Raw profile type exif" holding the raw-profile
// text form (eXIf chunks are not carried over).

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "converter/metadata/exif_containers.hpp"
#include "converter/metadata/exif_tiff_check.hpp"

namespace quorvex::converter::exif {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A raw profile is hex text: twice the EXIF size and a little more. Anything
// past this is not an EXIF block worth inflating.
constexpr std::size_t kMaxProfileText = 64u << 20;

// start..end covers the length, type, data and CRC, so copying that range reproduces the chunk
// exactly; data excludes the CRC.
struct Chunk {
    std::size_t start = 0;  // at the length field
    std::size_t end = 0;    // one past the CRC
    std::string_view type;
    std::span<const std::uint8_t> data;
};

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void put_be32(Bytes& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// Calls `visit` for every chunk up to and including IEND.
template <class Visit>
Status walk_chunks(std::span<const std::uint8_t> file, Visit&& visit) {
    if (file.size() < 8 || !std::equal(kPngSignature, kPngSignature + 8, file.begin())) return fail("Not a PNG file");
    std::size_t pos = 8;
    while (pos < file.size()) {
        // Each chunk needs 12 bytes besides its data (4 length, 4 type, 4 CRC); a 13-byte data
        // length spans pos to pos+25.
        if (file.size() - pos < 12) return fail("PNG file ends inside a chunk header");
        const std::size_t length = be32(file.data() + pos);
        // Compared with what remains after the 12 fixed bytes, so no sum is formed that could
        // wrap.
        if (length > file.size() - pos - 12) return fail("PNG chunk runs past the end of the file");
        const Chunk chunk{pos, pos + 12 + length,
                          std::string_view(reinterpret_cast<const char*>(file.data() + pos + 4), 4),
                          file.subspan(pos + 8, length)};
        // A visitor returning false ends the walk as a success; a file without IEND also succeeds
        // at its last byte, and anything after IEND is never visited.
        if (!visit(chunk)) return {};
        if (chunk.type == "IEND") return {};
        pos = chunk.end;
    }
    return {};
}

// The keyword of a zTXt chunk and its compressed text, if it is one.
bool is_exif_profile(const Chunk& chunk, std::span<const std::uint8_t>* compressed = nullptr) {
    if (chunk.type != "zTXt") return false;
    const std::string_view keyword = kRawProfileKeyword;
    const auto& d = chunk.data;
    // The keyword, its zero terminator and at least the compression-method byte must fit.
    if (d.size() < keyword.size() + 2) return false;
    if (!std::equal(keyword.begin(), keyword.end(), d.begin()) || d[keyword.size()] != 0) return false;
    // The compressed span still begins with the method byte, which find_in_png_chunk checks and
    // skips.
    if (compressed != nullptr) *compressed = d.subspan(keyword.size() + 1);
    return true;
}

Result<std::string> inflate_text(std::span<const std::uint8_t> compressed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail("Cannot start zlib");
    z.next_in = const_cast<Bytef*>(compressed.data());
    // avail_in holds at most 0xFFFFFFFF, so longer input is capped there.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(compressed.size(), 0xFFFFFFFFu));
    std::string text;
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        text.append(buffer, sizeof buffer - z.avail_out);
        // Text beyond kMaxProfileText ends the loop as an error, so a small compressed chunk
        // cannot inflate without bound.
        if (text.size() > kMaxProfileText) rc = Z_MEM_ERROR;
        // Z_BUF_ERROR with no input left means the stream was cut short; the loop stops and the
        // missing Z_STREAM_END turns that into a failure.
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return fail("Damaged zTXt chunk");
    return text;
}

Result<Bytes> deflate_text(const std::string& text) {
    // compressBound sizes a buffer that compress2 fits into; size is then shrunk to the bytes
    // actually written.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        return fail("Cannot compress the EXIF profile");
    }
    out.resize(size);
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}  // namespace

std::string raw_profile_text(std::span<const std::uint8_t> exif) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // For 13 EXIF bytes the payload is 20, printed right-aligned in 8 columns as six spaces then
    // 20.
    const std::size_t payload = exif.size() + 7;  // header, data, one zero byte
    char length[32];
    std::snprintf(length, sizeof length, "%8zu\n", payload);
    std::string text = "\nexif\n";
    text += length;
    text.reserve(text.size() + payload * 2 + 1);
    const auto put = [&](std::uint8_t b) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    };
    // The hex includes the Exif header and the final zero, so the length and the digits describe
    // the same bytes.
    for (const auto b : kExifHeader) put(b);
    for (const auto b : exif) put(b);
    put(0);
    text += '\n';
    return text;
}

Result<Bytes> parse_raw_profile_text(std::string_view text) {
    // Leading whitespace is skipped, then the whole name line up to its newline, whatever it says.
    std::size_t pos = 0;
    while (pos < text.size() && is_space(text[pos])) ++pos;
    const std::size_t name_end = text.find('\n', pos);
    if (name_end == std::string_view::npos) return fail("Damaged EXIF raw profile");
    pos = name_end + 1;
    while (pos < text.size() && is_space(text[pos])) ++pos;
    std::size_t length = 0;
    bool any_digit = false;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        length = length * 10 + static_cast<std::size_t>(text[pos] - '0');
        any_digit = true;
        // Each byte needs two hex digits, so a length above the text's size can never be met;
        // stopping here also keeps the decimal from overflowing.
        if (length > text.size()) return fail("EXIF raw profile longer than its text");
    }
    if (!any_digit) return fail("Damaged EXIF raw profile");
    Bytes payload;
    payload.reserve(length);
    // Whitespace may fall between pairs but not inside one; the loop stops once length bytes are
    // read and ignores what follows.
    while (payload.size() < length && pos < text.size()) {
        if (is_space(text[pos])) {
            ++pos;
            continue;
        }
        const int hi = hex_value(text[pos]);
        const int lo = pos + 1 < text.size() ? hex_value(text[pos + 1]) : -1;
        if (hi < 0 || lo < 0) return fail("Damaged EXIF raw profile");
        payload.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        pos += 2;
    }
    if (payload.size() != length) return fail("EXIF raw profile shorter than its length");
    std::span<const std::uint8_t> data(payload);
    // A payload beginning with the Exif header loses it; without the header, the payload is taken
    // as the TIFF data itself.
    if (data.size() >= 6 && std::equal(kExifHeader, kExifHeader + 6, data.begin())) {
        data = data.subspan(6);
        // Our own form ends with one zero byte after the data.
        if (!data.empty() && data.back() == 0) data = data.first(data.size() - 1);
    }
    // The remaining bytes must pass exif_block_fault, whose text becomes part of the error.
    if (const auto fault = exif_block_fault(data)) return fail("Invalid EXIF data: " + std::string(*fault));
    return Bytes(data.begin(), data.end());
}

Result<std::optional<Bytes>> find_in_png_chunk(std::string_view type, std::span<const std::uint8_t> data) {
    std::span<const std::uint8_t> compressed;
    // Any chunk other than a zTXt with the raw-profile keyword yields nothing rather than an
    // error.
    if (!is_exif_profile(Chunk{0, 0, type, data}, &compressed)) return std::nullopt;
    // Only method byte 0, zlib deflate, is accepted.
    if (compressed.empty() || compressed[0] != 0) return fail("Unknown zTXt compression method");
    auto text = inflate_text(compressed.subspan(1));
    if (!text) return std::unexpected(text.error());
    auto exif = parse_raw_profile_text(*text);
    if (!exif) return std::unexpected(exif.error());
    return std::move(*exif);
}

Result<std::optional<Bytes>> find_in_png(std::span<const std::uint8_t> file) {
    // Holds the outcome of the first raw-profile chunk, success or error; empty means none was
    // seen.
    std::optional<Result<Bytes>> found;
    const auto walked = walk_chunks(file, [&](const Chunk& chunk) {
        auto exif = find_in_png_chunk(chunk.type, chunk.data);
        if (exif && !*exif) return true;  // not the EXIF profile
        if (exif) found = std::move(**exif);
        else found = std::unexpected(std::move(exif.error()));
        // Returning false stops at the first raw-profile chunk, so later ones are never read, even
        // when this one failed.
        return false;
    });
    if (!walked) return std::unexpected(walked.error());
    if (!found) return std::nullopt;
    if (!*found) return std::unexpected(std::move(found->error()));
    return std::move(**found);
}

Result<Bytes> put_in_png(std::span<const std::uint8_t> file, std::span<const std::uint8_t> exif) {
    const std::string_view keyword = kRawProfileKeyword;
    auto compressed = deflate_text(raw_profile_text(exif));
    if (!compressed) return std::unexpected(compressed.error());
    Bytes chunk_data(keyword.begin(), keyword.end());
    chunk_data.push_back(0);  // keyword terminator
    chunk_data.push_back(0);  // compression method: zlib
    chunk_data.insert(chunk_data.end(), compressed->begin(), compressed->end());
    // PNG limits a chunk length to 2^31-1, the largest this check allows.
    if (chunk_data.size() > 0x7FFFFFFFu) return fail("EXIF block too large for a PNG chunk");

    Bytes out(kPngSignature, kPngSignature + 8);
    out.reserve(file.size() + chunk_data.size() + 12);
    bool first = true;
    bool saw_ihdr = false;
    const auto walked = walk_chunks(file, [&](const Chunk& chunk) {
        if (first) {
            first = false;
            // A file whose first chunk is not IHDR stops the walk at once; saw_ihdr stays false
            // and the call fails below.
            if (chunk.type != "IHDR") return false;
            saw_ihdr = true;
            out.insert(out.end(), file.begin() + chunk.start, file.begin() + chunk.end);
            put_be32(out, static_cast<std::uint32_t>(chunk_data.size()));
            // The CRC covers the type and the data but not the length field, so it starts at the
            // type bytes.
            const std::size_t crc_from = out.size();
            out.insert(out.end(), {'z', 'T', 'X', 't'});
            out.insert(out.end(), chunk_data.begin(), chunk_data.end());
            put_be32(out, static_cast<std::uint32_t>(
                              crc32(0, out.data() + crc_from, static_cast<uInt>(out.size() - crc_from))));
            return true;
        }
        // Later chunks are copied as stored except each existing raw-profile zTXt, so the output
        // holds exactly one; IEND is the last chunk copied.
        if (!is_exif_profile(chunk)) out.insert(out.end(), file.begin() + chunk.start, file.begin() + chunk.end);
        return true;
    });
    if (!walked) return std::unexpected(walked.error());
    if (!saw_ihdr) return fail("PNG file does not start with IHDR");
    return out;
}

}  // namespace quorvex::converter::exif
