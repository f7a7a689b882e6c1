#pragma once
// Parsing a page call's JSON text with its nesting bounded. nlohmann's DOM is
// copied, compared and written recursively, so a call nested a few hundred
// thousand levels deep would overflow the stack long after parsing; such a
// call is cut down while it is parsed, before any DOM is built from it.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvex::app {

// Far above any record (the settings nest about eight levels).
inline constexpr std::size_t MAX_CALL_NESTING = 128;

// The call object of `text`, parsed without recursion. A member of "args"
// that holds anything nested deeper than MAX_CALL_NESTING levels (counting
// from the call object) is replaced by a marker, which the command table
// answers with its argument error. Discarded when the text is not JSON or
// nests too deep outside "args".
nlohmann::json parse_call_message(std::string_view text);

// Whether an argument was replaced for nesting too deep.
bool is_too_deep_argument(const nlohmann::json& value);
// The reason of the argument error for such an argument.
std::string too_deep_reason();

}  // namespace quorvex::app
