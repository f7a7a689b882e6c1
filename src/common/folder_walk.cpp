/*
 * Walks a folder path one name at a time with openat, each step relative to the descriptor of the
 * folder above, and makes missing folders with mkdirat. open_making_folders follows links in
 * folders that already exist, but once it has made one it enters every deeper name through
 * make_and_enter, which opens with O_NOFOLLOW. enter_folders_below never follows a link and
 * rejects ".", ".." and empty names. Each step replaces the FolderFd in hand with the next one.
 * Failures carry the system's message under a context that names the walked path.
 */
#include "common/folder_walk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "common/text.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// O_PATH opens a folder only as a base for the *at calls; O_DIRECTORY makes the open fail with
// ENOTDIR for anything but a folder.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::unexpected<Error> folder_error(const fs::path& folder, const char* what, int err) {
    return fail(Error(std::generic_category().message(err)),
                std::string(what) + " " + to_lossy_utf8(folder.native()));
}

bool is_folder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_link(int parent, const fs::path& name) {
    struct stat st {};
    return ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

int enter_unfollowed(int parent, const fs::path& name) {
    const int fd = ::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd >= 0 && !is_folder(fd)) {
        ::close(fd);
        errno = ENOTDIR;
        return -1;
    }
    return fd;
}

// Enters `name` in `parent` without following a link, making it first when
// it is missing: -1 with errno set when that fails or it is no folder.
int make_and_enter(int parent, const fs::path& name) {
    const int fd = enter_unfollowed(parent, name);
    if (fd >= 0 || errno != ENOENT) return fd;
    // EEXIST means the folder appeared between the lookup and mkdirat; the second enter then opens
    // it, still without following a link.
    if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    return enter_unfollowed(parent, name);
}

}  // namespace

Error folder_failure(std::string_view context, const Error& walk_error) {
    return Error(std::string(context) + ": " + walk_error.innermost());
}

Result<FolderFd> open_making_folders(const fs::path& folder) {
    if (folder.empty()) return folder_error(folder, "Cannot make folder", EINVAL);
    const fs::path start = folder.is_absolute() ? fs::path("/") : fs::path(".");
    FolderFd current(::open(start.c_str(), kFolderFlags));
    if (current.get() < 0) return folder_error(start, "Cannot open folder", errno);
    fs::path walked = folder.root_path();
    bool made = false;  // below a folder made here, nothing is followed
    for (const fs::path& name : folder.relative_path()) {
        if (name.empty()) continue;  // a trailing separator
        walked /= name;
        int next = -1;
        if (!made) {
            next = ::openat(current.get(), name.c_str(), kFolderFlags);
            // Any failure but a missing name (permission, not a folder) stops the walk; ENOENT
            // falls through to making the folder.
            if (next < 0 && errno != ENOENT) return folder_error(walked, "Cannot open folder", errno);
            // A link to a place that is gone (a disk not mounted): that is the
            // reason, and nothing is made where it leads.
            if (next < 0 && is_link(current.get(), name)) return folder_error(walked, "Cannot open folder", ENOENT);
        }
        if (next < 0) {
            next = make_and_enter(current.get(), name);
            if (next < 0) return folder_error(walked, "Cannot make folder", errno);
            made = true;
        }
        current = FolderFd(next);
    }
    return current;
}

Result<FolderFd> enter_folders_below(const FolderFd& from, const fs::path& from_path, const fs::path& below,
                                     const std::string& failure_context) {
    // Reopens `from` as "." so the walk owns a descriptor of its own and `from` stays open for its
    // other users.
    FolderFd current(::openat(from.get(), ".", kFolderFlags));
    if (current.get() < 0)
        return std::unexpected(
            folder_failure(failure_context, folder_error(from_path, "Cannot open folder", errno).error()));
    fs::path walked = from_path;
    for (const fs::path& name : below) {
        walked /= name;
        // Such names would climb out of the folder or stay in it, so they are refused before any
        // lookup.
        if (name.empty() || name == "." || name == "..")
            return fail("Output folder is a link or not a folder, refusing to write through it: " +
                        to_lossy_utf8(walked.native()));
        const int next = make_and_enter(current.get(), name);
        if (next < 0) {
            // O_NOFOLLOW on a link gives ELOOP, and a non-folder gives ENOTDIR (from O_DIRECTORY
            // or enter_unfollowed), so both become the refusal rather than a system failure.
            if (errno == ELOOP || errno == ENOTDIR)
                return fail("Output folder is a link or not a folder, refusing to write through it: " +
                            to_lossy_utf8(walked.native()));
            return std::unexpected(
                folder_failure(failure_context, folder_error(walked, "Cannot make folder", errno).error()));
        }
        current = FolderFd(next);
    }
    return current;
}

}  // namespace quorvex
