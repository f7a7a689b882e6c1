#pragma once
// Small UTF-8 helpers for the names the commands look at (stems, extensions)
// and for path text sent to the page.

#include <string>
#include <string_view>

#include "common/text.hpp"  // is_valid_utf8, to_lossy_utf8

namespace quorvex::converter {

// Unicode simple case mapping of valid UTF-8 text (ASCII-only when the
// system has no UTF-8 character table).
std::string unicode_upper(std::string_view text);
std::string unicode_lower(std::string_view text);

// Number of code points of valid UTF-8 text.
std::size_t code_point_count(std::string_view text);

}  // namespace quorvex::converter
