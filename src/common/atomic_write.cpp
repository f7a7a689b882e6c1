#include "common/atomic_write.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/file_kind.hpp"
#include "common/text.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TEMPORARY_MARK = ".quorvex-";
constexpr std::string_view TEMPORARY_END = ".tmp";

Error system_error(const std::string& what, int err) {
    return Error(what + ": " + std::generic_category().message(err));
}

// Unique within the process by the counter and, by the pid, across processes.
fs::path temporary_beside(const fs::path& target) {
    static std::atomic<std::uint64_t> counter{0};
    return temporary_path_for(target, std::to_string(counter.fetch_add(1)));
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

// The pid in "[.]<name>.quorvex-<pid>-<tag>.tmp" when `entry` is one of our temporaries.
std::optional<pid_t> temporary_owner(std::string_view entry) {
    if (!entry.ends_with(TEMPORARY_END)) return std::nullopt;
    const std::size_t mark = entry.rfind(TEMPORARY_MARK);
    if (mark == std::string_view::npos || mark == 0) return std::nullopt;
    entry.remove_prefix(mark + TEMPORARY_MARK.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), pid);
    if (error != std::errc() || pid <= 0 || end == entry.data() || *end != '-') return std::nullopt;
    return pid;
}

// The longest name an entry of `folder` may have; NAME_MAX where the folder
// cannot tell (it may not exist yet).
std::size_t name_limit(const fs::path& folder) {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
}

// The first `size` bytes of `name` at most, not cutting a UTF-8 sequence.
std::string name_prefix(const std::string& name, std::size_t size) {
    if (name.size() <= size) return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

bool process_has_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// An unnamed file in `folder` that disappears by itself unless linked, or -1
// where the file system has none (the caller then names its temporary).
int open_unnamed(const fs::path& folder) {
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the complete unnamed file `fd` the name `path`; fails with EEXIST when taken.
int link_unnamed(int fd, const fs::path& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Without /proc, AT_EMPTY_PATH names the descriptor itself (it needs a privilege).
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

// Names the complete unnamed file at `temporary`; a leftover of an earlier
// process that had our pid is ours to replace.
Status name_unnamed(int fd, const fs::path& temporary) {
    int err = link_unnamed(fd, temporary);
    if (err == EEXIST && ::unlink(temporary.c_str()) == 0) err = link_unnamed(fd, temporary);
    if (err != 0) return std::unexpected(system_error("link " + temporary.string(), err));
    return {};
}

std::mutex before_write_mutex;
std::function<void(const fs::path&)> before_write_hook;

void run_before_write_hook(const fs::path& target) {
    std::function<void(const fs::path&)> hook;
    {
        std::lock_guard lock(before_write_mutex);
        hook = before_write_hook;
    }
    if (hook) hook(target);
}

}  // namespace

void set_before_write_for_test(std::function<void(const fs::path&)> hook) {
    std::lock_guard lock(before_write_mutex);
    before_write_hook = std::move(hook);
}

Replaceable replaceable(const fs::path& target, mode_t* mode) {
    struct stat st {};
    // A link that leads round in a loop names no file to write through to;
    // renaming over it would turn the link into a file.
    if (::stat(target.c_str(), &st) != 0) return errno == ELOOP ? Replaceable::LinkLoop : Replaceable::Yes;
    if (mode != nullptr) *mode = st.st_mode;
    // A folder is left to the callers, which name it in their own words.
    if (S_ISDIR(st.st_mode)) return Replaceable::Yes;
    if (!S_ISREG(st.st_mode)) return Replaceable::NotRegular;
    // The rename would replace the file whatever its mode; a user who may not
    // write it keeps it, as a plain copy onto it would.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        return Replaceable::NotWritable;
    return Replaceable::Yes;
}

Status check_replaceable(const fs::path& target, std::string_view what) {
    mode_t mode = 0;
    switch (replaceable(target, &mode)) {
        case Replaceable::Yes: return {};
        case Replaceable::NotRegular:
            return fail(std::string(what) + " is a " + std::string(file_kind_name(mode)) +
                        ", expected a regular file: " + to_lossy_utf8(target.native()));
        case Replaceable::LinkLoop:
            return fail(std::string(what) + " is a symbolic link loop, expected a regular file: " +
                        to_lossy_utf8(target.native()));
        case Replaceable::NotWritable:
            return fail(std::string(what) + " is not writable, refusing to replace it: " +
                        to_lossy_utf8(target.native()));
    }
    return {};
}

fs::path temporary_path_for(const fs::path& target, std::string_view tag) {
    const std::string suffix = std::string(TEMPORARY_MARK) + std::to_string(::getpid()) + "-" + std::string(tag) +
                               std::string(TEMPORARY_END);
    // A target whose name nearly fills the folder's limit gets a temporary
    // with its name cut short: the suffix alone keeps it unique.
    const std::size_t limit = name_limit(target.parent_path());
    const std::size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
    return target.parent_path() / ("." + name_prefix(target.filename().string(), room) + suffix);
}

void remove_stale_temporaries(const fs::path& folder_path) {
    const fs::path folder = folder_path.empty() ? fs::path(".") : folder_path;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto owner = temporary_owner(it->path().filename().string());
        std::error_code ignored;
        if (owner && process_has_ended(*owner) && it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
}

Status write_file_atomically(const fs::path& requested, std::span<const std::uint8_t> bytes,
                             const AtomicWriteOptions& options) {
    run_before_write_hook(requested);
    const fs::path target = resolve_links(requested);
    if (auto ok = check_replaceable(target, "Target"); !ok) return ok;
    remove_stale_temporaries(target.parent_path());
    const fs::path temporary = options.temporary.empty() ? temporary_beside(target) : options.temporary;

    const int unnamed = options.unnamed_temporary ? open_unnamed(target.parent_path()) : -1;
    const int fd = unnamed >= 0 ? unnamed
                                : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(system_error("create " + temporary.string(), errno));
    // A replaced file keeps its permissions.
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing) (void)::fchmod(fd, existing.st_mode & 07777);

    Status written = write_all(fd, bytes);
    if (written && options.sync && ::fsync(fd) != 0) written = std::unexpected(system_error("fsync", errno));

    bool in_place = false;
    bool named = unnamed < 0;
    if (written && !named) {
        // A new file appears whole under its own name, with no temporary name at all.
        if (!replacing && link_unnamed(fd, target) == 0) {
            in_place = true;
        } else {
            written = name_unnamed(fd, temporary);
            named = written.has_value();
        }
    }
    if (::close(fd) != 0 && written) written = std::unexpected(system_error("close", errno));
    if (written && !in_place) {
        if (options.before_rename) options.before_rename(temporary);
        // The target may have been swapped for a device or FIFO meanwhile.
        if (auto ok = check_replaceable(target, "Target"); !ok) written = std::move(ok);
    }
    if (written && !in_place) {
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            written = std::unexpected(system_error("rename to " + target.string(), errno));
    }
    if (!written) {
        if (named) ::unlink(temporary.c_str());
        return written;
    }
    if (options.sync) sync_folder(target.parent_path());
    return {};
}

}  // namespace quorvex
