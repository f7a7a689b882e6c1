#pragma once
// cancel_conversion, get_conversion_progress, get_session_stats, open_path.

#include <optional>
#include <string>

#include "common/error.hpp"
#include "converter/state/converter_state.hpp"
#include "common/path_opener.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

// Asks a running batch to skip the files it has not started yet.
Status cancel_conversion(ConverterState& state);

std::optional<records::ConversionProgress> get_conversion_progress(const ConverterState& state);

// [bytes saved, files converted] as compact JSON.
std::string serialize_session_stats(const SessionStats& stats);

// Opens a folder (or, for a file, the folder that holds it) with the desktop's default handler.
Status open_path(PathOpener& opener, const std::string& path);

}  // namespace quorvex::converter
