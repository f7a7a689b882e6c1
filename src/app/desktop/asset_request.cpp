#include "app/desktop/asset_request.hpp"

#include <filesystem>

#include "app/desktop/page_request.hpp"

namespace quorvex::desktop {

window::SchemeReply serve_asset_request(const FolderScope& scope, std::string_view request_path) {
    window::SchemeReply reply;
    std::string_view raw = request_path;
    if (raw.starts_with('/')) raw.remove_prefix(1);
    std::string path = percent_decode_path(raw);
    if (!path.starts_with('/')) path.insert(path.begin(), '/');

    // A missing file and one outside the scope are refused alike, so the
    // answer tells nothing about what exists outside it.
    auto resolved = scope.resolve(path);
    if (!resolved) {
        reply.status = 403;
        reply.error = resolved.error().outermost();
        return reply;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*resolved, ec)) {
        reply.status = 404;
        reply.error = "Not a file: " + path;
        return reply;
    }
    reply.content_type = content_type_for(resolved->string(), "");
    reply.file = *resolved;
    return reply;
}

}  // namespace quorvex::desktop
