#pragma once
// Parsing of BMP headers (file and DIB), shared by the BMP and ICO decoders.

#include <array>
#include <cstdint>
#include <vector>

#include "converter/formats/decode/codecs.hpp"

namespace quorvex::converter::codecs::bmp {

enum Compression : std::uint32_t { RGB = 0, RLE8 = 1, RLE4 = 2, BITFIELDS = 3, JPEG = 4, PNG = 5, ALPHABITFIELDS = 6 };

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;   // rows of the colour bitmap (half the DIB height in an icon)
    bool top_down = false;
    std::uint16_t bits = 0;
    std::uint32_t compression = RGB;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha (bit fields only)
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
    std::size_t pixel_offset = 0;  // of the colour bitmap, from the start of the data
};

// Parses the DIB header at `dib_offset` of `data`. In an icon the DIB height
// counts the colour bitmap and the AND mask, and the pixels follow the palette;
// in a file they start at `file_pixel_offset`.
Result<Header> parse_dib(Bytes data, std::size_t dib_offset, bool in_icon, std::size_t file_pixel_offset);

// Decodes the colour bitmap; in an icon the AND mask that follows gives the
// alpha channel (output Rgba8), otherwise Rgb8 or, with an alpha bit field, Rgba8.
Result<DecodedImage> decode_pixels(Bytes data, const Header& header, bool in_icon);

}  // namespace quorvex::converter::codecs::bmp
