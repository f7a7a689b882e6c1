// Image facts from the header alone, and decoding of a file held in memory.

#include "converter/formats/decode/probe.hpp"

#include <cstring>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/file_bytes.hpp"
#include "converter/formats/decode/read_input.hpp"

namespace quorvex::converter {
namespace {

using codecs::ImageFormat;

// ftyp with a HEVC brand: heic, heim, heis, heix, hevc, hevm, hevs, hevx.
bool has_heif_brand(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) return false;
    if (bytes[8] != 'h' || bytes[9] != 'e') return false;
    if (bytes[10] != 'i' && bytes[10] != 'v') return false;
    const std::uint8_t last = bytes[11];
    return last == 'c' || last == 'm' || last == 's' || last == 'x';
}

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

}  // namespace

std::optional<ImageFacts> probe_image_header(const std::filesystem::path& path) {
    auto bytes = decode_io::read_whole_file(path);
    if (!bytes) return std::nullopt;
    return probe_image_bytes(*bytes);
}

std::optional<ImageFacts> probe_image_bytes(std::span<const std::uint8_t> data) {
    const auto format = codecs::format_from_signature(data.first(std::min(data.size(), codecs::kSignatureLength)));
    if (!format) return std::nullopt;

    ImageFacts facts;
    switch (*format) {
        case ImageFormat::Gif:
        case ImageFormat::WebP:
        case ImageFormat::Ico: facts.bit_depth = 8, facts.has_alpha = true; break;
        case ImageFormat::Jpeg:
        case ImageFormat::Bmp: facts.bit_depth = 8, facts.has_alpha = false; break;
        case ImageFormat::Png:
            if (data.size() < 26 || std::memcmp(data.data() + 1, "PNG", 3) != 0) return std::nullopt;
            facts.bit_depth = data[24];
            facts.has_alpha = data[25] == 4 || data[25] == 6;
            break;
        default: return std::nullopt;
    }
    const auto dimensions = header_dimensions(*format, data);
    if (!dimensions) return std::nullopt;
    facts.width = dimensions->width;
    facts.height = dimensions->height;
    return facts;
}

Result<DecodedImage> decode_image_bytes(std::span<const std::uint8_t> bytes) {
    if (has_heif_brand(bytes)) return decode_heif(bytes);
    const auto format = codecs::format_from_signature(bytes.first(std::min(bytes.size(), codecs::kSignatureLength)));
    if (!format) return fail(Error("The image format could not be determined"), "Failed to decode image");
    return with_context(codecs::decode_as(*format, bytes), "Failed to decode image");
}

ImageFacts facts_of(const DecodedImage& image) {
    ImageFacts facts;
    facts.width = image.width;
    facts.height = image.height;
    facts.has_alpha = has_alpha(image.layout);
    switch (sample_type(image.layout)) {
        case SampleType::U8: facts.bit_depth = 8; break;
        case SampleType::U16: facts.bit_depth = 16; break;
        case SampleType::F32: facts.bit_depth = 32; break;
    }
    return facts;
}

Result<ImageFacts> image_facts_of_file(const std::filesystem::path& path) {
    if (auto probed = probe_image_header(path)) return *probed;
    auto bytes = decode_io::read_whole_file(path);
    if (!bytes) return fail(Error(bytes.error().message()), "Failed to read file");
    auto image = decode_image_bytes(*bytes);
    if (!image) return fail(std::move(image.error()), "Failed to decode image");
    return facts_of(*image);
}

}  // namespace quorvex::converter
