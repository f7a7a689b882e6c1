#pragma once
// Exclusive use of the settings file: SETTINGS_FILE_LOCK within this process
// and an advisory lock on a file beside the settings across processes, since
// several copies of the desktop program may run at once.

#include <chrono>
#include <mutex>

#include "common/error.hpp"
#include "common/regular_file.hpp"

namespace quorvex::settings {

// How long a command waits for the settings: far longer than any read or
// write of them takes, short enough that a lock another process keeps for
// good answers the command with a message instead of leaving it waiting.
inline constexpr std::chrono::seconds kSettingsLockWait{3};
static_assert(kSettingsLockWait == std::chrono::seconds(3), "the messages below name the wait");

inline constexpr const char* kSettingsLockedByProcess =
    "Settings are locked by another process; gave up after waiting 3 seconds";
inline constexpr const char* kSettingsBusy = "Settings are busy with another command; gave up after waiting 3 seconds";

class SettingsFileGuard {
public:
    // Takes both locks, waiting at most kSettingsLockWait in all. Fails with
    // kSettingsLockedByProcess when another process holds the lock file (at
    // once, without waiting again, while the last wait for it in this process
    // ended that way less than kSettingsLockWait ago), or with kSettingsBusy
    // when a command of this process keeps the settings that long. A lock file
    // that cannot be used (a link, a pipe, an unwritable folder) leaves the
    // settings unprotected against other processes, never unusable.
    static Result<SettingsFileGuard> take();

    SettingsFileGuard(SettingsFileGuard&&) = default;
    SettingsFileGuard& operator=(SettingsFileGuard&&) = default;

private:
    SettingsFileGuard(std::unique_lock<std::timed_mutex> process_lock, FileHandle lock_file)
        : process_lock_(std::move(process_lock)), lock_file_(std::move(lock_file)) {}

    // Released in reverse order: the file (closing it ends the advisory
    // lock), then the process's lock.
    std::unique_lock<std::timed_mutex> process_lock_;
    FileHandle lock_file_;
};

}  // namespace quorvex::settings
