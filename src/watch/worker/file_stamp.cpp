/*
 * Looks a path up with stat and classifies it, so the worker can tell whether a file settled.
 */
#include "watch/worker/file_stamp.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace quorvex::watch {

PathState path_state(const std::filesystem::path& path) {
    struct stat st {};
    // A parent that became a non-folder also means nothing exists by that name.
    if (::stat(path.c_str(), &st) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unreadable, {}};
    if (!S_ISREG(st.st_mode)) return {PathKind::NotAFile, {}};
    return {PathKind::File, FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec}};
}

}  // namespace quorvex::watch
