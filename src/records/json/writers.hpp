#pragma once
// Writers of the shared records: compact JSON for command results and event
// payloads, the pretty layout for the settings file. Keys always in
// declaration order, every key written (absent values as null).

#include <string>
#include <string_view>
#include <vector>

#include "records/conversion_options.hpp"
#include "records/image_info.hpp"
#include "records/json_write.hpp"
#include "records/results.hpp"
#include "records/settings.hpp"
#include "records/update_check.hpp"
#include "records/watch.hpp"

namespace quorvex::records {

// One record as a value of a writer, for embedding in larger documents.
void write_json(JsonWriter& writer, const ResizeMode& resize);
void write_json(JsonWriter& writer, const ConversionOptions& options);
void write_json(JsonWriter& writer, const ConversionResult& result);
void write_json(JsonWriter& writer, const FailedConversion& failure);
void write_json(JsonWriter& writer, const BatchResult& result);
void write_json(JsonWriter& writer, const ConversionProgress& progress);
void write_json(JsonWriter& writer, const ConversionPreset& preset);
void write_json(JsonWriter& writer, const Macro& macro);
void write_json(JsonWriter& writer, const AppSettings& settings);

std::string serialize_options(const ConversionOptions& options);
std::string serialize_conversion_result(const ConversionResult& result);
std::string serialize_batch_result(const BatchResult& result);
// {"Ok":<result>}: a batch run's outcome as its complete event carries it.
std::string serialize_batch_outcome(const BatchResult& result);
std::string serialize_progress(const ConversionProgress& progress);
std::string serialize_preset_list(const std::vector<ConversionPreset>& presets);
std::string serialize_macro_list(const std::vector<Macro>& macros);
std::string serialize_settings(const AppSettings& settings);
// The settings file's content.
std::string serialize_settings_pretty(const AppSettings& settings);
std::string serialize_image_info(const ImageInfo& info);
std::string serialize_size_estimate(const SizeEstimate& estimate);
std::string serialize_watch_status(const WatchStatus& status);
// The tag `kind` first.
std::string serialize_watch_event(const WatchEvent& event);
std::string serialize_update_check_result(const UpdateCheckResult& result);

// The names that enumerations are written as.
std::string_view format_name(OutputFormat format);
std::string_view chroma_name(ChromaSubsampling chroma);
std::string_view algorithm_name(ResizeAlgorithm algorithm);
std::string_view theme_name(Theme theme);
std::string_view resize_tag(ResizeMode::Kind kind);

}  // namespace quorvex::records
