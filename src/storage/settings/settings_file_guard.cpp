#include "storage/settings/settings_file_guard.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "common/log.hpp"
#include "storage/settings/settings_file.hpp"

namespace quorvex::settings {
namespace {

using Clock = std::chrono::steady_clock;

// Until when the lock file counts as kept by another process: set when a
// wait for it ran out, so that the commands queued behind that one answer at
// once instead of waiting in turn.
std::atomic<Clock::rep> held_elsewhere_until{0};

// Only a regular file is taken, and a link is not followed: a link to a
// missing path would otherwise create a file wherever it points, and a pipe
// or device would hang the open.
std::expected<FileHandle, std::error_code> open_lock_file(const std::filesystem::path& path) {
    auto file = open_regular_file(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
    // A read-only folder still allows loading; lock an existing file read-only then.
    if (!file && (file.error() == std::errc::permission_denied || file.error() == std::errc::read_only_file_system))
        file = open_regular_file(path, O_RDONLY | O_NOFOLLOW);
    return file;
}

// Takes the advisory lock on `fd`, trying until `deadline`; false when
// another process held it all along.
bool lock_until(int fd, Clock::time_point deadline, const std::filesystem::path& shown) {
    constexpr auto kRetry = std::chrono::milliseconds(20);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            // Not a matter of waiting: go on unprotected, as without a lock file.
            log::warn("settings", "Cannot lock settings lock file {}: {}", shown.string(),
                      std::generic_category().message(errno));
            return true;
        }
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kRetry, deadline - now));
    }
}

}  // namespace

Result<SettingsFileGuard> SettingsFileGuard::take() {
    const auto started = Clock::now();
    std::unique_lock process_lock(SETTINGS_FILE_LOCK, std::defer_lock);
    if (!process_lock.try_lock_until(started + kSettingsLockWait)) return fail(kSettingsBusy);

    // Without a settings path the command fails on its own; without a lock
    // file it still works, only unprotected against other processes.
    auto settings_path = settings_file_path();
    if (!settings_path) return SettingsFileGuard(std::move(process_lock), FileHandle(-1));
    std::filesystem::path lock_path = *settings_path;
    lock_path += ".lock";
    auto lock_file = open_lock_file(lock_path);
    if (!lock_file) {
        log::warn("settings", "Cannot open settings lock file {}: {}", lock_path.string(), lock_file.error().message());
        return SettingsFileGuard(std::move(process_lock), FileHandle(-1));
    }

    const auto now = Clock::now();
    const bool waited_out_lately = now.time_since_epoch().count() < held_elsewhere_until.load();
    const auto deadline = waited_out_lately ? now : started + kSettingsLockWait;
    if (!lock_until(lock_file->fd(), deadline, lock_path)) {
        if (!waited_out_lately)
            held_elsewhere_until.store((Clock::now() + kSettingsLockWait).time_since_epoch().count());
        return fail(kSettingsLockedByProcess);
    }
    held_elsewhere_until.store(0);
    return SettingsFileGuard(std::move(process_lock), std::move(*lock_file));
}

}  // namespace quorvex::settings
