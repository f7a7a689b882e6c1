#pragma once
// The "Convert with Quorvex" entry of the file manager's menu for image
// files. On Linux it is one per-user desktop entry, named after the verb,
// that lists the images' MIME types and starts the desktop program with the
// chosen file as its only argument.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quorvex::integration {

inline constexpr std::string_view SHELL_VERB = "Quorvex.Convert";
inline constexpr std::string_view SHELL_MENU_TEXT = "Convert with Quorvex";
// The extensions the entry is offered for (lower case, without the dot).
inline constexpr std::array<std::string_view, 12> SHELL_EXTENSION_TYPES = {
    "png", "jpg", "jpeg", "webp", "gif", "bmp", "tiff", "tif", "ico", "avif", "heic", "heif"};

// The entry's file name: the verb with ".desktop".
std::string shell_entry_file_name();

// The MIME types of SHELL_EXTENSION_TYPES, in that order, each once.
std::vector<std::string_view> shell_extension_mime_types();

// The whole entry that starts `program` with the chosen file. A program path
// that is not valid UTF-8 is written with U+FFFD in place of the invalid part.
std::string shell_entry_text(const std::filesystem::path& program);

// Enabling writes (or rewrites) the entry for the running program;
// disabling removes it. "Couldn't resolve current_exe: {e}" when the
// program's own path cannot be read.
Status set_shell_extension(bool enabled);
// The same for a given program path (the running one in set_shell_extension).
Status enable_shell_extension_for(const std::filesystem::path& program);

// True when the entry exists and offers itself for PNG files.
bool is_shell_extension_registered();

}  // namespace quorvex::integration
