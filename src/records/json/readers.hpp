#pragma once
// Readers of the shared records. Each returns the record or the error text
// that the command layer (argument errors) or the settings loader shows.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/conversion_options.hpp"
#include "records/requests.hpp"
#include "records/settings.hpp"

namespace quorvex::records {

template <class T>
using ReadResult = std::expected<T, std::string>;

// From parsed JSON values (command arguments). Object members are checked
// in byte order of their keys.
ReadResult<ConversionOptions> options_from_json_value(const nlohmann::json& value);
ReadResult<ResizeMode> resize_mode_from_json_value(const nlohmann::json& value);
ReadResult<ConversionPreset> preset_from_json_value(const nlohmann::json& value);
ReadResult<std::vector<ConversionPreset>> presets_from_json_value(const nlohmann::json& value);
ReadResult<Macro> macro_from_json_value(const nlohmann::json& value);
ReadResult<std::vector<Macro>> macros_from_json_value(const nlohmann::json& value);
ReadResult<Theme> theme_from_json_value(const nlohmann::json& value);
ReadResult<std::optional<std::pair<std::int32_t, std::int32_t>>> window_position_from_json_value(
    const nlohmann::json& value);
ReadResult<std::optional<std::pair<std::uint32_t, std::uint32_t>>> window_size_from_json_value(
    const nlohmann::json& value);
ReadResult<AppSettings> settings_from_json_value(const nlohmann::json& value);
ReadResult<std::vector<SizeSpec>> size_specs_from_json_value(const nlohmann::json& value);
ReadResult<BatchConversionRequest> batch_request_from_json_value(const nlohmann::json& value);
ReadResult<MultiSizeRequest> multisize_request_from_json_value(const nlohmann::json& value);
ReadResult<WatchConfig> watch_config_from_json_value(const nlohmann::json& value);
// Plain arguments ("invalid type: ..., expected a string" / "a boolean").
ReadResult<std::string> string_from_json_value(const nlohmann::json& value);
ReadResult<bool> bool_from_json_value(const nlohmann::json& value);

// From the settings file's text: one AppSettings, white space around it and
// nothing else. Errors end with " at line {l} column {c}".
ReadResult<AppSettings> settings_from_json_text(std::string_view text);

}  // namespace quorvex::records
