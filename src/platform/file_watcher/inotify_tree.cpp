#include "platform/file_watcher/inotify_tree.hpp"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/log.hpp"

namespace quorvex::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG_TARGET = "quorvex::platform::file_watcher";

constexpr std::uint32_t WATCH_MASK = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

Result<FileChange> change(FileChangeKind kind, fs::path path, bool still_writing = false) {
    FileChange c;
    c.kind = kind;
    c.paths.push_back(std::move(path));
    c.still_writing = still_writing;
    return c;
}

// A new empty file is being written by whoever created it: its close will
// follow. A file that already has contents or other names (a hard link), or
// that is no regular file, was complete when it appeared.
bool created_for_writing(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_nlink == 1;
}

// The components of `path` after those of `folder`, when `path` is `folder`
// or lies below it (compared by components).
std::optional<fs::path::iterator> rest_below(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        if (f->empty()) continue;  // trailing separator
        if (p == path.end() || *p != *f) return std::nullopt;
        ++p;
    }
    return p;
}

bool is_at_or_below(const fs::path& path, const fs::path& folder) { return rest_below(path, folder).has_value(); }

}  // namespace

Result<std::unique_ptr<InotifyTree>> InotifyTree::open() {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return fail(errno_text(errno));
    return std::unique_ptr<InotifyTree>(new InotifyTree(fd));
}

InotifyTree::~InotifyTree() { ::close(fd_); }

std::uint64_t InotifyTree::overflow_count() const {
    std::lock_guard lock(mutex_);
    return overflows_;
}

Status InotifyTree::watch(const fs::path& folder, bool recursive) {
    std::lock_guard lock(mutex_);
    auto added = add_tree(folder, recursive, true, nullptr);
    if (!added) return std::unexpected(std::move(added.error()));
    roots_.push_back({folder, recursive, *added});
    return {};
}

Result<InotifyTree::AddedWatch> InotifyTree::add_one(const fs::path& folder, bool recursive, bool follow_link) {
    const std::uint32_t mask = WATCH_MASK | (follow_link ? 0u : std::uint32_t{IN_DONT_FOLLOW});
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), mask);
    if (wd < 0) return fail(errno_text(errno));
    const auto known = folders_.find(wd);
    if (known == folders_.end()) {
        folders_.emplace(wd, WatchedFolder{folder, recursive});
        return AddedWatch{wd, true};
    }
    known->second.recursive = recursive;
    if (known->second.path != folder) {
        const fs::path old_name = known->second.path;
        rename_below(old_name, folder);
    }
    return AddedWatch{wd, false};
}

Result<int> InotifyTree::add_tree(const fs::path& folder, bool recursive, bool follow_link,
                                  std::vector<fs::path>* found, FilesFound which) {
    auto added = add_one(folder, recursive, follow_link);
    if (!added) return std::unexpected(std::move(added.error()));
    const bool list_files = found != nullptr && (which == FilesFound::All || added->is_new);
    // Entries made before the watch was in place have sent no record: list
    // them now (duplicates of later records do no harm).
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        const bool is_folder = it->symlink_status(type_ec).type() == fs::file_type::directory;
        if (is_folder && recursive) {
            auto below = add_tree(it->path(), true, false, found, which);
            // A sub-folder removed meanwhile is no failure.
            if (!below && fs::exists(fs::symlink_status(it->path(), type_ec))) return below;
        } else if (!is_folder && list_files) {
            found->push_back(it->path());
        }
    }
    return added->wd;
}

