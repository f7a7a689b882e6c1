/*
 * Each function reads one record type from an already parsed nlohmann::json value by instantiating
 * record_from_json_value for that type. That template walks the value through a ValueSource and
 * returns either the filled value or the collected error text as the unexpected side. The
 * functions keep no state and differ only in the target type, so the reading rules themselves live
 * in the read_value overloads.
 */
#include "records/json/readers.hpp"
#include "records/json/record_json.hpp"

namespace quorvex::records {

ReadResult<ConversionOptions> options_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<ConversionOptions>(value);
}

ReadResult<ResizeMode> resize_mode_from_json_value(const nlohmann::json& value) {
    // The tag member picks one of the kResizeTags variants, and read_resize_payload then reads
    // that variant's numbers.
    return record_from_json_value<ResizeMode>(value);
}

ReadResult<ConversionPreset> preset_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<ConversionPreset>(value);
}

ReadResult<std::vector<ConversionPreset>> presets_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<std::vector<ConversionPreset>>(value);
}

ReadResult<Macro> macro_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<Macro>(value);
}

ReadResult<std::vector<Macro>> macros_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<std::vector<Macro>>(value);
}

ReadResult<Theme> theme_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<Theme>(value);
}

ReadResult<std::optional<std::pair<std::int32_t, std::int32_t>>> window_position_from_json_value(
    const nlohmann::json& value) {
    // A null value gives an empty optional. Anything else must be a two-element array whose
    // numbers fit in int32, while the size reader below asks for uint32.
    return record_from_json_value<std::optional<std::pair<std::int32_t, std::int32_t>>>(value);
}

ReadResult<std::optional<std::pair<std::uint32_t, std::uint32_t>>> window_size_from_json_value(
    const nlohmann::json& value) {
    return record_from_json_value<std::optional<std::pair<std::uint32_t, std::uint32_t>>>(value);
}

ReadResult<AppSettings> settings_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<AppSettings>(value);
}

ReadResult<std::vector<SizeSpec>> size_specs_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<std::vector<SizeSpec>>(value);
}

ReadResult<BatchConversionRequest> batch_request_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<BatchConversionRequest>(value);
}

ReadResult<MultiSizeRequest> multisize_request_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<MultiSizeRequest>(value);
}

ReadResult<WatchConfig> watch_config_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<WatchConfig>(value);
}

ReadResult<std::string> string_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<std::string>(value);
}

ReadResult<bool> bool_from_json_value(const nlohmann::json& value) {
    return record_from_json_value<bool>(value);
}

}  // namespace quorvex::records
