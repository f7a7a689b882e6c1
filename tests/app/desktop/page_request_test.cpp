/*
 * Tests serve_page_request, which maps a request path to an embedded asset and builds the answer:
 * the key served, its content type, the body and, for HTML documents, a completed security policy.
 * The nonce given to each call is written into the document's inline style tags and into the
 * policy's style-src, next to the document's recorded script hashes. The fixture assets are built
 * once and shared by all tests. percent_decode_path is tested on its own.
 */
#include "app/desktop/page_request.hpp"

#include <gtest/gtest.h>

#include "app/desktop/security_policy.hpp"
#include "test_assets.hpp"

namespace quorvex::desktop {
namespace {

using test::FixtureAssets;
using test::Files;

// The base policy that each served document's policy is completed from.
constexpr const char* kPolicy = "default-src 'self'; style-src 'self' 'unsafe-inline'";

// A function-local static, so the assets are built once for the whole test binary.
const FixtureAssets& fixture() {
    static const FixtureAssets assets(
        Files{
            {"/index.html", "<html><head><style nonce=\"__NONCE__\">html{}</style></head><body>home</body></html>"},
            {"/about.html", "<html>about</html>"},
            {"/docs/index.html", "<html>docs</html>"},
            {"/assets/index-CBSV9x2S.js", "export {};"},
            {"/assets/index-Pj8eCtC3.css", "body{}"},
            {"/fonts/comic-neue-700.ttf", std::string("\x00\x01\x00\x00\x00\x10", 6)},
            {"/icon.png", "\x89PNG\r\n\x1a\nrest"},
            {"/a b.txt", "spaced"},
            {"/data.bin", "????"},
        },
        {{"/index.html", "'sha256-abc='"}});
    return assets;
}

struct Case {
    const char* request;
    const char* key;
    const char* content_type;
};

TEST(ServePageRequest, PathFallbacksAndContentTypes) {
    // A request is tried as the exact key, with .html added, and as a folder's index.html;
    // anything that matches none of these gets /index.html.
    const Case cases[] = {
        {"/", "/index.html", "text/html"},
        {"", "/index.html", "text/html"},
        {"/index.html", "/index.html", "text/html"},
        {"/about", "/about.html", "text/html"},
        {"/docs", "/docs/index.html", "text/html"},
        {"/docs/", "/docs/index.html", "text/html"},
        {"/views/batch", "/index.html", "text/html"},          // unknown paths get the document
        {"/INDEX.HTML", "/index.html", "text/html"},           // by fallback, not by a case-blind match
        {"/assets/index-CBSV9x2S.js", "/assets/index-CBSV9x2S.js", "text/javascript"},
        {"/assets/index-Pj8eCtC3.css", "/assets/index-Pj8eCtC3.css", "text/css"},
        {"/fonts/comic-neue-700.ttf", "/fonts/comic-neue-700.ttf", "font/ttf"},
        {"/icon.png", "/icon.png", "image/png"},
        {"/a%20b.txt", "/a b.txt", "text/plain"},
        {"/data.bin", "/data.bin", "application/octet-stream"},
    };
    const auto table = fixture().table();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto answer = serve_page_request(table, kPolicy, c.request, 42);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->key, c.key);
        EXPECT_EQ(answer->content_type, c.content_type);
        // Only .html answers carry a policy.
        EXPECT_EQ(answer->policy.has_value(), std::string_view(c.key).ends_with(".html"));
    }
}

TEST(ServePageRequest, NothingWithoutAFallbackDocument) {
    FixtureAssets assets(Files{{"/app.js", "1"}});
    // An unknown path fails when there is no /index.html to fall back on, while an exact key is
    // still served.
    EXPECT_FALSE(serve_page_request(assets.table(), kPolicy, "/missing", 1));
    EXPECT_TRUE(serve_page_request(assets.table(), kPolicy, "/app.js", 1));
}

TEST(ServePageRequest, DocumentCarriesTheNonceOfItsPolicy) {
    const auto table = fixture().table();
    // A large nonce is written out in full decimal, both in the tag and in 'nonce-…'.
    auto answer = serve_page_request(table, kPolicy, "/", 1234567890123456789ull);
    ASSERT_TRUE(answer && answer->policy);
    EXPECT_NE(answer->body.find("<style nonce=\"1234567890123456789\">"), std::string::npos) << answer->body;
    EXPECT_EQ(answer->body.find("__NONCE__"), std::string::npos);
    // style-src is extended with the nonce; script-src is added last with 'self' and the
    // document's recorded hash.
    EXPECT_EQ(*answer->policy, "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-1234567890123456789'; "
                               "script-src 'self' 'sha256-abc='");
}

TEST(FreshNonce, DiffersBetweenServes) {
    const auto table = fixture().table();
    // Two fresh_nonce calls give different values here, so two serves of one document differ in
    // both policy and body.
    auto first = serve_page_request(table, kPolicy, "/index.html", fresh_nonce());
    auto second = serve_page_request(table, kPolicy, "/index.html", fresh_nonce());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first->policy, *second->policy);
    EXPECT_NE(first->body, second->body);
}

TEST(PercentDecodePath, DecodesAndReplacesInvalidUtf8) {
    // Each %XX is decoded to a byte and the result is then checked as UTF-8, with each bad byte
    // replaced by U+FFFD; %2e%2E shows that hex digits are read in either case and that decoded
    // dots are not collapsed.
    const std::pair<const char*, const char*> cases[] = {
        {"/a%20b", "/a b"},
        {"/%C3%BC.png", "/\xC3\xBC.png"},
        {"/%FF", "/\xEF\xBF\xBD"},              // not UTF-8
        {"/%C3", "/\xEF\xBF\xBD"},              // truncated sequence
        {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is no UTF-8
        {"/100%", "/100%"},                     // a lone percent stays
        {"/%zz", "/%zz"},
        {"/%2e%2E/x", "/../x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode_path(in), out) << in;
}

}  // namespace
}  // namespace quorvex::desktop
