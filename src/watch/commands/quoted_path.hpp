#pragma once
// A path as a double-quoted text for messages: backslashes and double quotes
// escaped, characters that cannot be printed written as hexadecimal escapes
// (\u{..} for control characters, \x.. for bytes that are not UTF-8).

#include <string>
#include <string_view>

namespace quorvex::watch {

std::string quoted_path(std::string_view path);

}  // namespace quorvex::watch
