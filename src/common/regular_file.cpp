/*
 * Opens files non-blocking so that a named pipe cannot stall the open, then checks with fstat that
 * the descriptor is a regular file and clears O_NONBLOCK before handing it on. read_regular_file
 * builds on this to read a whole file in 16 KiB chunks up to a byte limit. descriptor_path reads
 * the kernel's /proc link for an open descriptor. The low-level calls return a std::error_code,
 * and the higher ones return an Error with a message.
 */
#include "common/regular_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/text.hpp"

namespace quorvex {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        // The descriptor held before is closed first, so assigning over a handle does not leak it.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<FileHandle, std::error_code> open_regular_file(const std::filesystem::path& path, int flags,
                                                             mode_t mode) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // A pipe without a reader (or a socket) opened for writing without waiting.
        if (errno == ENXIO) return std::unexpected(std::make_error_code(std::errc::not_supported));
        return std::unexpected(last_error());
    }
    FileHandle file(fd);
    if (auto regular = require_regular_file(file); !regular) return std::unexpected(regular.error());
    return file;
}

std::expected<void, std::error_code> require_regular_file(const FileHandle& file) {
    struct stat metadata {};
    if (::fstat(file.fd(), &metadata) != 0) return std::unexpected(last_error());
    if (S_ISDIR(metadata.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(metadata.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_supported));
    const int status = ::fcntl(file.fd(), F_GETFL);
    // Clearing O_NONBLOCK makes later reads wait for data as usual; a failure of either fcntl is
    // reported like a failed open, and `file` then closes the descriptor.
    if (status < 0 || ::fcntl(file.fd(), F_SETFL, status & ~O_NONBLOCK) != 0) return std::unexpected(last_error());
    return {};
}

Result<std::filesystem::path> descriptor_path(const FileHandle& file) {
    const std::string link = "/proc/self/fd/" + std::to_string(file.fd());
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(link, ec);
    if (ec) return fail("Failed to find the path of an open file: " + ec.message());
    // A pipe or socket reads "pipe:[...]".
    if (!target.is_absolute()) return fail("An open file has no path: " + to_lossy_utf8(target.native()));
    // A file removed before the look reads "<old path> (deleted)": no path leads to it.
    struct stat metadata {};
    if (::fstat(file.fd(), &metadata) != 0)
        return fail("Failed to find the path of an open file: " + last_error().message());
    // A link count of zero means no name leads to the file any more, even when the /proc text
    // still looks like a path.
    if (metadata.st_nlink == 0) return fail("An open file was removed: " + to_lossy_utf8(target.native()));
    return target;
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
    const std::string shown = to_lossy_utf8(path.native());
    auto file = open_regular_file(path);
    if (!file) {
        if (file.error() == std::errc::not_supported) return fail(shown + " is not a regular file");
        return fail(file.error().message());
    }
    std::string text;
    struct stat metadata {};
    if (::fstat(file->fd(), &metadata) == 0 && metadata.st_size > 0)
        text.reserve(std::min(static_cast<std::size_t>(metadata.st_size), limit));
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(file->fd(), buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail(last_error().message());
        }
        // A file that grows while it is read is held to the same limit.
        if (static_cast<std::size_t>(count) > limit - text.size())
            return fail(shown + " is larger than " + std::to_string(limit) + " bytes");
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

}  // namespace quorvex
