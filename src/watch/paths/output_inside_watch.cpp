/*
 * Decides whether an output folder would feed back into a watch, by resolving both paths and
 * comparing their components.
 */
#include "watch/paths/output_inside_watch.hpp"

#include <algorithm>
#include <system_error>

namespace quorvex::watch {

namespace fs = std::filesystem;

namespace {

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(path, ec);
    // When weakly_canonical reports an error, the absolute, lexically normalised form still
    // removes "." and "..".
    if (ec) full = fs::absolute(path, ec).lexically_normal();
    // "a/b/" and "a/b" are the same folder.
    if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
    return full;
}

}  // namespace

bool output_inside_watch(const fs::path& watch_dir, const fs::path& output_dir, bool recursive) {
    const fs::path watched = resolved(watch_dir);
    const fs::path output = resolved(output_dir);
    if (output == watched) return true;
    if (!recursive) return false;
    // The output lies below when every watched component matches its start: for /in and /in/out, w
    // reaches the end.
    const auto [w, o] = std::mismatch(watched.begin(), watched.end(), output.begin(), output.end());
    return w == watched.end();
}

}  // namespace quorvex::watch
