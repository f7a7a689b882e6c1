#pragma once
// One conversion: plan, scale, crop, encode, strip, write, EXIF, measure.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "common/output_place.hpp"
#include "converter/formats/decoded_image.hpp"
#include "converter/formats/orient/orientation.hpp"
#include "records/conversion_options.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

Result<records::ConversionResult> convert_decoded(const std::filesystem::path& input_path, const DecodedImage& image,
                                                  std::uint64_t input_size, const std::filesystem::path& output_path,
                                                  const records::ConversionOptions& options);
// The same for an output whose place says which links it may go through.
Result<records::ConversionResult> convert_decoded(const std::filesystem::path& input_path, const DecodedImage& image,
                                                  std::uint64_t input_size, const OutputPlace& output,
                                                  const records::ConversionOptions& options);

// The turn a conversion gives the decoded pixels so that the output shows as
// the source does: the source's orientation, whatever the output format. The
// resize rule then holds for the picture as shown, and an EXIF block carried
// over says upright.
Orientation output_turn(const std::filesystem::path& input_path);

// convert_decoded for pixels already given their output_turn (`turn`), so
// that runs converting one image many times turn it once.
Result<records::ConversionResult> convert_upright(const std::filesystem::path& input_path, const DecodedImage& upright,
                                                  Orientation turn, std::uint64_t input_size, const OutputPlace& output,
                                                  const records::ConversionOptions& options);

// Whether decode_and_convert may resize rows as they are decoded, when the
// conversion shrinks the picture (JPEG and non-interlaced PNG, upright,
// convolution filters), instead of holding the full-size picture. The result
// is the same either way; Never is for comparing the two.
enum class RowStreaming : std::uint8_t { WhenShrinking, Never };

Result<records::ConversionResult> decode_and_convert(const std::filesystem::path& input_path,
                                                     const std::filesystem::path& output_path,
                                                     const records::ConversionOptions& options,
                                                     RowStreaming streaming = RowStreaming::WhenShrinking);
// The same for an output whose place says which of its folders may be links.
Result<records::ConversionResult> decode_and_convert(const std::filesystem::path& input_path, const OutputPlace& output,
                                                     const records::ConversionOptions& options,
                                                     RowStreaming streaming = RowStreaming::WhenShrinking);

// Removes APP1, APP2, APP13 and COM segments ahead of the scan.
std::vector<std::uint8_t> strip_jpeg_segments(std::span<const std::uint8_t> bytes);

}  // namespace quorvex::converter
