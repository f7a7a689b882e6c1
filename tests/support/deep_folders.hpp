#pragma once
// Folders deeper than a path given by name may reach: opened and removed one
// name at a time.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorvex::test {

// `count` folders of `length` bytes each, named a..., b..., ...
inline std::vector<std::string> deep_folder_names(std::size_t count, std::size_t length) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back(std::string(length, static_cast<char>('a' + i % 26)));
    return names;
}

// Opens `names` below `base` one at a time, the last one with `last_flags`; -1 on failure.
inline int open_below(const std::filesystem::path& base, const std::vector<std::string>& names, int last_flags) {
    int fd = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < names.size() && fd >= 0; ++i) {
        const int next = ::openat(fd, names[i].c_str(), i + 1 == names.size() ? last_flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Removes the entry `name` of the folder `parent` with everything below it.
inline void remove_tree_at(int parent, const char* name) {
    if (::unlinkat(parent, name, 0) == 0) return;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (DIR* listing = ::fdopendir(fd)) {
        std::vector<std::string> entries;
        while (const dirent* entry = ::readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") entries.emplace_back(entry->d_name);
        for (const std::string& entry : entries) remove_tree_at(fd, entry.c_str());
        ::closedir(listing);
    } else {
        ::close(fd);
    }
    (void)::unlinkat(parent, name, AT_REMOVEDIR);
}

inline void remove_tree(const std::filesystem::path& base, const std::string& name) {
    const int fd = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    remove_tree_at(fd, name.c_str());
    ::close(fd);
}

}  // namespace quorvex::test
