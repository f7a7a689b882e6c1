#include "storage/settings/settings_file_guard.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/log.hpp"
#include "common/regular_file.hpp"
#include "storage/settings/settings_file.hpp"

namespace quorvex::settings {
namespace {

// A pipe or device in place of the lock file would hang the open: only a
// regular file is taken.
int open_lock_file(const std::filesystem::path& path) {
    auto file = open_regular_file(path, O_RDWR | O_CREAT, 0666);
    // A read-only folder still allows loading; lock an existing file read-only then.
    if (!file && file.error() != std::errc::not_supported && file.error() != std::errc::is_a_directory)
        file = open_regular_file(path, O_RDONLY);
    if (!file) {
        errno = file.error().value();
        return -1;
    }
    return file->release();
}

}  // namespace

SettingsFileGuard::SettingsFileGuard() : process_lock_(SETTINGS_FILE_LOCK) {
    // Without a settings path the command fails on its own; without a lock file
    // it still works, only unprotected against other processes.
    auto settings_path = settings_file_path();
    if (!settings_path) return;
    std::filesystem::path lock_path = *settings_path;
    lock_path += ".lock";
    lock_fd_ = open_lock_file(lock_path);
    if (lock_fd_ < 0) {
        log::warn("settings", "Cannot open settings lock file {}: {}", lock_path.string(), std::generic_category().message(errno));
        return;
    }
    while (::flock(lock_fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        log::warn("settings", "Cannot lock settings lock file {}: {}", lock_path.string(), std::generic_category().message(errno));
        ::close(lock_fd_);
        lock_fd_ = -1;
        return;
    }
}

SettingsFileGuard::~SettingsFileGuard() {
    // Closing the descriptor releases the advisory lock.
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

}  // namespace quorvex::settings
