#pragma once
// Per-user desktop entries (the freedesktop.org menu and "Open With" files):
// where they live, writing one as a whole, removing one, and the entry
// syntax the writers need. Failures carry the system's message followed by
// " (os error {code})".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quorvex::platform {

// $XDG_DATA_HOME/applications, else ~/.local/share/applications.
Result<std::filesystem::path> user_applications_dir();

// The running program's own file (/proc/self/exe), as program_file_from_link
// resolves it; the system's message when the link cannot be read.
Result<std::filesystem::path> current_executable();

// The file that starts the running program, given the target of its
// /proc/self/exe link: that path when a file is there, else, for a program
// file replaced since it started (" (deleted)" after the path), the file now
// at the path. Fails when no file is at the path.
Result<std::filesystem::path> program_file_from_link(const std::filesystem::path& link_target);

// Writes `text` as the entry `dir`/`file_name`, creating `dir` when missing.
// The entry appears whole or not at all: a temporary file beside it, then a rename.
Status write_desktop_entry(const std::filesystem::path& dir, const std::string& file_name, std::string_view text);

// Removes the entry; an entry that is not there is no failure, anything else is.
Status remove_desktop_entry(const std::filesystem::path& entry);

// The entry's text, or nothing when it cannot be read.
std::optional<std::string> read_desktop_entry(const std::filesystem::path& entry);

// The value of `key` in the [Desktop Entry] group, unescaped; nothing when absent.
std::optional<std::string> desktop_entry_value(std::string_view entry_text, std::string_view key);

// A value escaped for a desktop entry line (backslash, newline, tab, return).
std::string escape_desktop_value(std::string_view value);

// One argument of an Exec line, quoted so that no character in it reads as a
// field code, a separator or a shell character (before value escaping).
std::string quote_exec_argument(std::string_view argument);

// Asks update-desktop-database, when installed, to refresh the folder's MIME
// cache so file managers see the change at once. Its outcome is not reported.
void refresh_desktop_database(const std::filesystem::path& dir);

}  // namespace quorvex::platform
