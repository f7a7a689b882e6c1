/*
 * Answers page-scheme requests from the embedded asset table. serve_page_request decodes the path
 * with percent_decode_path, tries up to four asset keys in turn and types the found bytes with
 * content_type_for. For an HTML key it passes the body to apply_style_nonce and the asset's script
 * hashes to complete_policy, both with the caller's nonce.
 */
#include "app/desktop/page_request.hpp"

#include <array>

#include "common/text.hpp"
#include "app/desktop/security_policy.hpp"

namespace quorvex::desktop {

namespace {

// Value of one hex digit in either case, or -1 so that a malformed escape is refused.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only the text side is lowered, so the suffix must be lower case, as every extension entry is;
// "/LOGO.PNG" matches ".png".
bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = text[text.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string percent_decode_path(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // An escape needs two hex digits after '%'. Otherwise the '%' stays a literal byte, so
        // "%zz" passes through unchanged. Decoded bytes may form invalid UTF-8, which the final
        // conversion repairs.
        if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
            i += 2;
        } else {
            bytes += path[i];
        }
    }
    return to_lossy_utf8(bytes);
}

std::string content_type_for(std::string_view key, std::string_view bytes) {
    struct Signature {
        std::string_view magic;
        const char* type;
    };
    static constexpr std::array<Signature, 8> signatures{{
        {"\x89PNG\r\n\x1a\n", "image/png"},
        {"\xFF\xD8\xFF", "image/jpeg"},
        {"GIF8", "image/gif"},
        {std::string_view("\x00\x01\x00\x00", 4), "font/ttf"},
        {"OTTO", "font/otf"},
        {"wOFF", "font/woff"},
        {"wOF2", "font/woff2"},
        {std::string_view("\x00\x00\x01\x00", 4), "image/vnd.microsoft.icon"},
    }};
    // Signatures win over the extension: a key ending ".txt" whose bytes start with a listed
    // signature gets that signature's type.
    for (const auto& s : signatures) {
        if (bytes.starts_with(s.magic)) return s.type;
    }
    struct Extension {
        std::string_view suffix;
        const char* type;
    };
    static constexpr std::array<Extension, 24> extensions{{
        {".html", "text/html"},       {".htm", "text/html"},        {".js", "text/javascript"},
        {".mjs", "text/javascript"},  {".css", "text/css"},         {".json", "application/json"},
        {".svg", "image/svg+xml"},    {".png", "image/png"},        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},     {".woff", "font/woff"},       {".webp", "image/webp"},
        {".ico", "image/vnd.microsoft.icon"}, {".txt", "text/plain"},
        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},      {".gif", "image/gif"},
        {".bmp", "image/bmp"},        {".avif", "image/avif"},      {".heic", "image/heic"},
        {".heif", "image/heif"},      {".tif", "image/tiff"},       {".tiff", "image/tiff"},
        {".otf", "font/otf"},
    }};
    for (const auto& e : extensions) {
        if (ends_with_ci(key, e.suffix)) return e.type;
    }
    return "application/octet-stream";
}

std::optional<PageAnswer> serve_page_request(const EmbeddedAssetTable& assets, std::string_view base_policy,
                                             std::string_view request_path, std::uint64_t nonce) {
    std::string_view raw = request_path;
    // One trailing slash is dropped before decoding, so "/docs/" is looked up like "/docs"; an
    // encoded "%2F" at the end stays.
    if (raw.ends_with('/')) raw.remove_suffix(1);
    std::string path = percent_decode_path(raw);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }

    // "/docs/" gives path "docs" and the keys "/docs", "/docs.html", "/docs/index.html", then
    // "/index.html" as the fallback for any path; the root "/" tries "/index.html" first.
    const std::array<std::string, 4> candidates{"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                                "/index.html"};
    for (const auto& key : candidates) {
        auto bytes = assets.get(key);
        if (!bytes) continue;
        PageAnswer answer{key, std::move(*bytes), "", std::nullopt};
        // For an HTML key the type is then forced to text/html, overriding whatever the signature
        // check picked from the raw bytes.
        answer.content_type = content_type_for(key, answer.body);
        if (key.ends_with(".html")) {
            answer.body = apply_style_nonce(answer.body, nonce);
            answer.policy = complete_policy(base_policy, assets.hashes(key), nonce);
            answer.content_type = "text/html";
        }
        return answer;
    }
    return std::nullopt;
}

}  // namespace quorvex::desktop
