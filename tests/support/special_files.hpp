#pragma once
// Things that can stand where the program expects one of its own small files
// (settings, desktop entry, user-dirs.dirs, log): a named pipe, which blocks a
// plain open or read for ever, and a link to /dev/zero, which never ends.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorvex::test {

struct SpecialFile {
    std::string label;
    void (*make)(const std::filesystem::path& at);
};

inline const std::vector<SpecialFile>& special_files() {
    static const std::vector<SpecialFile> kinds = {
        {"named pipe", [](const std::filesystem::path& at) { ::mkfifo(at.c_str(), 0600); }},
        {"link to /dev/zero", [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/zero", at); }},
    };
    return kinds;
}

}  // namespace quorvex::test
