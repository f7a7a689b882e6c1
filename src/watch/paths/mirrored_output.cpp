/*
 * Maps a watched file to its output place: relative_below gives the part below the watched folder,
 * stays_below rejects any part that could climb out, and that part's folder is rebuilt under the
 * output folder before the output name is built and confined there.
 */
#include "watch/paths/mirrored_output.hpp"

#include "converter/commands/output_names.hpp"
#include "watch/paths/output_inside_watch.hpp"
#include "watch/paths/path_below.hpp"

namespace quorvex::watch {

namespace fs = std::filesystem;

namespace {

// Accepts only a non-empty relative path of plain names: "sub/storm.jpg" passes, while "", "/x" or
// "sub/../x" fail.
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

    // For "sub/storm.jpg" this is "sub", so the folder becomes out/sub; a top-level file gives an
    // empty sub-folder and out itself.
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
