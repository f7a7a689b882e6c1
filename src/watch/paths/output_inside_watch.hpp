#pragma once
// A watch must not see its own outputs: they would be converted again
// without end (and an output may overwrite one of its inputs).

#include <filesystem>

namespace quorvex::watch {

// True when the output folder is the watched folder or, in a recursive
// watch, lies below it. Both are compared after links and ".." are resolved
// (the output folder need not exist yet).
bool output_inside_watch(const std::filesystem::path& watch_dir, const std::filesystem::path& output_dir,
                         bool recursive);

}  // namespace quorvex::watch
