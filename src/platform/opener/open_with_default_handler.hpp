#pragma once
// Hands a local file or folder to the desktop's default handler (xdg-open)
// without waiting for the handler.

#include <string>

#include "common/error.hpp"

namespace quorvex::platform {

// Fails when the opener cannot be started; the handler's own outcome is not awaited.
Status open_with_default_handler(const std::string& path);

}  // namespace quorvex::platform
