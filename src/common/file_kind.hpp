#pragma once
// What a path that is not a regular file names, in the words of our messages.

#include <sys/stat.h>

#include <string_view>

namespace quorvex {

inline std::string_view file_kind_name(mode_t mode) {
    return S_ISREG(mode)    ? "regular file"
           : S_ISDIR(mode)  ? "directory"
           : S_ISFIFO(mode) ? "named pipe"
           : S_ISCHR(mode)  ? "character device"
           : S_ISBLK(mode)  ? "block device"
           : S_ISSOCK(mode) ? "socket"
           : S_ISLNK(mode)  ? "symbolic link"
                            : "special file";
}

}  // namespace quorvex
