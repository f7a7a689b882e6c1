#include <optional>
#include <type_traits>
#include <utility>

#include "records/json/writers.hpp"

namespace quorvex::records {
namespace {

void write_optional_string(JsonWriter& writer, const std::optional<std::string>& text) {
    if (text) writer.string(*text);
    else writer.null();
}

template <class T>
void write_optional_pair(JsonWriter& writer, const std::optional<std::pair<T, T>>& pair) {
    if (!pair) {
        writer.null();
        return;
    }
    writer.begin_array();
    if constexpr (std::is_signed_v<T>) {
        writer.i64(pair->first);
        writer.i64(pair->second);
    } else {
        writer.u64(pair->first);
        writer.u64(pair->second);
    }
    writer.end_array();
}

template <class T>
void write_list(JsonWriter& writer, const std::vector<T>& items) {
    writer.begin_array();
    for (const auto& item : items) write_json(writer, item);
    writer.end_array();
}

}  // namespace

void write_json(JsonWriter& writer, const ConversionPreset& preset) {
    writer.begin_object();
    writer.key("name");
    writer.string(preset.name);
    writer.key("description");
    writer.string(preset.description);
    serialize_options_entry(writer, "options", preset.options);
    writer.key("isBuiltin");
    writer.boolean(preset.isBuiltin);
    writer.end_object();
}

void write_json(JsonWriter& writer, const Macro& macro) {
    writer.begin_object();
    writer.key("name");
    writer.string(macro.name);
    writer.key("description");
    writer.string(macro.description);
    serialize_options_entry(writer, "options", macro.options);
    writer.key("outputDir");
    write_optional_string(writer, macro.outputDir);
    writer.key("filenameSuffix");
    writer.string(macro.filenameSuffix);
    writer.key("isBuiltin");
    writer.boolean(macro.isBuiltin);
    writer.end_object();
}

void write_json(JsonWriter& writer, const AppSettings& settings) {
    writer.begin_object();
    writer.key("defaultOutputDir");
    write_optional_string(writer, settings.defaultOutputDir);
    serialize_options_entry(writer, "defaultOptions", settings.defaultOptions);
    writer.key("customPresets");
    write_list(writer, settings.customPresets);
    writer.key("customMacros");
    write_list(writer, settings.customMacros);
    writer.key("theme");
    writer.string(theme_name(settings.theme));
    writer.key("rememberWindowPosition");
    writer.boolean(settings.rememberWindowPosition);
    writer.key("windowPosition");
    write_optional_pair(writer, settings.windowPosition);
    writer.key("windowSize");
    write_optional_pair(writer, settings.windowSize);
    writer.key("showNotifications");
    writer.boolean(settings.showNotifications);
    writer.key("playSoundOnComplete");
    writer.boolean(settings.playSoundOnComplete);
    writer.key("openFolderAfterConversion");
    writer.boolean(settings.openFolderAfterConversion);
    writer.key("checkForUpdates");
    writer.boolean(settings.checkForUpdates);
    writer.key("recentDirectories");
    writer.begin_array();
    for (const auto& directory : settings.recentDirectories) writer.string(directory);
    writer.end_array();
    writer.end_object();
}

std::string serialize_preset_list(const std::vector<ConversionPreset>& presets) {
    return json_text([&](JsonWriter& w) { write_list(w, presets); });
}

std::string serialize_macro_list(const std::vector<Macro>& macros) {
    return json_text([&](JsonWriter& w) { write_list(w, macros); });
}

std::string serialize_settings(const AppSettings& settings) {
    return json_text([&](JsonWriter& w) { write_json(w, settings); });
}

std::string serialize_settings_pretty(const AppSettings& settings) {
    return json_text([&](JsonWriter& w) { write_json(w, settings); }, JsonWriter::Layout::Pretty);
}

}  // namespace quorvex::records
