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
Result<std::filesystem::path> macro_output_path(const records::Macro& macro, const std::string& input_path);

}  // namespace quorvex::settings
