#include "converter/formats/pipeline_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace quorvex::converter {
namespace {

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Unique within the process and, by the pid, across processes.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    static std::atomic<std::uint64_t> counter{0};
    std::filesystem::path name = target.filename();
    name += ".quorvex-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    return target.parent_path() / name;
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno_text(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// A link as target is written through, as a plain write would: the rename
// then replaces the file it points to, not the link.
std::filesystem::path resolve_links(const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec)) return target;
    const auto resolved = std::filesystem::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& requested, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target = resolve_links(requested);
    const std::filesystem::path temporary = temporary_beside(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno_text(errno));
    // A replaced file keeps its permissions.
    if (struct stat existing{}; ::stat(target.c_str(), &existing) == 0) (void)::fchmod(fd, existing.st_mode & 07777);
    Status written = write_all(fd, bytes);
    if (::close(fd) != 0 && written) written = fail(errno_text(errno));
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) written = fail(errno_text(errno));
    if (!written) ::unlink(temporary.c_str());
    return written;
}

}  // namespace quorvex::converter
