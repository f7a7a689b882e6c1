#pragma once
// convert_batch: many files into one folder on the shared data-parallel pool.

#include "common/error.hpp"
#include "converter/state/converter_state.hpp"
#include "common/event_sink.hpp"
#include "records/requests.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

inline constexpr const char* kStatusProcessing = "Processing";
inline constexpr const char* kStatusSkippedExists = "Skipped (exists)";

// Fails only when another conversion holds the guard; every file's failure is
// an entry of the result. Emits "conversion-complete" before answering.
Result<records::BatchResult> convert_batch(ConverterState& state, EventSink& events,
                                           const records::BatchConversionRequest& request);

}  // namespace quorvex::converter
