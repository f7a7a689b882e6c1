#pragma once
// Serves one request of the page scheme from the embedded assets: path
// fallbacks, content types, and the security policy of HTML answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop/embedded_assets.hpp"

namespace quorvex::desktop {

struct PageAnswer {
    std::string key;  // the asset that answered ("/index.html")
    std::string body;
    std::string content_type;
    std::optional<std::string> policy;  // set for HTML answers
};

// Percent-decodes a URI path; invalid UTF-8 becomes U+FFFD.
std::string percent_decode_path(std::string_view path);

// The content type of an asset, by its content signature, then its extension.
std::string content_type_for(std::string_view key, std::string_view bytes);

// Answers the request path (as sent, percent-encoded) or nothing when not
// even the fallback document exists. `nonce` completes an HTML answer.
std::optional<PageAnswer> serve_page_request(const EmbeddedAssetTable& assets, std::string_view base_policy,
                                             std::string_view request_path, std::uint64_t nonce);

}  // namespace quorvex::desktop
