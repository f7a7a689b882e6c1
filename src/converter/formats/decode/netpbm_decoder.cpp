// The two simple raw formats that are recognised by signature: binary PNM
// (P5 grey, P6 RGB, 8 or 16 bits) and Farbfeld (16-bit RGBA). Other PNM
// variants are refused.

#include <fmt/format.h>

#include "converter/formats/decode/codecs.hpp"

namespace quorvex::converter::codecs {
namespace {

// White space as the PNM header counts it. It is used both between header fields and for the
// single separator byte before the samples.
bool is_space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one decimal header field, skipping white space and # comments.
std::optional<std::uint32_t> header_number(Bytes bytes, std::size_t& pos) {
    // Alternates between skipping white space and skipping '#' comments that run to LF or CR,
    // until neither starts at pos. A comment running to the end of the data leaves pos at size, so
    // the digit read below then fails.
    for (;;) {
        while (pos < bytes.size() && is_space(bytes[pos])) ++pos;
        if (pos < bytes.size() && bytes[pos] == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
            continue;
        }
        break;
    }
    // The value is 64-bit so that a field above UINT32_MAX is caught before it can wrap: the
    // digits 4294967296 fail at the last one.
    std::uint64_t value = 0;
    const std::size_t start = pos;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
        value = value * 10 + (bytes[pos] - '0');
        if (value > UINT32_MAX) return std::nullopt;
        ++pos;
    }
    // No digit at pos (a letter, a sign or the end of data) means a missing field. pos is left on
    // the offending byte.
    if (pos == start) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// Accepts only binary P5 (grey) and P6 (RGB): the header is three decimal fields (width, height,
// maxval) followed by raw samples. Each sample is scaled from 0..maxval to the full range of an 8-
// or 16-bit layout.
Result<DecodedImage> decode_pnm(Bytes bytes) {
    if (bytes.size() < 2 || bytes[0] != 'P') return fail("PNM: not a PNM file");
    const char kind = static_cast<char>(bytes[1]);
    // Any second byte other than '5' or '6', including the ASCII and bitmap PNM variants, is
    // refused here, and the byte is named in the message.
    if (kind != '5' && kind != '6') return fail(fmt::format("PNM: the P{} variant is not supported", kind));
    std::size_t pos = 2;
    const auto width = header_number(bytes, pos);
    const auto height = header_number(bytes, pos);
    const auto maxval = header_number(bytes, pos);
    if (!width || !height || !maxval) return fail("PNM: invalid header");
    // A maxval of 0 would divide by zero in the scaling below, and one above 65535 cannot be held
    // in two-byte samples.
    if (*maxval == 0 || *maxval > 65535) return fail(fmt::format("PNM: invalid maximum value {}", *maxval));
    // header_number stops right after maxval's digits, so that byte must be white space. Only that
    // one byte is consumed, so a first sample whose value equals a white-space byte still counts
    // as data.
    if (pos >= bytes.size() || !is_space(bytes[pos])) return fail("PNM: invalid header");
    ++pos;  // exactly one white-space byte before the samples

    const bool grey = kind == '5';
    // A maxval of 256..65535 means two big-endian bytes per sample; 255 or less means one byte.
    const bool wide = *maxval > 255;
    const PixelLayout layout = wide ? (grey ? PixelLayout::L16 : PixelLayout::Rgb16) : (grey ? PixelLayout::L8 : PixelLayout::Rgb8);
    auto image = allocate_image(layout, *width, *height);
    if (!image) return image;
    const std::size_t samples = image->sample_count();
    // Divides the bytes left instead of multiplying the sample count, so nothing can overflow;
    // trailing bytes beyond the samples are ignored. Example: a P6 2x2 8-bit image needs 12 bytes
    // after the header.
    if ((bytes.size() - pos) / (wide ? 2 : 1) < samples) return fail("PNM: the pixel data is truncated");
    const std::uint8_t* in = bytes.data() + pos;
    // Samples are scaled to the full range of the output depth.
    if (wide) {
        auto* out = image->u16().data();
        for (std::size_t i = 0; i < samples; ++i) {
            // Samples above maxval are clamped, so the scaled result never exceeds 65535. v *
            // 65535 is at most 4294836225, which still fits in 32 bits.
            const std::uint32_t v = std::min<std::uint32_t>((in[i * 2] << 8) | in[i * 2 + 1], *maxval);
            // Rounded scaling. Example: maxval 1000, v 500 gives (32767500 + 500) / 1000 = 32768.
            out[i] = static_cast<std::uint16_t>((v * 65535u + *maxval / 2) / *maxval);
        }
    } else {
        auto* out = image->u8().data();
        for (std::size_t i = 0; i < samples; ++i) {
            const std::uint32_t v = std::min<std::uint32_t>(in[i], *maxval);
            // Example: maxval 15, v 7 gives (1785 + 7) / 15 = 119; v 15 gives exactly 255.
            out[i] = static_cast<std::uint8_t>((v * 255u + *maxval / 2) / *maxval);
        }
    }
    return image;
}

Result<DecodedImage> decode_farbfeld(Bytes bytes) {
    // The header is 16 bytes, with big-endian width at offset 8 and height at 12. The leading 8
    // bytes are not checked here.
    if (bytes.size() < 16) return fail("Farbfeld: the header is truncated");
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    // Width and height go to allocate_image unchecked, and its failure is returned as it stands.
    auto image = allocate_image(PixelLayout::Rgba16, be32(8), be32(12));
    if (!image) return image;
    const std::size_t samples = image->sample_count();
    // Rgba16 holds four two-byte samples per pixel, all of which must be present after the 16-byte
    // header.
    if ((bytes.size() - 16) / 2 < samples) return fail("Farbfeld: the pixel data is truncated");
    const std::uint8_t* in = bytes.data() + 16;
    auto* out = image->u16().data();
    // Big-endian samples are copied to native order without scaling, since Farbfeld is always
    // full-range 16-bit.
    for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<std::uint16_t>((in[i * 2] << 8) | in[i * 2 + 1]);
    return image;
}

}  // namespace quorvex::converter::codecs
