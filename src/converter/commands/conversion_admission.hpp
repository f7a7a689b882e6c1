#pragma once
// The AVIF budget taken where a conversion starts, before its input is decoded.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/regular_file.hpp"
#include "converter/formats/decode/probe.hpp"
#include "converter/formats/encode/avif_admission.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::converter {

// The pixels an AVIF conversion of an upright picture of this size encodes:
// the output size of its resize plan; 0 for other output formats.
std::uint64_t admission_pixels(std::uint32_t width, std::uint32_t height, const records::ConversionOptions& options);

// The pixels an AVIF conversion of a file of `facts` encodes: the output
// size of the resize plan, under either turn (the larger), so the EXIF
// orientation need not be read. 0 for other output formats; the whole budget
// when the header told nothing, so that such a file runs alone.
std::uint64_t admission_pixels(const std::optional<ImageFacts>& facts, const records::ConversionOptions& options);

// Blocks the calling thread until the conversion of `input` is admitted; no
// ticket when the output is not AVIF. For a thread starting one conversion of
// its own (a command's, the watch's), never a pool thread.
std::optional<encoders::PixelAdmission::Ticket> admit_conversion(const std::filesystem::path& input,
                                                                 const records::ConversionOptions& options);

// Blocks the calling thread until the decode of a thumbnail of `file` (named
// `name`) is admitted under the same budget, so that thumbnails wait beside
// conversions rather than stack: its pixels as the header tells them, the
// whole budget when it tells nothing. Never on a pool thread.
[[nodiscard]] encoders::PixelAdmission::Ticket admit_thumbnail(const FileHandle& file,
                                                               const std::filesystem::path& name, std::uint32_t edge);

}  // namespace quorvex::converter
