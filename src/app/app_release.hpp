#pragma once
// The desktop program's version and where it asks for newer ones. The
// update host is set per deployment.

#include <string_view>

namespace quorvex::app {

inline constexpr std::string_view APP_VERSION = "1.0.2";
inline constexpr std::string_view UPDATE_ENDPOINT =
    "https://updates.quorvex.example/updates/{{target}}-{{arch}}/{{current_version}}.json";

}  // namespace quorvex::app
