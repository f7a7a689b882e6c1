#pragma once
// The presets and macros that ship with the program. They are never stored:
// every listing rebuilds them ahead of the user's own entries.

#include <array>
#include <vector>

#include "records/settings.hpp"

namespace quorvex::settings {

extern const std::array<records::ConversionPreset, 7> BUILTIN_PRESETS;
extern const std::array<records::Macro, 3> BUILTIN_MACROS;

// The built-in macros in table order, then the custom ones as stored.
std::vector<records::Macro> all_macros(const std::vector<records::Macro>& custom_macros);

}  // namespace quorvex::settings
