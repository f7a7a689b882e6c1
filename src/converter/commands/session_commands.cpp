/*
 * Thin commands over ConverterState, a two-number JSON form of the session statistics, and
 * open_path, which checks the path with stat and, for a regular file, opens the folder that holds
 * it.
 */
#include "converter/commands/session_commands.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "records/json_write.hpp"

namespace quorvex::converter {

Status cancel_conversion(ConverterState& state) {
    // request_cancel returning false means there is no run to cancel, which is reported as an
    // error.
    if (!state.request_cancel()) return fail("No conversion in progress");
    return {};
}

std::optional<records::ConversionProgress> get_conversion_progress(const ConverterState& state) {
    return state.progress();
}

std::string serialize_session_stats(const SessionStats& stats) {
    return records::json_text([&](records::JsonWriter& w) {
        // An array, not an object: bytes saved first, then files converted.
        w.begin_array();
        w.u64(stats.bytes_saved);
        w.u64(stats.files_converted);
        w.end_array();
    });
}

Status open_path(PathOpener& opener, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail("Path does not exist: " + path);

    std::string target = path;
    // Only regular files are swapped for their folder; folders and other kinds are opened as
    // given.
    if (S_ISREG(st.st_mode)) {
        std::string trimmed = path;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
        const std::filesystem::path as_path(trimmed);
        // "a/photo.jpg" gives "a"; a bare "photo.jpg" has an empty parent and becomes ".".
        if (as_path.has_relative_path()) {
            target = as_path.parent_path().string();
            // A bare file name lives in the working folder.
            if (target.empty()) target = ".";
        }
    }
    if (auto opened = opener.open_local_path(target); !opened)
        return fail("Failed to open path: " + opened.error().outermost());
    return {};
}

}  // namespace quorvex::converter
