/*
 * Converts one input file to one output file under the converter's single-conversion guard. It
 * reuses a decoded picture from the state's cache when one is there, and stores a fresh decode in
 * the cache for later runs. The output path is checked before the guard is taken, and the AVIF
 * ticket is taken before decoding. Session statistics grow only when the conversion succeeds.
 */
#include "converter/commands/convert_image.hpp"

#include <algorithm>

#include "converter/commands/check_output_path.hpp"
#include "converter/commands/conversion_admission.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/pipeline.hpp"

namespace quorvex::converter {

Result<SharedInput> cached_or_decoded_input(ConverterState& state, const std::string& input_path) {
    // On a cache hit the file is not read again, and the cached length still becomes originalSize.
    if (auto hit = state.lookup_decode_cache(input_path)) return SharedInput{std::move(hit->image), hit->file_size};
    auto input = read_input_image(input_path);
    if (!input) return std::unexpected(std::move(input.error()));
    auto image = std::make_shared<const DecodedImage>(std::move(input->image));
    // Keyed by the canonical path, the two halves of the last write time and the length that
    // read_input_image reported for this read.
    state.store_decode_cache(std::move(input->canonical_path), input->last_write_time_low,
                             input->last_write_time_high, input->file_size, image);
    return SharedInput{std::move(image), input->file_size};
}

Result<records::ConversionResult> convert_image(ConverterState& state, const std::string& input_path,
                                                const std::string& output_path,
                                                const records::ConversionOptions& options, OutputNaming naming) {
    if (auto checked = check_output_path(output_path); !checked) return std::unexpected(std::move(checked.error()));
    if (!state.begin_conversion()) return fail(kConversionInProgress);
    ConversionGuard guard(state);

    // `admitted` lives until this lambda returns, so its ticket covers both the decode and the
    // conversion, and is gone before the statistics and the guard release.
    Result<records::ConversionResult> result = [&]() -> Result<records::ConversionResult> {
        // Before decoding: a picture waiting for the AVIF budget holds no pixels.
        const auto admitted = admit_conversion(input_path, options);
        auto input = cached_or_decoded_input(state, input_path);
        if (!input) return std::unexpected(std::move(input.error()));
        const OutputPlace output = naming == OutputNaming::ByProgram ? OutputPlace::named_by_program(output_path)
                                                                     : OutputPlace(output_path);
        return convert_decoded(input_path, *input->image, input->original_size, output, options);
    }();
    if (result) {
        // Clamped at 0: an output larger than its input counts as no bytes saved rather than
        // wrapping the unsigned subtraction.
        const std::uint64_t saved = result->originalSize > result->newSize ? result->originalSize - result->newSize : 0;
        state.add_session_stats(saved, 1);
    }
    guard.release();
    return result;
}

}  // namespace quorvex::converter
