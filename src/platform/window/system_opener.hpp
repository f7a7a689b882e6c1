#pragma once
// Opens addresses and local paths with the desktop's default handler.

#include <string>

#include "common/error.hpp"

namespace quorvex::window {

// Opens a URI (https:, mailto:, file:, ...) with its default application.
Status open_uri_with_default_handler(const std::string& uri);
// Opens a local file or folder with its default application.
Status open_path_with_default_handler(const std::string& path);

}  // namespace quorvex::window
