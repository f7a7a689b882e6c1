/*
 * Tests the embedded asset table and the generated build data behind it. The EmbeddedAssetTable
 * tests build small tables from FixtureAssets, whose blobs and entries a test can alter. They
 * check exact-key lookup, that damaged Brotli streams read as missing entries, that large content
 * survives, and that script hashes stay grouped by document. The GeneratedAssets tests read the
 * real generated_asset_entries and generated_script_hashes and compare them with the built page,
 * so they fail when the embedded files and the recorded hashes drift apart. sha256_source produces
 * the same hash form the recorded list uses, so the two can be compared directly.
 */
#include "app/desktop/embedded_assets.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/desktop/app_context.hpp"
#include "app/desktop/page_request.hpp"
#include "app/desktop/security_policy.hpp"
#include "test_assets.hpp"

namespace quorvex::desktop {
namespace {

using test::FixtureAssets;
using test::Files;

// get is a plain exact-key match: a change of case, a missing leading slash, a shorter extension
// and the empty key each miss with nullopt instead of being normalized.
TEST(EmbeddedAssetTable, GetMatchesTheKeyExactly) {
    FixtureAssets fixture(Files{{"/index.html", "<html>doc</html>"}, {"/assets/app.js", "console.log(1)"}});
    auto table = fixture.table();
    EXPECT_EQ(table.get("/index.html"), "<html>doc</html>");
    EXPECT_EQ(table.get("/assets/app.js"), "console.log(1)");
    EXPECT_EQ(table.get("/INDEX.HTML"), std::nullopt);
    EXPECT_EQ(table.get("index.html"), std::nullopt);
    EXPECT_EQ(table.get("/index.htm"), std::nullopt);
    EXPECT_EQ(table.get(""), std::nullopt);
}

TEST(EmbeddedAssetTable, DamagedStreamCountsAsNoEntry) {
    FixtureAssets fixture(Files{{"/a.txt", std::string(5000, 'a')}});
    fixture.blobs[0].resize(fixture.blobs[0].size() / 2);  // truncated
    // The entry is pointed at the shortened blob again so the table sees the new length; a damaged
    // stream must read as no entry, not as partial content.
    fixture.entries[0].compressed = fixture.blobs[0];
    EXPECT_EQ(fixture.table().get("/a.txt"), std::nullopt);

    // brotli_decompress is also checked directly: bytes that do not form a valid stream give
    // nullopt.
    const std::vector<unsigned char> garbage{0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
    EXPECT_EQ(brotli_decompress(garbage), std::nullopt);
    auto good = test::brotli("hello");
    good.push_back(0x00);  // trailing bytes after the end of the stream
    // A complete stream followed by extra bytes is refused as well, so the input has to be
    // consumed exactly.
    EXPECT_EQ(brotli_decompress(good), std::nullopt);
}

TEST(EmbeddedAssetTable, LargeAssetRoundTrips) {
    std::string big;
    // Builds 200000 letters whose step is 7919 mod 26, so the content is not one repeated byte;
    // for example, i = 1 gives 'a' + 15 = 'p'.
    for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + (i * 7919) % 26);
    FixtureAssets fixture(Files{{"/big.bin", big}});
    EXPECT_EQ(fixture.table().get("/big.bin"), big);
}

TEST(EmbeddedAssetTable, HashesBelongToTheirDocument) {
    // Hashes are grouped under the document they were recorded for and keep their recorded order;
    // a document with none gives an empty vector.
    FixtureAssets fixture(Files{{"/index.html", "x"}, {"/other.html", "y"}},
                          {{"/index.html", "'sha256-a'"}, {"/index.html", "'sha256-b'"}, {"/other.html", "'sha256-c'"}});
    auto table = fixture.table();
    EXPECT_EQ(table.hashes("/index.html"), (std::vector<std::string>{"'sha256-a'", "'sha256-b'"}));
    EXPECT_EQ(table.hashes("/other.html"), (std::vector<std::string>{"'sha256-c'"}));
    EXPECT_TRUE(table.hashes("/none.html").empty());
}

// Returns the CSP hash-source form of text: the SHA-256 of its exact bytes, base64 of the 32-byte
// digest, wrapped as 'sha256-…'.
std::string sha256_source(const std::string& text) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
    guint8 digest[32];
    // The length is in and out: g_checksum_get_digest reads the buffer size from it and writes the
    // digest length back.
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    std::string out = "'sha256-" + std::string(base64) + "'";
    g_free(base64);
    return out;
}

// The built page: every script file and every inline script of the document
// has its hash recorded, and nothing else is.
TEST(GeneratedAssets, ScriptHashesMatchTheBuiltFiles) {
    EmbeddedAssetTable table(generated_asset_entries(), generated_script_hashes());
    auto document = table.get("/index.html");
    ASSERT_TRUE(document);

    std::vector<std::string> expected;
    // Every embedded .js file is a script the page may load, so its hash has to be in the recorded
    // list.
    table.for_each([&](std::string_view key, const std::string& bytes) {
        if (key.ends_with(".js")) expected.push_back(sha256_source(bytes));
    });
    ASSERT_FALSE(expected.empty()) << "no script bundle embedded";
    // Next come the inline bodies of bare <script> tags; searching again from at + 1 restarts just
    // past the previous match.
    for (std::size_t at = document->find("<script>"); at != std::string::npos;
         at = document->find("<script>", at + 1)) {
        // 8 is the length of "<script>", so start is the first byte of the body; a tag found at
        // 100 gives start 108.
        const std::size_t start = at + 8, end = document->find("</script>", start);
        ASSERT_NE(end, std::string::npos);
        expected.push_back(sha256_source(document->substr(start, end - start)));
    }
    auto recorded = table.hashes("/index.html");
    // Both lists are sorted so that only their contents are compared and the recorded order does
    // not matter.
    std::sort(expected.begin(), expected.end());
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, expected);
}

