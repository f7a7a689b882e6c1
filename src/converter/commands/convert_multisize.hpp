#pragma once
// convert_multisize: one input decoded once, written at a list of sizes.

#include "common/error.hpp"
#include "converter/state/converter_state.hpp"
#include "common/event_sink.hpp"
#include "records/requests.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

// The options of one size: the request's options with the size's resize rule
// and, when given, its quality.
records::ConversionOptions options_for_size(const records::ConversionOptions& base, const records::SizeSpec& size);

// Fails as a whole when the guard is held, the folder cannot be created or
// the input cannot be read; a failing size is an entry of the result.
// Emits "conversion-complete" (null on a whole failure) before answering.
Result<records::BatchResult> convert_multisize(ConverterState& state, EventSink& events,
                                               const records::MultiSizeRequest& request);

}  // namespace quorvex::converter
