#include "app/desktop/asset_request.hpp"

#include <charconv>
#include <filesystem>
#include <optional>

#include "app/desktop/page_request.hpp"
#include "converter/formats/thumbnail.hpp"

namespace quorvex::desktop {

namespace {

constexpr std::string_view kThumbnailPrefix = "thumbnail/";

window::SchemeReply refusal(int status, std::string error) {
    window::SchemeReply reply;
    reply.status = status;
    reply.error = std::move(error);
    return reply;
}

// The file a request names, inside the scope, or the refusal to send.
Result<std::filesystem::path> scoped_file(const FolderScope& scope, std::string_view encoded, int& status) {
    std::string path = percent_decode_path(encoded);
    if (!path.starts_with('/')) path.insert(path.begin(), '/');

    // A missing file and one outside the scope are refused alike, so the
    // answer tells nothing about what exists outside it.
    auto resolved = scope.resolve(path);
    if (!resolved) {
        status = 403;
        return resolved;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*resolved, ec)) {
        status = 404;
        return fail("Not a file: " + path);
    }
    return resolved;
}

// The one open of a file to serve. The look above went by name, and the path
// may lead elsewhere by now: the scope is decided again on what was opened.
Result<ScopedFile> open_scoped(const FolderScope& scope, const std::filesystem::path& path, int& status) {
    auto opened = scope.open(path);
    if (!opened) {
        status = 403;
        return opened;
    }
    if (!require_regular_file(opened->file)) {
        status = 404;
        return fail("Not a file: " + path.string());
    }
    return opened;
}

// "<edge>/<encoded path>" after the prefix.
std::optional<std::uint32_t> thumbnail_edge(std::string_view& rest) {
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::uint32_t edge = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + slash, edge);
    if (ec != std::errc{} || end != rest.data() + slash) return std::nullopt;
    if (edge < converter::kMinThumbnailEdge || edge > converter::kMaxThumbnailEdge) return std::nullopt;
    rest.remove_prefix(slash + 1);
    return edge;
}

window::SchemeReply serve_thumbnail(const FolderScope& scope, std::string_view rest, ThumbnailCache* thumbnails) {
    const auto edge = thumbnail_edge(rest);
    if (!edge || thumbnails == nullptr) return refusal(404, "Not found: thumbnail/" + std::string(rest));
    int status = 200;
    auto file = scoped_file(scope, rest, status);
    if (!file) return refusal(status, file.error().outermost());

    window::SchemeReply reply;
    reply.deferred = [scope, thumbnails, path = std::move(*file), edge = *edge]() {
        thumbnails->before_open(path);
        int status = 200;
        auto opened = open_scoped(scope, path, status);
        if (!opened) return refusal(status, opened.error().outermost());
        auto made = thumbnails->get(*opened, edge);
        // Not decodable here either: the page shows its icon as for any picture it cannot load.
        if (!made) return refusal(404, made.error().joined());
        window::SchemeReply answer;
        answer.content_type = "image/webp";
        answer.body = **made;
        return answer;
    };
    return reply;
}

}  // namespace

window::SchemeReply serve_asset_request(const FolderScope& scope, std::string_view request_path,
                                        ThumbnailCache* thumbnails) {
    std::string_view raw = request_path;
    if (raw.starts_with('/')) raw.remove_prefix(1);
    // A file's own address starts with its encoded "/" ("%2F"), so the prefix names no file.
    if (raw.starts_with(kThumbnailPrefix)) return serve_thumbnail(scope, raw.substr(kThumbnailPrefix.size()), thumbnails);

    int status = 200;
    auto file = scoped_file(scope, raw, status);
    if (!file) return refusal(status, file.error().outermost());
    auto opened = open_scoped(scope, *file, status);
    if (!opened) return refusal(status, opened.error().outermost());
    window::SchemeReply reply;
    reply.content_type = content_type_for(opened->path.string(), "");
    reply.file = std::move(opened->file);
    return reply;
}

}  // namespace quorvex::desktop
