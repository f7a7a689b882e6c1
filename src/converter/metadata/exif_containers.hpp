#pragma once
// Finding and placing an EXIF block inside JPEG, PNG and WebP bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quorvex::converter::exif {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
inline constexpr const char* kRawProfileKeyword = "Raw profile type exif";
// The log text of a source without an EXIF block.
inline constexpr const char* kNoExif = "No EXIF data found!";

// Readers: the TIFF-structured data, without the "Exif\0\0" header; nothing
// when the file has no EXIF block, an error when it cannot be read.
Result<std::optional<Bytes>> find_in_jpeg(std::span<const std::uint8_t> file);
Result<std::optional<Bytes>> find_in_png(std::span<const std::uint8_t> file);
Result<std::optional<Bytes>> find_in_webp(std::span<const std::uint8_t> file);
// The EXIF of one PNG chunk: nothing unless it is a raw-profile zTXt chunk.
Result<std::optional<Bytes>> find_in_png_chunk(std::string_view type, std::span<const std::uint8_t> data);

// Writers: APP1 right after SOI with every other APP1 removed; zTXt right
// after IHDR with every other raw-profile EXIF chunk removed.
Result<Bytes> put_in_jpeg(std::span<const std::uint8_t> file, std::span<const std::uint8_t> exif);
Result<Bytes> put_in_png(std::span<const std::uint8_t> file, std::span<const std::uint8_t> exif);

// The raw-profile text form: "\nexif\n", the length in 8 columns, hex digits.
std::string raw_profile_text(std::span<const std::uint8_t> exif);
Result<Bytes> parse_raw_profile_text(std::string_view text);

}  // namespace quorvex::converter::exif
