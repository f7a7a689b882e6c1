/*
 * Builds small PNG files in memory and writes byte buffers to disk for tests. make_png fills
 * unfiltered rows with bytes from a Mersenne Twister seeded by the spec and deflates them with
 * zlib. It wraps the result in chunks framed by append_chunk, whose lengths and CRC-32 go out
 * big-endian through append_u32, so one PngSpec always gives the same bytes. write_file creates
 * missing parent folders and truncates any existing file.
 */
#pragma once
// Small image files made inside the tests: PNGs of any colour type and bit
// depth (written here with zlib) and noise that does not compress to nothing.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace quorvex::test {

// Writes v most significant byte first, the order PNG uses for lengths, sizes and CRCs; 0x00000010
// appends 00 00 00 10.
inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// type must point at four characters; the length field counts only data, while the CRC covers type
// and data together, which is why they are joined in body first.
inline void append_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    append_u32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    append_u32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

struct PngSpec {
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    std::uint8_t bit_depth = 8;
    std::uint8_t colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    bool transparency_chunk = false;  // tRNS for palette images
    std::uint32_t seed = 1;           // noise seed
};

// A PNG of noise pixels in the given layout.
inline std::vector<std::uint8_t> make_png(const PngSpec& spec) {
    unsigned channels = 1;
    if (spec.colour_type == 2) channels = 3;
    if (spec.colour_type == 4) channels = 2;
    if (spec.colour_type == 6) channels = 4;
    // Bits per row rounded up to whole bytes: width 16, RGB, depth 8 gives (16*3*8+7)/8 = 48;
    // width 10, grey, depth 1 gives (10+7)/8 = 2.
    const std::size_t row_bytes = (std::size_t{spec.width} * channels * spec.bit_depth + 7) / 8;
    std::mt19937 random(spec.seed);
    std::vector<std::uint8_t> raw;
    raw.reserve((row_bytes + 1) * spec.height);
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        raw.push_back(0);  // filter: none
        for (std::size_t x = 0; x < row_bytes; ++x) {
            std::uint8_t value = static_cast<std::uint8_t>(random());
            // Masking the whole byte keeps every packed index below 4 at any bit depth; at depth 2
            // only the lowest index in each byte can be non-zero.
            if (spec.colour_type == 3) value &= 0x03;  // the 4-entry palette below
            raw.push_back(value);
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packed_size);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    append_u32(header, spec.width);
    append_u32(header, spec.height);
    header.insert(header.end(), {spec.bit_depth, spec.colour_type, 0, 0, 0});
    append_chunk(png, "IHDR", header);
    if (spec.colour_type == 3) {
        append_chunk(png, "PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
        // Per the PNG format, tRNS here gives alpha for the first two palette entries only, and
        // the others stay opaque.
        if (spec.transparency_chunk) append_chunk(png, "tRNS", {0, 128});
    }
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", {});
    return png;
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace quorvex::test
