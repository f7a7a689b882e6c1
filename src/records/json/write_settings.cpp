/*
 * Writes presets, macros and application settings through the shared write_value: compact text for
 * lists and settings, and the pretty layout for the settings file.
 */
#include "records/json/record_writer.hpp"
#include "records/json/writers.hpp"

namespace quorvex::records {

using json_detail::write_value;

void write_json(JsonWriter& writer, const ConversionPreset& preset) { write_value(writer, preset); }
void write_json(JsonWriter& writer, const Macro& macro) { write_value(writer, macro); }
void write_json(JsonWriter& writer, const AppSettings& settings) { write_value(writer, settings); }

std::string serialize_preset_list(const std::vector<ConversionPreset>& presets) {
    return json_detail::compact_text(presets);
}

std::string serialize_macro_list(const std::vector<Macro>& macros) { return json_detail::compact_text(macros); }

std::string serialize_settings(const AppSettings& settings) { return json_detail::compact_text(settings); }

std::string serialize_settings_pretty(const AppSettings& settings) {
    // Writes the same members as serialize_settings, indented by two spaces with one member per
    // line.
    return json_text([&](JsonWriter& w) { write_value(w, settings); }, JsonWriter::Layout::Pretty);
}

}  // namespace quorvex::records
