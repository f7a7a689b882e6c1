#pragma once
// The desktop program from its entry to its exit.

#include <optional>
#include <string>
#include <vector>

namespace quorvex::desktop {

// The file named by the first argument after the program path, when it is an
// existing regular file (links followed); later arguments are ignored.
std::optional<std::string> initial_file_from_args(const std::vector<std::string>& args);

// Builds and runs the application; ends the process with status 0 when the
// window has closed, or at once on a fatal start-up failure.
[[noreturn]] void run(std::optional<std::string> initial_file);

}  // namespace quorvex::desktop
