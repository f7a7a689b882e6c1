/*
 * Serves embedded assets for page requests. The request path loses one trailing slash, is
 * percent-decoded and repaired to valid UTF-8, and is then looked up under several candidate keys
 * in turn, ending with the index page. The first key found becomes a PageAnswer. Its content type
 * comes from the leading bytes, or failing that from the key's extension. HTML answers get the
 * style nonce applied to the body and a policy completed from the base policy, the asset's hashes
 * and that same nonce. When no candidate exists, the result is empty.
 */
#include "lib/desktop/page_request.hpp"

#include <array>

#include "lib/desktop/security_policy.hpp"

namespace quorvex::desktop {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Replaces every ill-formed UTF-8 sequence by U+FFFD.
std::string sanitize_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        std::size_t length = 0;
        // Bounds for the second byte only; later continuation bytes always use 0x80–0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 < 0x80) length = 1;
        else if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            // Narrowing these bounds for E0, ED, F0 and F4 rejects overlong forms, surrogates and
            // code points above U+10FFFF.
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        }
        // A valid lead byte counts as the first good byte; an invalid lead leaves length and valid
        // at 0.
        std::size_t valid = length ? 1 : 0;
        for (std::size_t k = 1; k < length && i + k < in.size(); ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
            if (b < min || b > max) break;
            ++valid;
        }
        // A sequence cut short by the end of the input also lands in the replacement branch.
        if (length && valid == length) {
            out.append(in.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Skips the longest well-formed prefix, so one bad sequence yields one U+FFFD; e.g. E2
            // 82 41 gives U+FFFD for E2 82, then 41 is kept as "A".
            i += std::max<std::size_t>(valid, 1);
        }
    }
    return out;
}

// Only `text` is lowercased, so `suffix` must already be lowercase.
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
        // A '%' without two hex digits after it, as in "%4" or "%zz", is kept literally.
        if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
            i += 2;
        } else {
            bytes += path[i];
        }
    }
    // Decoded bytes such as "%FF" may not be UTF-8, so the result is repaired here.
    return sanitize_utf8(bytes);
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
    // Signatures are checked before extensions, so the content decides over a misleading name.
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
    // Falls back here when neither the bytes nor the extension are recognised.
    return "application/octet-stream";
}

std::optional<PageAnswer> serve_page_request(const EmbeddedAssetTable& assets, std::string_view base_policy,
                                             std::string_view request_path, std::uint64_t nonce) {
    std::string_view raw = request_path;
    // E.g. "/docs/" becomes "/docs" and then "docs", giving the keys "/docs", "/docs.html",
    // "/docs/index.html" and "/index.html".
    if (raw.ends_with('/')) raw.remove_suffix(1);
    std::string path = percent_decode_path(raw);
    // A request for "/" or "" ends up empty here and serves the index page.
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        // Only one leading slash is removed, so each key starts with exactly one "/".
        path.erase(0, 1);
    }

    const std::array<std::string, 4> candidates{"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                                "/index.html"};
    for (const auto& key : candidates) {
        auto bytes = assets.get(key);
        if (!bytes) continue;
        PageAnswer answer{key, std::move(*bytes), "", std::nullopt};
        answer.content_type = content_type_for(key, answer.body);
        if (key.ends_with(".html")) {
            answer.body = apply_style_nonce(answer.body, nonce);
            answer.policy = complete_policy(base_policy, assets.hashes(key), nonce);
            // HTML is typed by its key even when its bytes matched a signature.
            answer.content_type = "text/html";
        }
        return answer;
    }
    return std::nullopt;
}

}  // namespace quorvex::desktop
