/*
 * Tests complete_policy, which adds a served document's script hashes and style nonce to a base
 * policy, and apply_style_nonce, which writes that nonce into the document's inline style tags.
 */
#include "app/desktop/security_policy.hpp"

#include <gtest/gtest.h>

#include "app/desktop/app_context.hpp"

namespace quorvex::desktop {
namespace {

// The generated base gets script-src as a new last directive and the nonce added to its existing
// style-src.
TEST(CompletePolicy, AddsScriptHashesAndStyleNonce) {
    const std::string base = generated_context().security_policy;
    EXPECT_EQ(complete_policy(base, {"'sha256-A='", "'sha256-B='"}, 7),
              "default-src 'self'; img-src 'self' quorvex-asset: data: blob:; "
              "style-src 'self' 'unsafe-inline' 'nonce-7'; font-src 'self' data:; connect-src 'self'; "
              "script-src 'self' 'sha256-A=' 'sha256-B='");
}

TEST(CompletePolicy, ExtendsExistingDirectivesAndAddsSelf) {
    // Existing directives are extended in place with 'self' first and duplicate hashes left out;
    // the nonce is written as an unsigned 64-bit decimal, up to its largest value.
    EXPECT_EQ(complete_policy("script-src 'sha256-X='; style-src data:", {"'sha256-Y='", "'sha256-X='"}, 18446744073709551615ull),
              "script-src 'self' 'sha256-X=' 'sha256-Y='; style-src 'self' data: 'nonce-18446744073709551615'");
    // Directives that are missing are added even to an empty policy; empty pieces and stray
    // separators are dropped.
    EXPECT_EQ(complete_policy("", {}, 0), "script-src 'self'; style-src 'self' 'nonce-0'");
    EXPECT_EQ(complete_policy("  default-src 'self' ;;  ", {}, 1),
              "default-src 'self'; script-src 'self'; style-src 'self' 'nonce-1'");
}

TEST(ApplyStyleNonce, ReplacesTheNonceOfInlineStyles) {
    // Tag and attribute names match in any case, quoted and bare nonce values become "5", a quoted
    // attribute value may contain '>', and text inside a style element is never rewritten.
    const std::pair<const char*, const char*> cases[] = {
        {"<style nonce=\"__X__\">a{}</style>", "<style nonce=\"5\">a{}</style>"},
        {"<STYLE Nonce='p' media=\"a>b\">a{}</STYLE>", "<STYLE nonce=\"5\" media=\"a>b\">a{}</STYLE>"},
        {"<style media=\"x\" nonce=p>x</style>", "<style media=\"x\" nonce=\"5\">x</style>"},
        // No nonce attribute: left alone.
        {"<style>a{}</style>", "<style>a{}</style>"},
        // Not style elements.
        {"<styles nonce=\"p\"></styles><div nonce=\"p\"></div>", "<styles nonce=\"p\"></styles><div nonce=\"p\"></div>"},
        // Text inside the element is not taken for a tag.
        {"<style nonce=\"p\">a<style nonce=\"q\"{}</style>", "<style nonce=\"5\">a<style nonce=\"q\"{}</style>"},
        // Two elements, both filled in.
        {"<style nonce=a></style><p></p><style nonce=b></style>",
         "<style nonce=\"5\"></style><p></p><style nonce=\"5\"></style>"},
        // An unterminated start tag is kept as it is.
        {"<p>x</p><style nonce=\"p\"", "<p>x</p><style nonce=\"p\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(apply_style_nonce(in, 5), out) << in;
}

}  // namespace
}  // namespace quorvex::desktop
