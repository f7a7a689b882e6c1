#include "platform/file_watcher/inotify_tree.hpp"

#include <sys/inotify.h>
#include <unistd.h>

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
                                     IN_DELETE | IN_ONLYDIR | IN_EXCL_UNLINK;

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

Result<FileChange> change(FileChangeKind kind, fs::path path) {
    FileChange c;
    c.kind = kind;
    c.paths.push_back(std::move(path));
    return c;
}

// True when `path` is `folder` or lies below it (compared by components).
bool is_at_or_below(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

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
    if (auto added = add_tree(folder, recursive, true, nullptr); !added) return added;
    roots_.push_back({folder, recursive});
    return {};
}

Status InotifyTree::add_one(const fs::path& folder, bool recursive, bool follow_link) {
    const std::uint32_t mask = WATCH_MASK | (follow_link ? 0u : std::uint32_t{IN_DONT_FOLLOW});
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), mask);
    if (wd < 0) return fail(errno_text(errno));
    folders_.insert_or_assign(wd, WatchedFolder{folder, recursive});
    return {};
}

Status InotifyTree::add_tree(const fs::path& folder, bool recursive, bool follow_link,
                             std::vector<fs::path>* found) {
    if (auto added = add_one(folder, recursive, follow_link); !added) return added;
    // Entries made before the watch was in place have sent no record: list
    // them now (duplicates of later records do no harm).
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        const bool is_folder = it->symlink_status(type_ec).type() == fs::file_type::directory;
        if (is_folder && recursive) {
            auto below = add_tree(it->path(), true, false, found);
            // A sub-folder removed meanwhile is no failure.
            if (!below && fs::exists(fs::symlink_status(it->path(), type_ec))) return below;
        } else if (!is_folder && found != nullptr) {
            found->push_back(it->path());
        }
    }
    return {};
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

std::vector<fs::path> InotifyTree::rescan_after_overflow(std::vector<Error>& errors) {
    std::vector<fs::path> files;
    for (const Root& root : roots_) {
        auto added = add_tree(root.path, root.recursive, true, &files);
        if (!added) errors.push_back(std::move(added.error()).context("Failed to watch " + root.path.string()));
    }
    return files;
}

void InotifyTree::decode(const char* record, std::vector<Result<FileChange>>& out) {
    inotify_event header;
    std::memcpy(&header, record, sizeof header);
    const std::uint32_t mask = header.mask;

    if ((mask & IN_Q_OVERFLOW) != 0) {
        ++overflows_;
        log::warn(LOG_TARGET, "inotify queue overflowed; reporting every watched file as modified");
        std::vector<Error> errors;
        FileChange all;
        all.kind = FileChangeKind::Modify;
        all.paths = rescan_after_overflow(errors);
        for (Error& e : errors) out.emplace_back(std::unexpected(std::move(e)));
        if (!all.paths.empty()) out.emplace_back(std::move(all));
        return;
    }
    const auto folder = folders_.find(header.wd);
    if (folder == folders_.end()) return;  // a folder no longer watched
    if ((mask & IN_IGNORED) != 0) {
        folders_.erase(folder);
        return;
    }
    if (header.len == 0) return;  // the watched folder itself
    const char* name = record + sizeof(inotify_event);
    const fs::path path = folder->second.path / fs::path(std::string(name, ::strnlen(name, header.len)));
    const bool recursive = folder->second.recursive;
    const bool is_folder = (mask & IN_ISDIR) != 0;

    if ((mask & IN_MOVED_FROM) != 0) {
        if (is_folder && recursive) forget_below(path);
        out.push_back(change(FileChangeKind::Modify, path));
    } else if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        out.push_back(change((mask & IN_CREATE) != 0 ? FileChangeKind::Create : FileChangeKind::Modify, path));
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
        if (!is_folder) out.push_back(change(FileChangeKind::Modify, path));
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
