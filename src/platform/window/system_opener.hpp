#pragma once
// Opens web addresses with the desktop's default handler (local paths go
// through platform/opener).

#include <string>

#include "common/error.hpp"

namespace quorvex::window {

// Opens a URI (https:, mailto:, file:, ...) with its default application.
Status open_uri_with_default_handler(const std::string& uri);

}  // namespace quorvex::window
