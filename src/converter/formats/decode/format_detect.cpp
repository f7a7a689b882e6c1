// Format detection: signatures first, the extension only as a fallback.

#include <algorithm>
#include <cstring>

#include "converter/formats/decode/codecs.hpp"

namespace quorvex::converter::codecs {
namespace {

// A head shorter than the signature never matches, so memcmp never reads past it.
bool starts_with(Bytes head, std::string_view magic) {
    return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

bool at(Bytes head, std::size_t offset, std::string_view magic) {
    return head.size() >= offset + magic.size() &&
           std::memcmp(head.data() + offset, magic.data(), magic.size()) == 0;
}

}  // namespace

// The first matching test wins, so the order decides between signatures; nothing when no test
// matches.
std::optional<ImageFormat> format_from_signature(Bytes head) {
    using namespace std::string_view_literals;
    if (starts_with(head, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
    if (starts_with(head, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
    if (starts_with(head, "GIF87a"sv) || starts_with(head, "GIF89a"sv)) return ImageFormat::Gif;
    if (starts_with(head, "RIFF"sv) && at(head, 8, "WEBP"sv)) return ImageFormat::WebP;
    // The sv literals keep the embedded zero bytes in the length; plain C strings would end at the
    // first one.
    if (starts_with(head, "II*\0"sv) || starts_with(head, "MM\0*"sv) || starts_with(head, "II+\0"sv) ||
        starts_with(head, "MM\0+"sv))
        return ImageFormat::Tiff;
    // Only two bytes are compared for BMP.
    if (starts_with(head, "BM"sv)) return ImageFormat::Bmp;
    if (starts_with(head, "\0\0\1\0"sv)) return ImageFormat::Ico;
    // Matched at offset 4, after the box's 32-bit length, which may hold any value.
    if (at(head, 4, "ftypavif"sv) || at(head, 4, "ftypavis"sv)) return ImageFormat::Avif;
    if (starts_with(head, "\x76\x2f\x31\x01"sv)) return ImageFormat::OpenExr;
    if (starts_with(head, "#?RADIANCE"sv) || starts_with(head, "#?RGBE"sv)) return ImageFormat::Hdr;
    // P followed by a digit from 1 to 7; a one-byte head or any other second byte does not match.
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return ImageFormat::Pnm;
    if (starts_with(head, "farbfeld"sv)) return ImageFormat::Farbfeld;
    return std::nullopt;
}

}  // namespace quorvex::converter::codecs
