#pragma once
// The settings window's changes: only the keys it changed are written, merged
// into the stored record under the settings locks, so a preset or macro saved
// at the same moment (by this window or another) is never put back.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace quorvex::settings {

// Some AppSettings keys in their JSON form. A key given as null takes its
// default where the record has one (defaultOutputDir, ...); one the record
// requires (defaultOptions, customPresets, ...) is refused as missing. Keys
// the record does not define are ignored, as by save_settings.
struct SettingsChanges {
    nlohmann::json fields = nlohmann::json::object();
};

// The command's argument: an object whose values the settings reader accepts
// (checked against the defaults, before the file is touched).
std::expected<SettingsChanges, std::string> settings_changes_from_json_value(const nlohmann::json& value);

// Load, lay the changes over the stored record, write: one step under the
// settings locks. A file that cannot be loaded is left as it is.
Status update_settings(const SettingsChanges& changes);

}  // namespace quorvex::settings
