/*
 * Compares paths by component, so a folder that is only a text prefix never matches.
 */
#include "watch/paths/path_below.hpp"

namespace quorvex::watch {

namespace fs = std::filesystem;

std::optional<fs::path> relative_below(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        if (f->empty()) continue;  // trailing separator
        if (p == path.end() || *p != *f) return std::nullopt;
        ++p;
    }
    fs::path rest;
    // Joins the leftover components: in/sub/a.jpg below in gives sub/a.jpg.
    for (; p != path.end(); ++p) rest /= *p;
    return rest;
}

}  // namespace quorvex::watch
