// BMP: our own parser for 1/4/8-bit palette (plain or RLE), 16/32-bit bit
// fields and 24/32-bit RGB, bottom-up or top-down. Every offset and length is
// checked against the data before it is used.

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "converter/formats/decode/bmp_format.hpp"

namespace quorvex::converter::codecs::bmp {
namespace {

// Little-endian readers; the caller must already have checked that at + 1 (or at + 3) lies within
// d.
std::uint16_t le16(Bytes d, std::size_t at) { return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8)); }
std::uint32_t le32(Bytes d, std::size_t at) {
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}

// Extracts one channel described by a bit mask and scales it to 8 bits.
struct MaskChannel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    unsigned bits = 0;

    // shift is the mask's lowest set bit and bits the length of the run of ones starting there;
    // for example 0x03E0 gives shift 5 and bits 5. Set bits above that run are dropped by the
    // final & in operator().
    explicit MaskChannel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = static_cast<unsigned>(std::countr_zero(m));
        bits = static_cast<unsigned>(std::countr_one(m >> shift));
    }
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (bits == 0) return 0;
        // A 32-bit mask would make 1u << 32 undefined, so 0 - 1u serves as the all-ones value.
        const std::uint32_t v = (pixel & mask) >> shift & ((bits >= 32 ? 0 : (1u << bits)) - 1u);
        // Wide channels keep their top 8 bits: a 10-bit value is shifted right by 2.
        if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
        // Narrow channels scale v / (2^bits - 1) to 255 with rounding: with 5 bits, v = 16 gives
        // (4080 + 15) / 31 = 132, and v = 31 gives 255.
        return static_cast<std::uint8_t>((v * 255u + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
    }
};

// Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 words,
// so 12 bytes.
std::size_t row_stride(std::uint32_t width, unsigned bits) { return ((std::size_t{width} * bits + 31) / 32) * 4; }

// An index past the end of the palette (the palette may have been cut short by the data) gives
// black; alpha is always opaque.
void put_palette(std::uint8_t* px, const Header& h, unsigned index, unsigned channels) {
    if (index < h.palette.size()) {
        px[0] = h.palette[index][0], px[1] = h.palette[index][1], px[2] = h.palette[index][2];
    } else {
        px[0] = px[1] = px[2] = 0;
    }
    if (channels == 4) px[3] = 255;
}

