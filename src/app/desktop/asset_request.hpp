#pragma once
// Serves a local file to the page through the asset scheme:
// "<scheme>://localhost/" + encodeURIComponent(absolute path). Only files
// inside the asset scope are served.

#include <string_view>

#include "app/desktop/folder_scope.hpp"
#include "platform/window/scheme_reply.hpp"

namespace quorvex::desktop {

// The file to stream (status 200) or a refusal (403 outside the scope, 404
// for what does not exist or is no file).
window::SchemeReply serve_asset_request(const FolderScope& scope, std::string_view request_path);

}  // namespace quorvex::desktop