TEST(GeneratedAssets, DocumentNamesEmbeddedFiles) {
    EmbeddedAssetTable table(generated_asset_entries(), generated_script_hashes());
    auto document = table.get("/index.html");
    ASSERT_TRUE(document);
    int references = 0;
    // Only root-relative src and href values are matched by these two patterns.
    for (std::string attribute : {"src=\"/", "href=\"/"}) {
        for (std::size_t at = document->find(attribute); at != std::string::npos;
             at = document->find(attribute, at + 1)) {
            // size() - 1 steps back onto the slash so the path keeps it: for src="/ found at 10,
            // start is 10 + 6 - 1 = 15, the index of '/'.
            const std::size_t start = at + attribute.size() - 1, end = document->find('"', start);
            const std::string path = document->substr(start, end - start);
            ++references;
            EXPECT_TRUE(table.get(path)) << path << " is not embedded";
        }
    }
    // Keeps the test from passing when the document has no references for the loop to check.
    EXPECT_GT(references, 0);
}

// Every embedded file gets a real content type; the page's module script and
// style sheet would not load under another one.
TEST(GeneratedAssets, EveryFileHasItsContentType) {
    EmbeddedAssetTable table(generated_asset_entries(), generated_script_hashes());
    table.for_each([](std::string_view key, const std::string& bytes) {
        const std::string type = content_type_for(key, bytes);
        EXPECT_NE(type, "application/octet-stream") << key;
        // Only these four suffixes have a fixed expected type; every other file only has to avoid
        // the octet-stream default.
        const std::pair<const char*, const char*> expected[] = {
            {".js", "text/javascript"}, {".css", "text/css"}, {".ttf", "font/ttf"}, {".png", "image/png"}};
        for (const auto& [suffix, wanted] : expected) {
            if (key.ends_with(suffix)) {
                EXPECT_EQ(type, wanted) << key;
            }
        }
    });
}

// Pins the generated configuration, so any change to it shows up here.
TEST(GeneratedContext, HoldsTheFixedConfiguration) {
    const AppContext context = generated_context();
    EXPECT_EQ(context.window.label, "main");
    EXPECT_EQ(context.window.width, 1400);
    EXPECT_EQ(context.window.min_height, 700);
    EXPECT_EQ(context.package.identifier, "com.halvorn.quorvex");
    EXPECT_EQ(context.package.version, "1.0.2");
    EXPECT_EQ(context.asset_scope.size(), 7u);
    EXPECT_EQ(context.fs_scope.front(), ScopeFolder::AppData);
    // The endpoint is a build setting: none by default, else an https address.
    EXPECT_TRUE(context.updater.endpoint.empty() || context.updater.endpoint.starts_with("https://"));
    EXPECT_EQ(context.updater.pubkey.size(), 152u);
    // The base policy has no script-src; complete_policy adds one with the document's hashes when
    // the page is served.
    EXPECT_EQ(context.security_policy.find("script-src"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::desktop