// Runs, line ends and deltas may leave pixels unwritten, so the image starts black (and opaque
// when it has alpha). row counts from the bottom and is flipped when written.
Status decode_rle(Bytes data, const Header& h, DecodedImage& image, unsigned channels) {
    if (h.top_down) return fail("BMP: run-length data must be stored bottom-up");
    std::uint8_t* base = image.u8().data();
    std::memset(base, 0, image.u8().size());
    if (channels == 4)
        for (std::size_t i = 0; i < image.pixel_count(); ++i) base[i * 4 + 3] = 255;
    const bool four = h.compression == RLE4;
    std::size_t pos = h.pixel_offset;
    std::uint32_t x = 0, row = 0;  // row counts from the bottom
    // Writes only inside the image but always advances x, so a run longer than its row is cut off
    // rather than wrapped onto the next.
    auto put = [&](unsigned index) {
        if (x < h.width && row < h.height)
            put_palette(base + (std::size_t{h.height - 1 - row} * h.width + x) * channels, h, index, channels);
        ++x;
    };
    for (;;) {
        if (pos + 2 > data.size()) return fail("BMP: run-length data is truncated");
        const unsigned count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // In RLE4 a run alternates the two nibbles of value, high first: count 3 with 0x12
            // gives 1, 2, 1.
            for (unsigned i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            return {};
        } else if (value == 2) {  // delta
            if (pos + 2 > data.size()) return fail("BMP: run-length data is truncated");
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
        } else {  // absolute run of `value` pixels, padded to 16 bits
            // Absolute pixels are packed two per byte in RLE4, so 5 pixels take 3 bytes; the skip
            // below rounds 3 up to 4 to keep the 16-bit alignment.
            const std::size_t length = four ? (value + 1) / 2 : value;
            if (pos + length > data.size()) return fail("BMP: run-length data is truncated");
            for (unsigned i = 0; i < value; ++i) {
                const std::uint8_t b = data[pos + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            pos += length + (length & 1);
        }
        // A line end or delta that moves past the top row ends the bitmap.
        if (row >= h.height) return {};
    }
}

}  // namespace

Result<Header> parse_dib(Bytes data, std::size_t dib_offset, bool in_icon, std::size_t file_pixel_offset) {
    // Needs the 4-byte header size field before it can be read.
    if (data.size() < dib_offset + 4) return fail("BMP: the header is truncated");
    const std::uint32_t dib_size = le32(data, dib_offset);
    // 12 is the core header; every other accepted size is 40 or more, and those share the 40-byte
    // layout read below.
    if (dib_size != 12 && dib_size < 40) return fail(fmt::format("BMP: unknown header size {}", dib_size));
    // The whole header must lie in the data; every fixed-offset read below falls inside it. The
    // subtraction cannot wrap because of the check above.
    if (dib_size > data.size() - dib_offset) return fail("BMP: the header is truncated");

    Header h;
    std::int64_t width = 0, height = 0;
    std::uint16_t planes = 1;
    std::uint32_t colours_used = 0;
    if (dib_size == 12) {
        // The core header stores unsigned 16-bit dimensions, so only the 40+ header can give a
        // negative, top-down height.
        width = le16(data, dib_offset + 4);
        height = le16(data, dib_offset + 6);
        planes = le16(data, dib_offset + 8);
        h.bits = le16(data, dib_offset + 10);
    } else {
        width = static_cast<std::int32_t>(le32(data, dib_offset + 4));
        height = static_cast<std::int32_t>(le32(data, dib_offset + 8));
        planes = le16(data, dib_offset + 12);
        h.bits = le16(data, dib_offset + 14);
        h.compression = le32(data, dib_offset + 16);
        colours_used = le32(data, dib_offset + 32);
    }
    (void)planes;  // often wrong in the wild; ignored like other readers do
    if (height < 0) {
        h.top_down = true;
        height = -height;
    }
    // An icon's DIB height counts both bitmaps: 32x64 yields 32 colour rows. A height of 1 becomes
    // 0 and fails below.
    if (in_icon) height /= 2;
    if (width <= 0 || height <= 0) return fail(fmt::format("BMP: invalid dimensions {}x{}", width, height));
    h.width = static_cast<std::uint32_t>(width);
    h.height = static_cast<std::uint32_t>(height);

    switch (h.bits) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return fail(fmt::format("BMP: unsupported bit depth {}", h.bits));
    }
    switch (h.compression) {
        case RGB: break;
        case RLE8:
            if (h.bits != 8) return fail("BMP: RLE8 needs 8 bits per pixel");
            break;
        case RLE4:
            if (h.bits != 4) return fail("BMP: RLE4 needs 4 bits per pixel");
            break;
        case BITFIELDS:
        case ALPHABITFIELDS:
            if (h.bits != 16 && h.bits != 32) return fail("BMP: bit fields need 16 or 32 bits per pixel");
            break;
        case JPEG: return fail("BMP: embedded JPEG data is not supported");
        case PNG: return fail("BMP: embedded PNG data is not supported");
        default: return fail(fmt::format("BMP: unsupported compression {}", h.compression));
    }

    // Bit masks sit inside a V2+ header, or right after a 40-byte one.
    std::size_t after_header = dib_offset + dib_size;
    if (h.compression == BITFIELDS || h.compression == ALPHABITFIELDS) {
        const std::size_t mask_count = h.compression == ALPHABITFIELDS ? 4 : 3;
        std::size_t mask_at = dib_offset + 40;
        // A 40-byte header has its masks right after it, which pushes the palette and pixels
        // further on; larger headers hold them at the same offset 40.
        if (dib_size == 40) after_header += mask_count * 4;
        if (data.size() < mask_at + mask_count * 4) return fail("BMP: the bit masks are truncated");
        for (std::size_t i = 0; i < mask_count; ++i) h.masks[i] = le32(data, mask_at + i * 4);
        // Headers of 56 bytes or more carry an alpha mask at offset 52 even when the compression
        // names only three masks.
        if (mask_count == 3 && dib_size >= 56) h.masks[3] = le32(data, mask_at + 12);
    } else if (h.bits == 16) {
        // Default 16-bit layout: 5 bits each of red, green and blue, no alpha.
        h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (h.bits == 32) {
        // Default 32-bit layout: blue, green, red bytes in a little-endian word; the fourth byte
        // is alpha only in icons.
        h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, in_icon ? 0xFF000000u : 0u};
    }

    // Core palette entries are 3 bytes and others 4, stored blue, green, red. The count comes from
    // the header or 2^bits, capped at 256 and at what the data holds: an 8-bit file with no count
    // takes 256 entries, or 1024 bytes.
    if (h.bits <= 8) {
        const std::size_t entry = dib_size == 12 ? 3 : 4;
        std::size_t count = colours_used ? colours_used : (std::size_t{1} << h.bits);
        if (count > 256) count = 256;
        const std::size_t available = after_header < data.size() ? (data.size() - after_header) / entry : 0;
        if (count > available) count = available;
        h.palette.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = data.data() + after_header + i * entry;
            h.palette[i] = {p[2], p[1], p[0]};
        }
        after_header += count * entry;
    }
    // In an icon the pixels follow the palette directly; a file names their offset in its own
    // header.
    h.pixel_offset = in_icon ? after_header : file_pixel_offset;
    return h;
}

