#pragma once
// One conversion: plan, scale, crop, encode, strip, write, EXIF, measure.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"
#include "records/conversion_options.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

Result<records::ConversionResult> convert_decoded(const std::filesystem::path& input_path, const DecodedImage& image,
                                                  std::uint64_t input_size, const std::filesystem::path& output_path,
                                                  const records::ConversionOptions& options);

Result<records::ConversionResult> decode_and_convert(const std::filesystem::path& input_path,
                                                     const std::filesystem::path& output_path,
                                                     const records::ConversionOptions& options);

// Removes APP1, APP2, APP13 and COM segments ahead of the scan.
std::vector<std::uint8_t> strip_jpeg_segments(std::span<const std::uint8_t> bytes);

}  // namespace quorvex::converter
