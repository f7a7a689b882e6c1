// XDG flavour of the per-user folders.

#include "platform/user_dirs/user_dirs.hpp"

#include "common/regular_file.hpp"

#include <cstdlib>
#include <sstream>
#include <optional>
#include <string>
#include <system_error>

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;

// user-dirs.dirs holds a handful of lines.
constexpr std::size_t kMaxUserDirsBytes = 1024 * 1024;

// The XDG rules ignore unset, empty and relative values.
std::optional<fs::path> absolute_env_path(const char* name) {
    // Example: a relative HOME such as home/me gives nullopt, just as if it were unset.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// The variable when it holds an absolute path, else home joined with the default. It fails only
// when home itself is unusable: with XDG_CONFIG_HOME unset and HOME=/home/u, the configuration
// root is /home/u/.config.
Result<fs::path> base_dir(const char* env_name, const fs::path& home_relative_default) {
    if (auto from_env = absolute_env_path(env_name)) return *from_env;
    auto home = home_dir();
    if (!home) return std::unexpected(home.error());
    return *home / home_relative_default;
}

// One line of user-dirs.dirs, `XDG_<KEY>_DIR="$HOME/Some Folder"` or an
// absolute quoted path; anything else is skipped as the XDG tools do.
std::optional<fs::path> parse_user_dirs_line(std::string_view line, std::string_view key, const fs::path& home) {
    // Blanks are allowed before the key, around the '=' and before the opening quote.
    auto skip_blanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    // A prefix match only: what follows the key must be blanks and then '='. So a line starting
    // XDG_DOWNLOAD_DIRS= does not match XDG_DOWNLOAD_DIR, because 'S' is not '='.
    if (!line.starts_with(key)) return std::nullopt;
    line.remove_prefix(key.size());
    skip_blanks();
    if (!line.starts_with('=')) return std::nullopt;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with('"')) return std::nullopt;
    line.remove_prefix(1);

    bool relative_to_home = false;
    // $HOME must be followed by '/' or the closing quote. "$HOME" alone yields an empty value and
    // so home itself, while "$HOMEX/a" is rejected.
    if (line.starts_with("$HOME")) {
        std::string_view rest = line.substr(5);
        if (!rest.starts_with('/') && !rest.starts_with('"')) return std::nullopt;
        relative_to_home = true;
        line = rest;
        if (line.starts_with('/')) line.remove_prefix(1);
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }

    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            closed = true;
            break;
        }
        if (c == '\\' && i + 1 < line.size()) c = line[++i];
        value.push_back(c);
    }
    // A value with no closing quote skips the whole line.
    if (!closed) return std::nullopt;
    if (!relative_to_home) return fs::path(value);
    if (value.empty()) return home;
    return home / value;
}

// Fails when home is unusable, even if the file would name an absolute folder.
Result<fs::path> user_dir(std::string_view key, const char* fallback_name) {
    auto home = home_dir();
    if (!home) return std::unexpected(home.error());

    std::optional<fs::path> found;
    // A file that cannot be read (absent, a pipe, a device, far too large)
    // counts as absent: the usual folders below home stand.
    if (auto config = roaming_app_data_dir()) {
        auto text = read_regular_file(*config / "user-dirs.dirs", kMaxUserDirsBytes);
        std::istringstream lines(text ? *text : std::string());
        std::string line;
        // The last assignment wins, as when the file is sourced by a shell.
        while (std::getline(lines, line)) {
            if (auto path = parse_user_dirs_line(line, key, *home)) found = std::move(*path);
        }
    }
    // Example: with no matching line and HOME=/home/u, documents_dir gives /home/u/Documents; this
    // is also the result when the configuration root itself cannot be found.
    if (found) return *found;
    return *home / fallback_name;
}

}  // namespace

// Unlike the other roots, this one has no fallback: an unset, empty or relative HOME is an error.
Result<fs::path> home_dir() {
    if (auto home = absolute_env_path("HOME")) return *home;
    return fail("Home folder not found: HOME is not set to an absolute path");
}

Result<fs::path> roaming_app_data_dir() { return base_dir("XDG_CONFIG_HOME", ".config"); }

// An error from the root is passed through unchanged.
Result<fs::path> app_data_dir() {
    auto root = roaming_app_data_dir();
    if (!root) return root;
    return *root / kAppIdentifier;
}

Result<fs::path> data_home_dir() { return base_dir("XDG_DATA_HOME", fs::path(".local") / "share"); }

Result<fs::path> log_dir() {
    auto root = data_home_dir();
    if (!root) return root;
    return *root / kAppIdentifier / "logs";
}

Result<fs::path> documents_dir() { return user_dir("XDG_DOCUMENTS_DIR", "Documents"); }
Result<fs::path> downloads_dir() { return user_dir("XDG_DOWNLOAD_DIR", "Downloads"); }
Result<fs::path> pictures_dir() { return user_dir("XDG_PICTURES_DIR", "Pictures"); }
Result<fs::path> desktop_dir() { return user_dir("XDG_DESKTOP_DIR", "Desktop"); }

// std::filesystem looks at TMPDIR and related variables before /tmp, and reports an error when the
// path it finds is not an existing folder.
Result<fs::path> temp_dir() {
    std::error_code error;
    fs::path path = fs::temp_directory_path(error);
    if (error) return fail("Temporary folder not found: " + error.message());
    return path;
}

}  // namespace quorvex::platform