Result<DecodedImage> decode_pixels(Bytes data, const Header& h, bool in_icon) {
    // Icons always get alpha, since the AND mask sets it.
    const bool alpha = in_icon || h.masks[3] != 0;
    const PixelLayout layout = alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
    const unsigned channels = alpha ? 4 : 3;
    const bool rle = h.compression == RLE8 || h.compression == RLE4;
    const std::size_t stride = row_stride(h.width, h.bits);
    // The size limit, then the rows against the data, before any allocation.
    if (auto ok = check_allocation(h.width, h.height, layout); !ok) return std::unexpected(std::move(ok.error()));
    // RLE data is bounds-checked as it is decoded. Raw rows are checked by division, so height *
    // stride is never computed and cannot overflow.
    if (!rle && (h.pixel_offset > data.size() || (data.size() - h.pixel_offset) / stride < h.height))
        return fail("BMP: the pixel data is truncated");
    auto image = allocate_image(layout, h.width, h.height);
    if (!image) return image;

    if (rle) {
        if (auto ok = decode_rle(data, h, *image, channels); !ok) return std::unexpected(std::move(ok.error()));
    } else {
        const MaskChannel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
        std::uint8_t* base = image->u8().data();
        for (std::uint32_t row = 0; row < h.height; ++row) {
            const std::uint8_t* in = data.data() + h.pixel_offset + std::size_t{row} * stride;
            // Bottom-up data stores the last image row first.
            const std::uint32_t y = h.top_down ? row : h.height - 1 - row;
            std::uint8_t* out = base + std::size_t{y} * h.width * channels;
            for (std::uint32_t x = 0; x < h.width; ++x, out += channels) {
                switch (h.bits) {
                    // 1-bit pixels take the most significant bit first; at 4 bits the high nibble
                    // is the left pixel.
                    case 1: put_palette(out, h, (in[x / 8] >> (7 - x % 8)) & 1, channels); break;
                    case 4: put_palette(out, h, (in[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F, channels); break;
                    case 8: put_palette(out, h, in[x], channels); break;
                    case 24:
                        // 24-bit pixels are stored blue, green, red.
                        out[0] = in[x * 3 + 2], out[1] = in[x * 3 + 1], out[2] = in[x * 3];
                        if (channels == 4) out[3] = 255;
                        break;
                    default: {
                        // 16- and 32-bit pixels are read as little-endian words and split through
                        // the masks.
                        const std::uint8_t* p = in + std::size_t{x} * (h.bits / 8);
                        const std::uint32_t px = h.bits == 16 ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8)
                                                              : std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                                                                    (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
                        out[0] = r(px), out[1] = g(px), out[2] = b(px);
                        // With no alpha mask, alpha is opaque.
                        if (channels == 4) out[3] = a.bits ? a(px) : 255;
                        break;
                    }
                }
            }
        }
    }

    if (!in_icon) return image;
    // Icons: a 32-bit bitmap carries its own alpha unless it is all zero;
    // otherwise the 1-bit AND mask after the colour bitmap marks transparency.
    std::uint8_t* px = image->u8().data();
    const std::size_t count = image->pixel_count();
    // A 32-bit icon whose alpha is all zero is treated as having none: it is made opaque and the
    // AND mask then applies.
    if (h.bits == 32) {
        bool any_alpha = false;
        for (std::size_t i = 0; i < count && !any_alpha; ++i) any_alpha = px[i * 4 + 3] != 0;
        if (any_alpha) return image;
        for (std::size_t i = 0; i < count; ++i) px[i * 4 + 3] = 255;
    }
    const std::size_t mask_stride = row_stride(h.width, 1);
    // The AND mask follows the colour rows, one bit per pixel in 4-byte-aligned rows: width 16
    // gives a 4-byte stride.
    const std::size_t mask_at = h.pixel_offset + row_stride(h.width, h.bits) * h.height;
    if (mask_at > data.size() || (data.size() - mask_at) / mask_stride < h.height) {
        // A 32-bit icon is accepted even when its mask is missing, and it stays opaque.
        if (h.bits == 32) return image;  // the mask is redundant there
        return fail("ICO: the transparency mask is truncated");
    }
    for (std::uint32_t row = 0; row < h.height; ++row) {
        const std::uint8_t* in = data.data() + mask_at + std::size_t{row} * mask_stride;
        const std::uint32_t y = h.top_down ? row : h.height - 1 - row;
        for (std::uint32_t x = 0; x < h.width; ++x)
            if ((in[x / 8] >> (7 - x % 8)) & 1) px[(std::size_t{y} * h.width + x) * 4 + 3] = 0;
    }
    return image;
}

}  // namespace quorvex::converter::codecs::bmp

namespace quorvex::converter::codecs {
namespace {

// 14-byte file header: 'BM', then the little-endian pixel offset at bytes 10 to 13; the DIB starts
// at 14.
Result<bmp::Header> parse_bmp_file(Bytes bytes) {
    if (bytes.size() < 18 || bytes[0] != 'B' || bytes[1] != 'M') return fail("BMP: not a BMP file");
    const std::size_t pixel_offset = std::uint32_t{bytes[10]} | (std::uint32_t{bytes[11]} << 8) |
                                     (std::uint32_t{bytes[12]} << 16) | (std::uint32_t{bytes[13]} << 24);
    return bmp::parse_dib(bytes, 14, false, pixel_offset);
}

}  // namespace

Result<DecodedImage> decode_bmp(Bytes bytes) {
    auto header = parse_bmp_file(bytes);
    if (!header) return std::unexpected(std::move(header.error()));
    return bmp::decode_pixels(bytes, *header, false);
}

// Reads the headers only: no pixel bounds check or allocation limit is applied.
std::optional<Dimensions> bmp_dimensions(Bytes bytes) {
    auto header = parse_bmp_file(bytes);
    if (!header) return std::nullopt;
    return Dimensions{header->width, header->height};
}

}  // namespace quorvex::converter::codecs
