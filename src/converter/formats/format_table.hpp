#pragma once
// The image formats by file extension: which files may be read and through
// which decoder, and which output format a written file's extension names.
// Extensions are lower-case and without the dot (see lower_extension).

#include <array>
#include <optional>
#include <string_view>

#include "converter/formats/image_format.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::converter {

struct InputExtension {
    std::string_view extension;
    // The generic decoder's format when the content does not name one;
    // nothing for HEIC/HEIF, which go through libheif.
    std::optional<codecs::ImageFormat> format;
};

inline constexpr std::array<InputExtension, 12> kInputExtensions = {{
    {"jpeg", codecs::ImageFormat::Jpeg},
    {"webp", codecs::ImageFormat::WebP},
    {"tiff", codecs::ImageFormat::Tiff},
    {"avif", codecs::ImageFormat::Avif},
    {"heic", std::nullopt},
    {"heif", std::nullopt},
    {"png", codecs::ImageFormat::Png},
    {"jpg", codecs::ImageFormat::Jpeg},
    {"gif", codecs::ImageFormat::Gif},
    {"bmp", codecs::ImageFormat::Bmp},
    {"ico", codecs::ImageFormat::Ico},
    {"tif", codecs::ImageFormat::Tiff},
}};

// The accepted input extension, or nullptr.
const InputExtension* find_input_extension(std::string_view lower_extension);

// The output format whose files carry this extension ("jpeg" names JPEG too).
std::optional<records::OutputFormat> output_format_from_extension(std::string_view lower_extension);

// The output format of this name in records ("avif", "webp", "png", "jpg").
std::optional<records::OutputFormat> output_format_from_name(std::string_view name);

}  // namespace quorvex::converter
