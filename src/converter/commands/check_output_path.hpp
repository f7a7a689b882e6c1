#pragma once
// The checks on a single conversion's output path, made before the guard is
// taken so a bad path is reported with its own message.

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quorvex::converter {

// Absolute, not an existing folder, not an existing file that may not be
// replaced (a device, FIFO or socket, or one the user may not write), has a
// parent anchored on an existing root, and no reserved device name as its stem (outputs may be copied to
// Windows machines, where such names cannot be files).
Status check_output_path(const std::string& output_path);

// CON, PRN, AUX, NUL, COM0..COM9 and LPT0..LPT9, compared upper-cased.
bool is_reserved_device_name(std::string_view stem);

}  // namespace quorvex::converter
