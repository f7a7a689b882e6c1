#include "storage/settings/settings_commands.hpp"

#include "storage/settings/settings_change.hpp"
#include "storage/settings/settings_file.hpp"
#include "storage/settings/settings_file_guard.hpp"

namespace quorvex::settings {

Result<records::AppSettings> get_settings() { return load_settings_locked(); }

// Replaces the stored record whole; the old file is not read.
Status save_settings(const records::AppSettings& settings) {
    auto guard = SettingsFileGuard::take();
    if (!guard) return std::unexpected(std::move(guard.error()));
    return save_settings_file(settings);
}

}  // namespace quorvex::settings
