#pragma once
// The desktop program's version and where it asks for newer ones. The
// update endpoint is set per deployment, as the build setting
// QUORVEX_UPDATE_ENDPOINT.

#include <string_view>

namespace quorvex::app {

inline constexpr std::string_view APP_VERSION = "1.0.2";

// The update manifest's address template; empty when the build sets none.
std::string_view configured_update_endpoint();

}  // namespace quorvex::app
