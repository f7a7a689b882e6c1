/*
 * Lays a partial JSON object of settings keys over a full record by round-tripping the record
 * through JSON. It does this first against the defaults, to check the argument, then against the
 * stored file under the locks, just before writing.
 */
#include "storage/settings/settings_update.hpp"

#include "records/json.hpp"
#include "storage/settings/settings_file.hpp"
#include "storage/settings/settings_file_guard.hpp"

namespace quorvex::settings {
namespace {

// The record with the changed keys replaced; a null drops the key so that the
// reader gives its default.
records::ReadResult<records::AppSettings> merged(const records::AppSettings& base, const SettingsChanges& changes) {
    // Serialising the record and parsing it back gives a JSON object whose top-level keys the
    // changes can replace one by one.
    nlohmann::json record = nlohmann::json::parse(records::serialize_settings(base));
    for (const auto& [key, value] : changes.fields.items()) {
        // For example, {"defaultOutputDir": null} erases that key so that the reader supplies its
        // default. A non-null value replaces the whole key and is not merged into it.
        if (value.is_null()) record.erase(key);
        else record[key] = value;
    }
    return records::settings_from_json_value(record);
}

}  // namespace

std::expected<SettingsChanges, std::string> settings_changes_from_json_value(const nlohmann::json& value) {
    if (!value.is_object())
        return std::unexpected("invalid type: " + std::string(value.type_name()) + ", expected an object of settings keys");
    SettingsChanges changes{value};
    // Merging into the defaults catches a value of the wrong kind before any file is read; the
    // merged record itself is thrown away.
    if (auto checked = merged(records::AppSettings{}, changes); !checked) return std::unexpected(checked.error());
    return changes;
}

Status update_settings(const SettingsChanges& changes) {
    auto guard = SettingsFileGuard::take();
    if (!guard) return std::unexpected(std::move(guard.error()));
    // Reloading under the guard keeps the keys that other commands saved in the meantime, because
    // only the changed keys are overwritten.
    auto stored = load_settings();
    if (!stored) return std::unexpected(std::move(stored.error()));
    auto changed = merged(*stored, changes);
    if (!changed) return fail(Error(std::move(changed.error())), "Failed to apply settings changes");
    return save_settings_file(*changed);
}

}  // namespace quorvex::settings
