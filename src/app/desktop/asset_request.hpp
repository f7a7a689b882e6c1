#pragma once
// Serves a local file to the page through the asset scheme:
// "<scheme>://localhost/" + encodeURIComponent(absolute path). Only files
// inside the asset scope are served. A thumbnail of one is asked for as
// "<scheme>://localhost/thumbnail/<edge>/" + encodeURIComponent(path): a
// small WebP whose shorter side is <edge> pixels, made by our own decoders.

#include <string_view>

#include "app/desktop/folder_scope.hpp"
#include "app/desktop/thumbnail_cache.hpp"
#include "platform/window/scheme_reply.hpp"

namespace quorvex::desktop {

// The file to stream (status 200) or a refusal (403 outside the scope, 404
// for what does not exist or is no file, or an edge out of range). A
// thumbnail answer is deferred: it is made off the main thread from
// `thumbnails` (without one, thumbnails are not found).
window::SchemeReply serve_asset_request(const FolderScope& scope, std::string_view request_path,
                                        ThumbnailCache* thumbnails = nullptr);

}  // namespace quorvex::desktop
