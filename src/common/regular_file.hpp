#pragma once
// Opening and reading files that must be plain files (settings, desktop
// entries, user-dirs.dirs, the log, input images). A named pipe in their place
// would block the open or the read for ever, and a device (a link to
// /dev/zero) never ends, so only regular files are taken, and never more than
// a limit is read.

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "common/error.hpp"

namespace quorvex {

// An open file descriptor, closed on destruction.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int fd() const { return fd_; }
    // Hands the descriptor over; the handle no longer closes it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Opens `path` with `flags` (O_RDONLY, O_RDWR | O_CREAT, ...; O_CLOEXEC is
// added) without waiting on a named pipe, and refuses anything but a regular
// file once open: errc::is_a_directory for a folder, errc::not_supported for a
// pipe, socket or device. The descriptor is blocking again when returned.
std::expected<FileHandle, std::error_code> open_regular_file(const std::filesystem::path& path, int flags = O_RDONLY,
                                                             mode_t mode = 0);

// The refusal of open_regular_file for a descriptor opened O_NONBLOCK: fails
// for anything but a regular file, otherwise makes the descriptor blocking.
std::expected<void, std::error_code> require_regular_file(const FileHandle& file);

// Where an open descriptor leads: the path the kernel holds for it (links and
// ".." as they were followed when it was opened, wherever they lead since).
Result<std::filesystem::path> descriptor_path(const FileHandle& file);

// The whole regular file at `path`; fails beyond `limit` bytes. The error's
// message is the reason alone ("No such file or directory", "<path> is not a
// regular file", "<path> is larger than <limit> bytes").
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace quorvex
