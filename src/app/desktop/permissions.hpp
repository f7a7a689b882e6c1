#pragma once
// The permission list of the window: which shell services the page may call.
// The program's own commands are not subject to it.

#include <string_view>

#include "common/error.hpp"

namespace quorvex::desktop {

inline constexpr std::string_view kMainWindowLabel = "main";

// Success when the window may call the service operation; otherwise the
// error "Command {operation} not allowed by ACL".
Status check_permission(std::string_view window_label, std::string_view operation);

}  // namespace quorvex::desktop
