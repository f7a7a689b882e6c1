#pragma once
// Text helpers for bytes that are meant to be UTF-8 but may not be (paths).

#include <string>
#include <string_view>

namespace quorvex {

bool is_valid_utf8(std::string_view bytes);
// Invalid sequences replaced by U+FFFD, as paths are shown to users.
std::string to_lossy_utf8(std::string_view bytes);
// ASCII letters lower-cased, everything else kept.
std::string ascii_lower(std::string_view text);

}  // namespace quorvex
