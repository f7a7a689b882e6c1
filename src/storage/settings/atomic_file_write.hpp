#pragma once
// Replacing a whole file so that a reader sees either the old or the new
// content, never a truncated mix, whatever fails on the way.

#include <filesystem>
#include <string_view>

#include "common/error.hpp"

namespace quorvex::settings {

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. On failure `path` is untouched and the temporary
// file is removed. Errors carry the system's message.
Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorvex::settings
