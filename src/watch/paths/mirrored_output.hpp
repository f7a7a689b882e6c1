#pragma once
// Where a watched file's output goes: its folder relative to the watched
// folder is rebuilt under the output folder (sub/storm.jpg -> out/sub/storm.webp),
// so files of one name in different sub-folders never replace each other's
// outputs. Files at the top level go straight into the output folder.

#include <filesystem>

#include "common/error.hpp"
#include "common/output_place.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::watch {

struct WatchFolders {
    std::filesystem::path watched;  // as given to the watcher
    std::filesystem::path output;
    bool recursive = false;
};

// Where the output of `input`, a path the watcher reported, goes: its
// relative folder below the output folder, a place confined to the output
// folder (the conversion refuses a link or a non-folder on the way, and a link
// as the file, when it opens them to write). The stem is the input's, or
// "output" when it has none usable. Refused here: a path that does not lie
// below the watched folder or whose relative part holds "." or ".."; an output
// that would land in the watched tree (the watched folder lying inside the
// output folder).
Result<OutputPlace> mirrored_output_path(const WatchFolders& folders, const std::filesystem::path& input,
                                         records::OutputFormat format);

}  // namespace quorvex::watch
