// Judging a release manifest: version order, dates, fields and the result's JSON.

#include <gtest/gtest.h>

#include <compare>
#include <optional>
#include <string>

#include "integration/commands/semantic_version.hpp"
#include "integration/commands/update_check.hpp"

namespace quorvex::integration {
namespace {

// Cases: numbers compare as numbers (1.0.2 < 1.0.10). A pre-release sorts below its release
// (1.0.0-alpha < 1.0.0). When shared identifiers tie, more identifiers win (alpha < alpha.1).
// Numeric identifiers sort below alphanumeric ones (alpha.1 < alpha.beta) and compare numerically
// (beta.2 < beta.11). A pre-release of a higher minor beats the current release (1.0.2 <
// 1.1.0-rc.1). 99999999999 still parses.
TEST(SemanticVersion, OrdersByPrecedence) {
    const struct {
        const char* lower;
        const char* higher;
    } ordered[] = {
        {"1.0.2", "1.0.10"},         {"1.9.9", "2.0.0"},           {"1.0.0-alpha", "1.0.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"}, {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-rc.1", "1.0.0"},     {"1.0.2", "1.1.0-rc.1"},      {"0.9.99999999999", "1.0.0"},
    };
    for (const auto& c : ordered) {
        const auto lower = parse_semantic_version(c.lower);
        const auto higher = parse_semantic_version(c.higher);
        ASSERT_TRUE(lower && higher) << c.lower << " " << c.higher;
        // < and > are checked separately because each is its own operator.
        EXPECT_TRUE(*lower < *higher) << c.lower << " < " << c.higher;
        EXPECT_TRUE(*higher > *lower) << c.higher << " > " << c.lower;
    }
    // Build metadata and a leading v are both ignored in comparison.
    EXPECT_EQ(*parse_semantic_version("1.0.2+build.7"), *parse_semantic_version("v1.0.2"));
}

// Rejected: two or four parts; a leading zero in a number or numeric pre-release identifier; an
// empty pre-release, build or identifier; letters in a core part; a value one past 2^64 - 1;
// surrounding spaces.
TEST(SemanticVersion, RejectsWhatIsNotOne) {
    for (const char* text : {"", "1.0", "1.0.0.0", "01.0.0", "1.a.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1.0.0-a..b",
                             "18446744073709551616.0.0", " 1.0.0", "1.0.0 "}) {
        EXPECT_FALSE(parse_semantic_version(text)) << text;
    }
}

// Output keeps at least one fractional digit and trims trailing zeros (.120 becomes .12, none
// becomes .0). T and Z may be lower case, and a space may stand for T. Rejected: a leap day in a
// non-leap year, a missing offset, month 13, hour 24, a dot without digits, an offset without a
// colon, trailing text, and a date alone.
TEST(ReleaseDate, RendersRfc3339AsDateTimeAndOffset) {
    const struct {
        const char* rfc3339;
        std::optional<std::string> text;
    } cases[] = {
        {"2026-12-01T10:30:00Z", "2026-12-01 10:30:00.0 +00:00:00"},
        {"2026-12-01t10:30:00.120z", "2026-12-01 10:30:00.12 +00:00:00"},
        {"2024-02-29 23:59:59.5-05:30", "2024-02-29 23:59:59.5 -05:30:00"},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2026-12-01T10:30:00", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-12-01T24:00:00Z", std::nullopt},
        {"2026-12-01T10:30:00.Z", std::nullopt},
        {"2026-12-01T10:30:00+0200", std::nullopt},
        {"2026-12-01T10:30:00+02:00x", std::nullopt},
        {"2026-12-01", std::nullopt},
    };
    // std::nullopt stands for a rejected timestamp.
    for (const auto& c : cases) EXPECT_EQ(render_release_date(c.rfc3339), c.text) << c.rfc3339;
}

// Only a greater version counts as an update; an equal or lower one nulls every field, even
// present notes. Quotes in notes survive serialization escaped, and the version is echoed as
// written (v1.0.3 keeps its v).
TEST(UpdateManifest, AnUpdateIsAGreaterVersion) {
    const struct {
        const char* manifest;
        const char* json;
    } cases[] = {
        {R"({"version":"1.0.2","notes":"same","pub_date":"2026-12-01T10:30:00Z"})",
         R"({"available":false,"currentVersion":"1.0.2","newVersion":null,"releaseNotes":null,"releaseDate":null})"},
        {R"({"version":"1.0.1"})",
         R"({"available":false,"currentVersion":"1.0.2","newVersion":null,"releaseNotes":null,"releaseDate":null})"},
        {R"({"version":"1.1.0","notes":"Faster \"AVIF\"","pub_date":"2026-12-01T10:30:00Z","platforms":{}})",
         R"({"available":true,"currentVersion":"1.0.2","newVersion":"1.1.0","releaseNotes":"Faster \"AVIF\"",)"
         R"("releaseDate":"2026-12-01 10:30:00.0 +00:00:00"})"},
        {R"({"version":"v1.0.3","notes":null})",
         R"({"available":true,"currentVersion":"1.0.2","newVersion":"v1.0.3","releaseNotes":null,"releaseDate":null})"},
    };
    for (const auto& c : cases) {
        const auto result = judge_update_manifest(c.manifest, "1.0.2");
        ASSERT_TRUE(result) << c.manifest << ": " << result.error().joined();
        EXPECT_EQ(serialize_update_check_result(*result), c.json);
    }
}

// Each of these fails: non-JSON, non-object, a missing or non-string version, an unparsable
// version, non-string notes, an unparsable pub_date. Null notes (previous test) are accepted.
TEST(UpdateManifest, MalformedManifestsFail) {
    for (const char* manifest : {"", "not json", "[]", R"({"notes":"x"})", R"({"version":2})",
                                 R"({"version":"latest"})", R"({"version":"1.1.0","notes":5})",
                                 R"({"version":"1.1.0","pub_date":"yesterday"})"}) {
        EXPECT_FALSE(judge_update_manifest(manifest, "1.0.2")) << manifest;
    }
}

TEST(UpdateManifest, PlaceholdersOfTheEndpointAreFilled) {
    UpdateSource source;
    // Every occurrence is filled, including the second {{current_version}} in the query.
    source.endpoint = "https://h/updates/{{target}}-{{arch}}/{{current_version}}.json?v={{current_version}}";
    source.current_version = "1.0.2";
    EXPECT_EQ(update_manifest_url(source), "https://h/updates/linux-x86_64/1.0.2.json?v=1.0.2");
}

}  // namespace
}  // namespace quorvex::integration
