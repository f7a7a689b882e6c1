#pragma once
// What tells one state of a file from the next: a file replaced, grown or
// rewritten in the meantime shows a different stamp.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorvex::watch {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_s = 0;
    long mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// Links followed; nothing for a path that is gone, unreadable or no regular file.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

}  // namespace quorvex::watch
