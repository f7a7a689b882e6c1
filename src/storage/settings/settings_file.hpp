#pragma once
// The per-user settings file: where it lies, how it is read and written, and
// the lock that serialises every use of it.

#include <filesystem>
#include <mutex>

#include "common/error.hpp"
#include "records/settings.hpp"

namespace quorvex::settings {

// Guards the settings file inside this process. Take it through
// SettingsFileGuard, which also holds the lock shared with other processes
// and waits for them only so long.
extern std::timed_mutex SETTINGS_FILE_LOCK;

// <roaming app data>/Quorvex/settings.json; the folder is created when missing.
Result<std::filesystem::path> settings_file_path();

// The stored settings, or the default settings when there is no file (nothing
// is written then). A broken file is never repaired here.
Result<records::AppSettings> load_settings();

// Replaces the file with the record in its pretty form. The previous file
// stays whole until the new one is complete on disk. A record whose form is
// larger than a settings file may be (so that it could never be loaded
// again) is refused before the file is touched.
Status save_settings_file(const records::AppSettings& settings);

}  // namespace quorvex::settings
