#pragma once
// Puts an ICC profile into an existing JPEG, PNG or WebP file without
// touching its picture, so a tagged file and its untagged twin differ only
// by the profile.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quorvex::test {

using ByteVector = std::vector<std::uint8_t>;

inline void append_be32(ByteVector& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void append_le32(ByteVector& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void append_text(ByteVector& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// One APP2 ICC_PROFILE segment right after SOI (profiles up to 64 KB).
inline ByteVector jpeg_with_icc(const ByteVector& jpeg, const ByteVector& icc) {
    ByteVector out(jpeg.begin(), jpeg.begin() + 2);
    const std::size_t length = 2 + 12 + 2 + icc.size();
    out.insert(out.end(), {0xFF, 0xE2, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    append_text(out, "ICC_PROFILE");
    out.insert(out.end(), {0, 1, 1});
    out.insert(out.end(), icc.begin(), icc.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// An iCCP chunk right after IHDR.
inline ByteVector png_with_icc(const ByteVector& png, const ByteVector& icc) {
    uLongf packed_size = compressBound(static_cast<uLong>(icc.size()));
    ByteVector packed(packed_size);
    compress(packed.data(), &packed_size, icc.data(), static_cast<uLong>(icc.size()));
    packed.resize(packed_size);
    ByteVector chunk;
    append_text(chunk, "iCCP");
    append_text(chunk, "icc");
    chunk.insert(chunk.end(), {0, 0});  // name's end, deflate
    chunk.insert(chunk.end(), packed.begin(), packed.end());

    const std::size_t after_ihdr = 8 + 4 + 4 + 13 + 4;
    ByteVector out(png.begin(), png.begin() + after_ihdr);
    append_be32(out, static_cast<std::uint32_t>(chunk.size() - 4));
    out.insert(out.end(), chunk.begin(), chunk.end());
    append_be32(out, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    out.insert(out.end(), png.begin() + after_ihdr, png.end());
    return out;
}

// A simple (VP8 or VP8L) WebP of `width` x `height` made extended: VP8X
// with the ICC flag, ICCP, then the picture's chunk.
inline ByteVector webp_with_icc(const ByteVector& webp, const ByteVector& icc, std::uint32_t width,
                                std::uint32_t height) {
    ByteVector body;
    append_text(body, "WEBP");
    append_text(body, "VP8X");
    append_le32(body, 10);
    body.insert(body.end(), {0x20, 0, 0, 0});
    for (const std::uint32_t v : {width - 1, height - 1})
        body.insert(body.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16)});
    append_text(body, "ICCP");
    append_le32(body, static_cast<std::uint32_t>(icc.size()));
    body.insert(body.end(), icc.begin(), icc.end());
    if (icc.size() % 2 != 0) body.push_back(0);
    body.insert(body.end(), webp.begin() + 12, webp.end());
    ByteVector out;
    append_text(out, "RIFF");
    append_le32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace quorvex::test
