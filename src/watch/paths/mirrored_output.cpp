#include "watch/paths/mirrored_output.hpp"

#include <optional>

#include "converter/commands/output_names.hpp"
#include "watch/paths/output_inside_watch.hpp"

namespace quorvex::watch {

namespace fs = std::filesystem;

namespace {

// The components of `path` after those of `folder`, when `path` lies at or
// below `folder` (compared component by component, not as text).
std::optional<fs::path> relative_below(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        if (f->empty()) continue;  // trailing separator
        if (p == path.end() || *p != *f) return std::nullopt;
        ++p;
    }
    fs::path rest;
    for (; p != path.end(); ++p) rest /= *p;
    return rest;
}

bool stays_below(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute()) return false;
    for (const fs::path& part : relative)
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

}  // namespace

Result<OutputPlace> mirrored_output_path(const WatchFolders& folders, const fs::path& input,
                                         records::OutputFormat format) {
    const auto relative = relative_below(input, folders.watched);
    if (!relative || !stays_below(*relative))
        return fail("Path does not lie inside the watched folder, refusing to convert it: " + input.string());

    const fs::path sub_folder = relative->parent_path();
    fs::path folder = folders.output;
    if (!sub_folder.empty()) folder /= sub_folder;
    // Possible only when the watched folder lies inside the output folder; the
    // output would be taken for a new file there, and could replace one.
    if (!sub_folder.empty() && output_inside_watch(folders.watched, folder, folders.recursive))
        return fail("Output would land inside the watched folder, refusing to write it: " + folder.string());

    const fs::path output =
        converter::output_path_for(folder.string(), converter::output_stem_of(input.string()), "", format);
    return OutputPlace::confined(folders.output, sub_folder, output);
}

}  // namespace quorvex::watch
