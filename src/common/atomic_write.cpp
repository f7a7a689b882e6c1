#include "common/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

Error system_error(const std::string& what, int err) {
    return Error(what + ": " + std::generic_category().message(err));
}

// Unique within the process and, by the pid, across processes.
fs::path temporary_beside(const fs::path& target) {
    static std::atomic<std::uint64_t> counter{0};
    fs::path name = target.filename();
    name += ".quorvex-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    return target.parent_path() / name;
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_error("write", errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// A link as target is written through, as a plain write would: the rename
// then replaces the file it points to, not the link.
fs::path resolve_links(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_symlink(target, ec)) return target;
    const auto resolved = fs::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

// Makes the rename itself durable; the new content is already in place, so a
// failure here is not reported.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

Status write_file_atomically(const fs::path& requested, std::span<const std::uint8_t> bytes,
                             const AtomicWriteOptions& options) {
    const fs::path target = resolve_links(requested);
    const fs::path temporary = options.temporary.empty() ? temporary_beside(target) : options.temporary;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(system_error("create " + temporary.string(), errno));
    // A replaced file keeps its permissions.
    if (struct stat existing{}; ::stat(target.c_str(), &existing) == 0) (void)::fchmod(fd, existing.st_mode & 07777);

    Status written = write_all(fd, bytes);
    if (written && options.sync && ::fsync(fd) != 0) written = std::unexpected(system_error("fsync", errno));
    if (::close(fd) != 0 && written) written = std::unexpected(system_error("close", errno));
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0)
        written = std::unexpected(system_error("rename to " + target.string(), errno));
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    if (options.sync) sync_folder(target.parent_path());
    return {};
}

}  // namespace quorvex
