#include "storage/settings/atomic_file_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace quorvex::settings {
namespace {

std::string system_message(const std::string& what, int error_number) {
    return what + ": " + std::generic_category().message(error_number);
}

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(system_message("write", errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Status write_and_sync(int fd, std::string_view bytes) {
    auto written = write_all(fd, bytes);
    if (!written) return written;
    if (::fsync(fd) != 0) return fail(system_message("fsync", errno));
    return {};
}

// Makes the rename itself durable; the new content is already in place, so a
// failure here is not reported.
void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    // One name per process: writers inside a process are serialised by the
    // caller, and other processes use their own names.
    std::filesystem::path temp_path = path;
    temp_path += "." + std::to_string(::getpid()) + ".tmp";

    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return fail(system_message("create " + temp_path.string(), errno));

    auto written = write_and_sync(fd, bytes);
    if (::close(fd) != 0 && written) written = fail(system_message("close", errno));
    if (written && ::rename(temp_path.c_str(), path.c_str()) != 0) {
        written = fail(system_message("rename to " + path.string(), errno));
    }
    if (!written) {
        ::unlink(temp_path.c_str());
        return written;
    }
    sync_folder(path.parent_path());
    return {};
}

}  // namespace quorvex::settings
