#pragma once
// Header-only image facts and in-memory decoding, shared by the console
// program's `info` and the desktop's image-information commands.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter {

struct ImageFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_alpha = false;
    std::uint8_t bit_depth = 8;
    bool operator==(const ImageFacts&) const = default;
};

// Facts read from the file's header without decoding pixels, exactly those
// of the full decode; no answer for formats the probe does not cover (PNM,
// HEIF content under a brand that decode_image_bytes does not take, ...) or
// on any failure. Only the parts of the file the header needs are read.
std::optional<ImageFacts> probe_image_header(const std::filesystem::path& path);
// What the header tells of a file's decoding work, from one open of it.
struct SourceShape {
    std::optional<ImageFacts> facts;  // nothing when the probe does not answer
    // A progressive JPEG or interlaced PNG: decoded in passes over the whole
    // picture (an interlaced PNG never row by row into the resizer).
    bool layered = false;
};
SourceShape probe_source_shape(const std::filesystem::path& path);

// The facts of PNG, JPEG, GIF, WebP, BMP and ICO from the leading bytes of a
// file held in memory (no answer when they are too few).
std::optional<ImageFacts> probe_image_bytes(std::span<const std::uint8_t> bytes);

// HEIF brands go to decode_heif (result unchanged); everything else to the
// generic decoder by content, under "Failed to decode image".
Result<DecodedImage> decode_image_bytes(std::span<const std::uint8_t> bytes);

// Facts of a decoded image by its layout (bit depth and alpha channel).
ImageFacts facts_of(const DecodedImage& image);
ImageFacts facts_of_layout(PixelLayout layout, std::uint32_t width, std::uint32_t height);

// The facts of a file: from its header when the probe answers, otherwise from
// a full decode of its bytes ("Failed to read file" when they cannot be read,
// "Failed to decode image" over decode_image_bytes' error, "Input file
// changed while it was being read" when it was written to meanwhile).
Result<ImageFacts> image_facts_of_file(const std::filesystem::path& path);

}  // namespace quorvex::converter
