// Image facts from the header alone, and decoding of a file held in memory.

#include "converter/formats/decode/probe.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/file_bytes.hpp"
#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/decode/read_input.hpp"

namespace quorvex::converter {
namespace {

using codecs::ImageFormat;

// ftyp with a HEVC brand: heic, heim, heis, heix, hevc, hevm, hevs, hevx.
bool has_heif_brand(std::span<const std::uint8_t> bytes) {
    // The box size at bytes 0..3 is not checked; only the type "ftyp" at offset 4 and the major
    // brand at offset 8 are. Example: "heic" passes, while "heif" fails because 'f' is not among
    // the allowed last letters.
    if (bytes.size() < 12 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) return false;
    if (bytes[8] != 'h' || bytes[9] != 'e') return false;
    if (bytes[10] != 'i' && bytes[10] != 'v') return false;
    const std::uint8_t last = bytes[11];
    return last == 'c' || last == 'm' || last == 's' || last == 'x';
}

// Only six formats have header readers. AVIF, TIFF and any other format give nothing here, so
// probe_image_bytes answers nothing for them.
std::optional<Dimensions> header_dimensions(ImageFormat format, codecs::Bytes bytes) {
    switch (format) {
        case ImageFormat::Png: return codecs::png_dimensions(bytes);
        case ImageFormat::Jpeg: return codecs::jpeg_dimensions(bytes);
        case ImageFormat::Gif: return codecs::gif_dimensions(bytes);
        case ImageFormat::WebP: return codecs::webp_dimensions(bytes);
        case ImageFormat::Bmp: return codecs::bmp_dimensions(bytes);
        case ImageFormat::Ico: return codecs::ico_dimensions(bytes);
        default: return std::nullopt;
    }
}

// The byte probe over a head grown until it answers or holds the whole file.
std::optional<ImageFacts> probe_growing_head(decode_io::FileRanges& file, decode_io::ByteBuffer& head) {
    // Each round probes the head again after it has grown. The loop stops when the probe answers,
    // when the head covers the whole file, or when a read fails or adds nothing, so a file shorter
    // than its reported length cannot spin forever.
    for (;;) {
        if (auto facts = probe_image_bytes(head)) return facts;
        if (head.size() >= file.length()) return std::nullopt;
        const std::size_t before = head.size();
        // Asks read_head for four times the current head length, computed in 64 bits. Example: a
        // 4096-byte head asks for 16384.
        if (!decode_io::read_head(file, head, std::uint64_t{before} * 4) || head.size() == before) return std::nullopt;
    }
}

}  // namespace

std::optional<ImageFacts> probe_file_ranges(decode_io::FileRanges& file) {
    // The signature first: the container probes read what they need themselves.
    decode_io::ByteBuffer head;
    if (!decode_io::read_head(file, head, codecs::kSignatureLength)) return std::nullopt;
    // Chosen as decode_image_bytes chooses the decoder.
    if (has_heif_brand(head)) return codecs::heif_header_facts(file);
    // A file shorter than kSignatureLength yields a shorter head; first() is bounded by min so it
    // never reads past the head.
    const auto format = codecs::format_from_signature(std::span(head).first(std::min(head.size(), codecs::kSignatureLength)));
    if (!format) return std::nullopt;
    switch (*format) {
        // The AVIF and TIFF probes read the byte ranges they need from the file directly instead
        // of from the head.
        case ImageFormat::Avif: return codecs::avif_header_facts(file);
        case ImageFormat::Tiff: return codecs::tiff_header_facts(file);
        case ImageFormat::Png:
        case ImageFormat::Jpeg:
        case ImageFormat::Gif:
        case ImageFormat::WebP:
        case ImageFormat::Bmp:
        case ImageFormat::Ico:
            // A JPEG's frame header behind large APP segments or an icon's entry far
            // into the file needs more than the first head: the probe grows it.
            if (!decode_io::read_head(file, head, decode_io::kFirstHead)) return std::nullopt;
            return probe_growing_head(file, head);
        default: return std::nullopt;
    }
}

// Any std::exception from opening or probing, including std::bad_alloc, becomes "no answer".
std::optional<ImageFacts> probe_image_header(const std::filesystem::path& path) {
    try {
        auto file = decode_io::FileRanges::open(path);
        if (!file) return std::nullopt;
        return probe_file_ranges(*file);
    } catch (const std::exception&) {
        // A probe never fails; the full decode speaks for the file.
        return std::nullopt;
    }
}

std::optional<ImageFacts> probe_image_bytes(std::span<const std::uint8_t> data) {
    const auto format = codecs::format_from_signature(data.first(std::min(data.size(), codecs::kSignatureLength)));
    if (!format) return std::nullopt;

    ImageFacts facts;
    switch (*format) {
        case ImageFormat::Gif:
        case ImageFormat::WebP:
        // These formats get a fixed depth and alpha flag; nothing about either is read from their
        // headers.
        case ImageFormat::Ico: facts.bit_depth = 8, facts.has_alpha = true; break;
        case ImageFormat::Jpeg:
        case ImageFormat::Bmp: facts.bit_depth = 8, facts.has_alpha = false; break;
        case ImageFormat::Png:
            // Bytes 1..3 must be "PNG". Bytes 24 and 25 are the IHDR bit depth and colour type,
            // where types 4 and 6 carry alpha. png_dimensions then validates the IHDR checksum
            // before any facts are returned.
            if (data.size() < 26 || std::memcmp(data.data() + 1, "PNG", 3) != 0) return std::nullopt;
            facts.bit_depth = data[24];
            facts.has_alpha = data[25] == 4 || data[25] == 6;
            break;
        default: return std::nullopt;
    }
    // Facts are returned only when the format's header reader accepts the header and yields
    // dimensions.
    const auto dimensions = header_dimensions(*format, data);
    if (!dimensions) return std::nullopt;
    facts.width = dimensions->width;
    facts.height = dimensions->height;
    return facts;
}

Result<DecodedImage> decode_image_bytes(std::span<const std::uint8_t> bytes) {
    // HEIF brands go to decode_heif first, and its result is returned without the "Failed to
    // decode image" context.
    if (has_heif_brand(bytes)) return decode_heif(bytes);
    const auto format = codecs::format_from_signature(bytes.first(std::min(bytes.size(), codecs::kSignatureLength)));
    if (!format) return fail(Error("The image format could not be determined"), "Failed to decode image");
    // Called without a smallest size or row sink, so the whole image is decoded into memory.
    return with_context(codecs::decode_as(*format, bytes), "Failed to decode image");
}

ImageFacts facts_of(const DecodedImage& image) { return facts_of_layout(image.layout, image.width, image.height); }

ImageFacts facts_of_layout(PixelLayout layout, std::uint32_t width, std::uint32_t height) {
    ImageFacts facts;
    facts.width = width;
    facts.height = height;
    facts.has_alpha = has_alpha(layout);
    // The depth follows the sample type, so an F32 layout reports 32 bits.
    switch (sample_type(layout)) {
        case SampleType::U8: facts.bit_depth = 8; break;
        case SampleType::U16: facts.bit_depth = 16; break;
        case SampleType::F32: facts.bit_depth = 32; break;
    }
    return facts;
}

Result<ImageFacts> image_facts_of_file(const std::filesystem::path& path) {
    // The full read and decode happen only when the header probe gives no answer.
    if (auto probed = probe_image_header(path)) return *probed;
    auto file = decode_io::InputFile::open(path);
    if (!file) return fail(Error(file.error().message()), "Failed to read file");
    auto bytes = decode_io::InputBytes::whole(std::move(*file));
    if (!bytes) return fail(Error(bytes.error().message()), "Failed to read file");
    auto image = decode_image_bytes(bytes->bytes());
    // Checked before the decode result is looked at, so a file written during the read fails as
    // changed whether or not the decode succeeded.
    if (!bytes->unchanged()) return decode_io::input_changed();
    if (!image) return fail(std::move(image.error()), "Failed to decode image");
    return facts_of(*image);
}

}  // namespace quorvex::converter
