#pragma once
// convert_image: one input file to one output file under the guard, through
// the decode cache.

#include <cstdint>
#include <string>

#include "common/error.hpp"
#include "converter/state/converter_state.hpp"
#include "records/conversion_options.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

inline constexpr const char* kConversionInProgress = "A conversion is already in progress";

// Who named the output file: the user (a save dialog), whose path is
// followed through links, or the program in a folder the user chose (the
// generators, the default output folder), where a link at that name is
// refused.
enum class OutputNaming : std::uint8_t { ByUser, ByProgram };

Result<records::ConversionResult> convert_image(ConverterState& state, const std::string& input_path,
                                                const std::string& output_path,
                                                const records::ConversionOptions& options,
                                                OutputNaming naming = OutputNaming::ByUser);

// The decoded input of `input_path` from the cache, or read, decoded and
// stored in the cache; with the file length to report as originalSize.
struct SharedInput {
    std::shared_ptr<const DecodedImage> image;
    std::uint64_t original_size = 0;
};
Result<SharedInput> cached_or_decoded_input(ConverterState& state, const std::string& input_path);

}  // namespace quorvex::converter
