#pragma once
// The two flows of the console program. Each prints its result lines on
// standard output and returns an error chain on failure.

#include "cli_command.hpp"
#include "common/error.hpp"

namespace quorvex::cli {

Status run_info(const InfoCommand& command);
Status run_convert(const ConvertCommand& command);

}  // namespace quorvex::cli
