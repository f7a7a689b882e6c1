#include "common/atomic_write.hpp"

#include <dirent.h>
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
// As the system gives up resolving a path.
constexpr int MAX_LINK_HOPS = 40;

Error system_error(const std::string& what, int err) {
    return Error(what + ": " + std::generic_category().message(err));
}

std::string shown_text(const fs::path& path) { return to_lossy_utf8(path.native()); }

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

// Makes the rename itself durable; the new content is already in place, so a
// failure here is not reported.
void sync_folder(const FolderFd& folder) {
    const int fd = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// The longest name an entry may have, as `limit` (the system's answer, or -1)
// says; NAME_MAX where the folder cannot tell (it may not exist yet).
std::size_t name_limit(long limit) { return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX}; }

// The first `size` bytes of `name` at most, not cutting a UTF-8 sequence.
std::string name_prefix(const std::string& name, std::size_t size) {
    if (name.size() <= size) return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

// ".<name>.quorvex-<pid>-<tag>.tmp": a target whose name nearly fills the
// folder's limit gets a temporary with its name cut short; the suffix alone
// keeps it unique.
std::string temporary_name(const fs::path& name, std::string_view tag, std::size_t limit) {
    const std::string suffix = std::string(TEMPORARY_MARK) + std::to_string(::getpid()) + "-" + std::string(tag) +
                               std::string(TEMPORARY_END);
    const std::size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
    return "." + name_prefix(name.string(), room) + suffix;
}

// Unique within the process by the counter and, by the pid, across processes.
std::string temporary_beside(const FolderFd& folder, const fs::path& name) {
    static std::atomic<std::uint64_t> counter{0};
    return temporary_name(name, std::to_string(counter.fetch_add(1)), name_limit(::fpathconf(folder.get(), _PC_NAME_MAX)));
}

bool process_has_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The temporaries in `folder` whose writing process has ended.
void remove_stale_temporaries_in(const FolderFd& folder) {
    const int fd = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const auto owner = temporary_owner(entry->d_name);
        struct stat st {};
        if (owner && process_has_ended(*owner) && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            (void)::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(listing);
}

// An unnamed file in `folder` that disappears by itself unless linked, or -1
// where the file system has none (the caller then names its temporary).
int open_unnamed(const FolderFd& folder) {
    return ::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the complete unnamed file `fd` the name `name` in `folder`; fails with EEXIST when taken.
int link_unnamed(int fd, const FolderFd& folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Without /proc, AT_EMPTY_PATH names the descriptor itself (it needs a privilege).
    if (::linkat(fd, "", folder.get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

// Names the complete unnamed file as the temporary; a leftover of an earlier
// process that had our pid is ours to replace.
Status name_unnamed(int fd, const FolderFd& folder, const std::string& temporary, const fs::path& shown) {
    int err = link_unnamed(fd, folder, temporary);
    if (err == EEXIST && ::unlinkat(folder.get(), temporary.c_str(), 0) == 0) err = link_unnamed(fd, folder, temporary);
    if (err != 0) return std::unexpected(system_error("link " + shown.string(), err));
    return {};
}

Replaceable replaceable_at(int folder, const char* name, int stat_flags, mode_t* mode) {
    struct stat st {};
    // A link that leads round in a loop names no file to write through to;
    // renaming over it would turn the link into a file.
    if (::fstatat(folder, name, &st, stat_flags) != 0) return errno == ELOOP ? Replaceable::LinkLoop : Replaceable::Yes;
    if (mode != nullptr) *mode = st.st_mode;
    // A folder is left to the callers, which name it in their own words.
    if (S_ISDIR(st.st_mode)) return Replaceable::Yes;
    if (!S_ISREG(st.st_mode)) return Replaceable::NotRegular;
    // The rename would replace the file whatever its mode; a user who may not
    // write it keeps it, as a plain copy onto it would.
    if (::faccessat(folder, name, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        return Replaceable::NotWritable;
    return Replaceable::Yes;
}

Status check_replaceable_at(int folder, const char* name, int stat_flags, const fs::path& shown,
                            std::string_view what) {
    mode_t mode = 0;
    switch (replaceable_at(folder, name, stat_flags, &mode)) {
        case Replaceable::Yes: return {};
        case Replaceable::NotRegular:
            return fail(std::string(what) + " is a " + std::string(file_kind_name(mode)) +
                        ", expected a regular file: " + shown_text(shown));
        case Replaceable::LinkLoop:
            return fail(std::string(what) + " is a symbolic link loop, expected a regular file: " + shown_text(shown));
        case Replaceable::NotWritable:
            return fail(std::string(what) + " is not writable, refusing to replace it: " + shown_text(shown));
    }
    return {};
}

// Where a write goes once the links as target are resolved.
struct Destination {
    FolderFd folder;
    fs::path name;
    fs::path shown;
};

// With `follow`, a link as target is written through, as a plain write
// would: the file it leads to is replaced, not the link. Each step is taken
// from the folder the link lies in.
Result<Destination> destination_of(const FolderFd& folder, const fs::path& name, const fs::path& shown, bool follow) {
    Destination at{FolderFd(::openat(folder.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC)), name, shown};
    if (at.folder.get() < 0) return std::unexpected(system_error("open " + shown.parent_path().string(), errno));
    if (!follow) return at;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat st {};
        if (::fstatat(at.folder.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(at.folder.get(), at.name.c_str(), text.data(), text.size());
        if (length < 0) return std::unexpected(system_error("read link " + at.shown.string(), errno));
        text.resize(static_cast<std::size_t>(length));
        const fs::path leads_to(text);
        const fs::path parent = leads_to.parent_path();
        const int next = parent.empty() ? ::openat(at.folder.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                        : ::openat(at.folder.get(), parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return std::unexpected(system_error("open " + parent.string(), errno));
        at.folder = FolderFd(next);
        at.shown = leads_to.is_absolute() ? leads_to : at.shown.parent_path() / leads_to;
        at.name = leads_to.filename().empty() ? fs::path(".") : leads_to.filename();
    }
    return fail("Target is a symbolic link loop, expected a regular file: " + shown_text(shown));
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
    return replaceable_at(AT_FDCWD, target.c_str(), 0, mode);
}

Status check_replaceable(const fs::path& target, std::string_view what) {
    return check_replaceable_at(AT_FDCWD, target.c_str(), 0, target, what);
}

fs::path temporary_path_for(const fs::path& target, std::string_view tag) {
    const fs::path folder = target.parent_path();
    return folder / temporary_name(target.filename(), tag,
                                   name_limit(::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX)));
}

void remove_stale_temporaries(const fs::path& folder) {
    const FolderFd opened(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() >= 0) remove_stale_temporaries_in(opened);
}

Status write_file_atomically(const fs::path& target, std::span<const std::uint8_t> bytes,
                             const AtomicWriteOptions& options) {
    const fs::path parent = target.parent_path();
    const FolderFd folder(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return std::unexpected(system_error("open " + parent.string(), errno));
    const fs::path name = target.filename().empty() ? fs::path(".") : target.filename();
    return write_file_atomically_in(folder, name, target, bytes, options);
}

Status write_file_atomically_in(const FolderFd& in_folder, const fs::path& requested_name, const fs::path& requested,
                                std::span<const std::uint8_t> bytes, const AtomicWriteOptions& options) {
    run_before_write_hook(requested);
    auto resolved = destination_of(in_folder, requested_name, requested, options.follow_target_link);
    if (!resolved) return std::unexpected(std::move(resolved).error());
    const FolderFd& folder = resolved->folder;
    const std::string name = resolved->name.string();
    const fs::path& target = resolved->shown;
    // Links are resolved: one met from here on was put there meanwhile, and is refused.
    const auto check_target = [&] {
        return check_replaceable_at(folder.get(), name.c_str(), AT_SYMLINK_NOFOLLOW, target, "Target");
    };
    if (auto ok = check_target(); !ok) return ok;
    remove_stale_temporaries_in(folder);
    const std::string temporary =
        options.temporary.empty() ? temporary_beside(folder, name) : options.temporary.filename().string();
    const fs::path temporary_shown = target.parent_path() / temporary;

    const int unnamed = options.unnamed_temporary ? open_unnamed(folder) : -1;
    const int fd = unnamed >= 0 ? unnamed
                                : ::openat(folder.get(), temporary.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(system_error("create " + temporary_shown.string(), errno));
    // A replaced file keeps its permissions.
    struct stat existing {};
    const bool replacing = ::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing) (void)::fchmod(fd, existing.st_mode & 07777);

    Status written = write_all(fd, bytes);
    if (written && options.sync && ::fsync(fd) != 0) written = std::unexpected(system_error("fsync", errno));

    bool in_place = false;
    bool named = unnamed < 0;
    if (written && !named) {
        // A new file appears whole under its own name, with no temporary name at all.
        if (!replacing && link_unnamed(fd, folder, name) == 0) {
            in_place = true;
        } else {
            written = name_unnamed(fd, folder, temporary, temporary_shown);
            named = written.has_value();
        }
    }
    if (::close(fd) != 0 && written) written = std::unexpected(system_error("close", errno));
    if (written && !in_place) {
        if (options.before_rename) options.before_rename(temporary_shown);
        // The target may have been swapped for a device or FIFO meanwhile.
        if (auto ok = check_target(); !ok) written = std::move(ok);
    }
    if (written && !in_place) {
        if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0)
            written = std::unexpected(system_error("rename to " + target.string(), errno));
    }
    if (!written) {
        if (named) ::unlinkat(folder.get(), temporary.c_str(), 0);
        return written;
    }
    if (options.sync) sync_folder(folder);
    return {};
}

}  // namespace quorvex
