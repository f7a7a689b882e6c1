#pragma once

#include <string>

#include "common/error.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

// Converts one file with the macro of that name (built-ins first, then the
// custom ones from the settings file); see run_macro.cpp.
Result<records::ConversionResult> run_macro(const std::string& name, const std::string& input_path);

}  // namespace quorvex::converter
