#include "converter/commands/check_output_path.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "common/atomic_write.hpp"
#include "common/text.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

bool has_metadata(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool names_directory(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path without trailing separators, so "/a/b/" has the parent "/a" and
// the file name "b" (a bare "/" stays as it is).
fs::path without_trailing_separators(const std::string& text) {
    std::string trimmed = text;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    return fs::path(trimmed);
}

// The parent, or nothing for a path that is only a root (or empty).
std::optional<fs::path> parent_of(const fs::path& path) {
    if (!path.has_relative_path()) return std::nullopt;
    return path.parent_path();
}

}  // namespace

bool is_reserved_device_name(std::string_view stem) {
    const std::string upper = unicode_upper(stem);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    if (upper.size() == 4 && code_point_count(upper) == 4) {
        const std::string_view prefix = std::string_view(upper).substr(0, 3);
        const char last = upper[3];
        return (prefix == "COM" || prefix == "LPT") && last >= '0' && last <= '9';
    }
    return false;
}

Status check_output_path(const std::string& output_path) {
    const fs::path path = without_trailing_separators(output_path);
    if (!path.is_absolute()) return fail("Output path must be absolute: " + output_path);
    if (names_directory(path)) return fail("Output path is a directory, expected a file: " + output_path);
    if (auto ok = check_replaceable(path, "Output path"); !ok) return ok;

    const auto parent = parent_of(path);
    if (!parent) return fail("Output path has no parent: " + output_path);
    if (!parent->empty() && !has_metadata(*parent)) {
        // Missing folders are created by the engine, but only below a root that exists.
        fs::path topmost = *parent;
        while (const auto up = parent_of(topmost)) {
            if (up->empty() || *up == topmost) break;
            topmost = *up;
        }
        if (!has_metadata(topmost)) return fail("Output directory has no real anchor on disk: " + parent->string());
    }

    if (path.has_stem()) {
        const std::string stem = path.stem().string();
        if (is_valid_utf8(stem) && is_reserved_device_name(stem)) return fail("Reserved Windows device name: " + stem);
    }
    return {};
}

}  // namespace quorvex::converter
