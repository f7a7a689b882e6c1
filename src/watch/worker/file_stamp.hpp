#pragma once
// What tells one state of a file from the next: a file replaced, grown or
// rewritten in the meantime shows a different stamp.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace quorvex::watch {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_s = 0;
    long mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// What a watched path leads to when it is looked at (links followed).
enum class PathKind {
    File,        // a regular file, with its stamp
    Missing,     // nothing by that name: deleted, renamed, or moved away
    NotAFile,    // a folder or another kind of entry
    Unreadable,  // there, but it cannot be looked at
};

struct PathState {
    PathKind kind = PathKind::Missing;
    FileStamp stamp;  // of a File
    bool operator==(const PathState&) const = default;
};

PathState path_state(const std::filesystem::path& path);

}  // namespace quorvex::watch
