/*
 * Runs a read-modify-write of the settings, or a plain read, while a SettingsFileGuard holds both
 * settings locks.
 */
#include "storage/settings/settings_change.hpp"

#include "storage/settings/settings_file.hpp"
#include "storage/settings/settings_file_guard.hpp"

namespace quorvex::settings {

Status change_settings(const std::function<void(records::AppSettings&)>& change) {
    // The guard lives until the function returns, so the save on the last line still runs under
    // the locks, and no other change can slip in between the load and the save.
    auto guard = SettingsFileGuard::take();
    if (!guard) return std::unexpected(std::move(guard.error()));
    auto settings = load_settings();
    if (!settings) return std::unexpected(std::move(settings.error()));
    change(*settings);
    return save_settings_file(*settings);
}

Result<records::AppSettings> load_settings_locked() {
    auto guard = SettingsFileGuard::take();
    if (!guard) return std::unexpected(std::move(guard.error()));
    return load_settings();
}

}  // namespace quorvex::settings
