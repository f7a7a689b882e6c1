#include <algorithm>

#include "storage/settings/builtin_entries.hpp"
#include "storage/settings/settings_change.hpp"
#include "storage/settings/settings_commands.hpp"

namespace quorvex::settings {
namespace {

void remove_presets_named(std::vector<records::ConversionPreset>& presets, const std::string& name) {
    std::erase_if(presets, [&name](const records::ConversionPreset& preset) { return preset.name == name; });
}

}  // namespace

Result<std::vector<records::ConversionPreset>> get_presets() {
    auto settings = load_settings_locked();
    if (!settings) return std::unexpected(std::move(settings.error()));
    std::vector<records::ConversionPreset> presets(BUILTIN_PRESETS.begin(), BUILTIN_PRESETS.end());
    presets.insert(presets.end(), std::make_move_iterator(settings->customPresets.begin()),
                   std::make_move_iterator(settings->customPresets.end()));
    return presets;
}

// Saving under an existing name replaces every custom entry of that name and
// moves the preset to the end; its isBuiltin flag is kept as given.
Status save_preset(const records::ConversionPreset& preset) {
    return change_settings([&preset](records::AppSettings& settings) {
        remove_presets_named(settings.customPresets, preset.name);
        settings.customPresets.push_back(preset);
    });
}

Status delete_preset(const std::string& name) {
    return change_settings(
        [&name](records::AppSettings& settings) { remove_presets_named(settings.customPresets, name); });
}

}  // namespace quorvex::settings
