#pragma once
// Existing files that an output must never replace, made in a test folder: a
// named pipe, a socket, a character device of our own (where the test may
// make one), links to them and a link that leads to itself. None of them is a system file, so a writer that
// wrongly replaced one harms nothing outside the test.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/input_kinds.hpp"

namespace quorvex::test {

struct SpecialOutput {
    std::filesystem::path path;
    std::string kind;  // as the refusal names it
    mode_t type = 0;   // S_IFIFO, ...: what the path must still be afterwards (0: nothing to follow to)
};

inline std::vector<SpecialOutput> make_special_outputs(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    std::vector<SpecialOutput> made;
    if (::mkfifo((dir / "pipe.png").c_str(), 0666) == 0) made.push_back({dir / "pipe.png", "named pipe", S_IFIFO});
    if (make_unix_socket(dir / "socket.webp")) made.push_back({dir / "socket.webp", "socket", S_IFSOCK});
    // The same numbers as /dev/null; making it needs a privilege.
    if (::mknod((dir / "null.jpg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        made.push_back({dir / "null.jpg", "character device", S_IFCHR});
    fs::create_symlink(dir / "pipe.png", dir / "link-to-pipe.png");
    made.push_back({dir / "link-to-pipe.png", "named pipe", S_IFIFO});
    // Nothing can be followed to: it must stay a link to itself, never become a file.
    fs::create_symlink("loop.jpg", dir / "loop.jpg");
    made.push_back({dir / "loop.jpg", "symbolic link loop", 0});
    return made;
}

// The file type at `path`, links followed (0 when nothing is there).
inline mode_t file_type(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace quorvex::test
