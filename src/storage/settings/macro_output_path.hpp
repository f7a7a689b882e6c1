#pragma once
// Where a macro writes its output: <folder>/<input stem><suffix>.<format extension>.

#include <filesystem>
#include <string>

#include "common/error.hpp"
#include "records/settings.hpp"

namespace quorvex::settings {

// The folder is the macro's outputDir when set, else the input's own folder
// (empty for a bare file name, which leaves the path relative). Fails with
// "Input path has no filename: <input_path>" when the input has no last
// component to take a stem from.
// Also fails, with the message of check_filename_suffix, for a suffix that would
// lead the output out of its folder.
Result<std::filesystem::path> macro_output_path(const records::Macro& macro, const std::string& input_path);

// A suffix is glued to the file name, so a slash, a backslash or a NUL in it
// would name another folder (or cut the name short): such a suffix is refused
// with the message shown to the user, 'Filename suffix must not contain "/", "\" or a NUL character'.
Status check_filename_suffix(const std::string& suffix);

}  // namespace quorvex::settings
