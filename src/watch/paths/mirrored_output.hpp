#pragma once
// Where a watched file's output goes: its folder relative to the watched
// folder is rebuilt under the output folder (sub/storm.jpg -> out/sub/storm.webp),
// so files of one name in different sub-folders never replace each other's
// outputs. Files at the top level go straight into the output folder.

#include <filesystem>

#include "common/error.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::watch {

struct WatchFolders {
    std::filesystem::path watched;  // as given to the watcher
    std::filesystem::path output;
    bool recursive = false;
};

// The output path of `input`, a path the watcher reported: the watched folder,
// as given, joined with the entry's relative name. The stem is the input's, or
// "output" when it has none usable. Refused, so that nothing is written
// outside the output folder or where the watch would see it: a path that does
// not lie below the watched folder or whose relative part holds "." or "..";
// a folder on the way to the output that exists as a link or as no folder; an
// output that would land in the watched tree (the watched folder lying inside
// the output folder).
Result<std::filesystem::path> mirrored_output_path(const WatchFolders& folders, const std::filesystem::path& input,
                                                   records::OutputFormat format);

}  // namespace quorvex::watch