void InotifyTree::forget_below(const fs::path& folder) {
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (is_at_or_below(it->second.path, folder)) {
            ::inotify_rm_watch(fd_, it->first);
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyTree::rename_below(const fs::path& from, const fs::path& to) {
    for (auto& [wd, folder] : folders_) {
        const auto rest = rest_below(folder.path, from);
        if (!rest) continue;
        fs::path renamed = to;
        for (auto part = *rest; part != folder.path.end(); ++part) renamed /= *part;
        folder.path = std::move(renamed);
    }
}

void InotifyTree::follow_folder_rename(const fs::path& from, const fs::path& to, std::vector<Result<FileChange>>& out) {
    // Reported before any file found below it, so that what waits under the
    // old name is moved before the new name's files arrive.
    FileChange renamed;
    renamed.kind = FileChangeKind::FolderRenamed;
    renamed.paths = {from, to};
    out.emplace_back(std::move(renamed));

    FileChange inside;
    inside.kind = FileChangeKind::Create;
    auto added = add_tree(to, true, false, &inside.paths, FilesFound::OfNewlyWatchedFolders);
    if (!added) {
        std::error_code ec;
        if (fs::is_directory(to, ec))
            out.emplace_back(std::unexpected(std::move(added.error()).context("Failed to watch " + to.string())));
        else
            rename_below(from, to);  // moved on already: its next move names it by `to`
    }
    if (!inside.paths.empty()) out.emplace_back(std::move(inside));
}

void InotifyTree::settle_folder_move() {
    if (!folder_move_) return;
    forget_below(folder_move_->from);
    folder_move_.reset();
}

bool InotifyTree::end_root(int wd, std::vector<Result<FileChange>>& out) {
    const auto root = std::find_if(roots_.begin(), roots_.end(), [&](const Root& r) { return r.wd == wd; });
    if (root == roots_.end()) return false;
    // Its watches, under paths that no longer lead to them, must report nothing more.
    forget_below(root->path);
    out.push_back(change(FileChangeKind::FolderGone, root->path));
    roots_.erase(root);
    return true;
}

std::vector<fs::path> InotifyTree::rescan_after_overflow(std::vector<Result<FileChange>>& out) {
    std::vector<fs::path> files;
    std::vector<int> gone;
    for (const Root& root : roots_) {
        // The records of a root that went away may be among the lost ones: a
        // root that is missing now, or whose path leads to another folder, is gone.
        const auto top = add_one(root.path, root.recursive, true);
        if (!top || top->wd != root.wd) {
            gone.push_back(root.wd);
            continue;
        }
        auto added = add_tree(root.path, root.recursive, true, &files);
        if (!added) {
            auto context = "Failed to watch " + root.path.string();
            out.emplace_back(std::unexpected(std::move(added.error()).context(std::move(context))));
        }
    }
    for (const int wd : gone) end_root(wd, out);
    return files;
}

void InotifyTree::decode(const char* record, std::vector<Result<FileChange>>& out) {
    inotify_event header;
    std::memcpy(&header, record, sizeof header);
    const std::uint32_t mask = header.mask;

    if ((mask & IN_Q_OVERFLOW) != 0) {
        ++overflows_;
        log::warn(LOG_TARGET, "inotify queue overflowed; reporting every watched file as modified");
        settle_folder_move();
        FileChange all;
        all.kind = FileChangeKind::Modify;
        std::vector<Result<FileChange>> trouble;
        all.paths = rescan_after_overflow(trouble);
        if (!all.paths.empty()) out.emplace_back(std::move(all));
        for (auto& t : trouble) out.push_back(std::move(t));
        return;
    }
    const auto folder = folders_.find(header.wd);
    if (folder == folders_.end()) return;  // a folder no longer watched
    const bool is_folder = (mask & IN_ISDIR) != 0;
    // A folder's move records come one after the other: anything else in
    // between means the moved folder went out of the tree.
    const bool ends_folder_move = folder_move_ && (mask & IN_MOVED_TO) != 0 && is_folder &&
                                  header.cookie == folder_move_->cookie;
    if (!ends_folder_move) settle_folder_move();

    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        if (!end_root(header.wd, out) && (mask & IN_IGNORED) != 0) folders_.erase(folder);
        return;
    }
    if (header.len == 0) return;  // the watched folder itself
    const char* name = record + sizeof(inotify_event);
    const fs::path path = folder->second.path / fs::path(std::string(name, ::strnlen(name, header.len)));
    const bool recursive = folder->second.recursive;

    if ((mask & IN_MOVED_FROM) != 0) {
        if (is_folder && recursive) folder_move_ = FolderMove{header.cookie, path};
        out.push_back(change(FileChangeKind::Modify, path));
    } else if (ends_folder_move) {
        // Renamed inside the tree: its files did not change, only their names.
        const fs::path from = std::move(folder_move_->from);
        folder_move_.reset();
        out.push_back(change(FileChangeKind::Modify, path));
        if (recursive)
            follow_folder_rename(from, path, out);
        else
            forget_below(from);
    } else if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        const bool created = (mask & IN_CREATE) != 0;
        out.push_back(change(created ? FileChangeKind::Create : FileChangeKind::Modify, path,
                             created && !is_folder && created_for_writing(path)));
        if (is_folder && recursive) {
            FileChange inside;
            inside.kind = FileChangeKind::Create;
            auto added = add_tree(path, true, false, &inside.paths);
            std::error_code ec;
            if (!added && fs::is_directory(path, ec))
                out.emplace_back(std::unexpected(std::move(added.error()).context("Failed to watch " + path.string())));
            if (!inside.paths.empty()) out.emplace_back(std::move(inside));
        }
    } else if ((mask & (IN_MODIFY | IN_CLOSE_WRITE)) != 0) {
        if (!is_folder) out.push_back(change(FileChangeKind::Modify, path, (mask & IN_MODIFY) != 0));
    } else if ((mask & IN_DELETE) != 0) {
        out.push_back(change(FileChangeKind::Remove, path));
    }
}

void InotifyTree::read_available(const Emit& emit) {
    // Large enough for many records at once; each is at most
    // sizeof(inotify_event) + NAME_MAX + 1 bytes.
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t length = ::read(fd_, buffer.data(), buffer.size());
        if (length < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) emit(fail("Failed to read file-system changes: " + errno_text(errno)));
            // The queue is drained: a folder move still unmatched went out of the tree.
            std::lock_guard lock(mutex_);
            settle_folder_move();
            return;
        }
        if (length == 0) return;
        std::vector<Result<FileChange>> changes;
        {
            std::lock_guard lock(mutex_);
            for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
                inotify_event header;
                std::memcpy(&header, buffer.data() + offset, sizeof header);
                decode(buffer.data() + offset, changes);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + header.len);
            }
        }
        for (auto& c : changes) emit(std::move(c));
    }
}

}  // namespace quorvex::platform
