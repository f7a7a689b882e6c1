#pragma once
// Exclusive use of the settings file: SETTINGS_FILE_LOCK within this process
// and an advisory lock on a file beside the settings across processes, since
// several copies of the desktop program may run at once.

#include <mutex>

namespace quorvex::settings {

class SettingsFileGuard {
public:
    SettingsFileGuard();
    ~SettingsFileGuard();
    SettingsFileGuard(const SettingsFileGuard&) = delete;
    SettingsFileGuard& operator=(const SettingsFileGuard&) = delete;

private:
    std::unique_lock<std::mutex> process_lock_;
    int lock_fd_ = -1;
};

}  // namespace quorvex::settings
