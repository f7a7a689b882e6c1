// Every page record read from its fixture and written back, byte for byte.
// The page's type test (ui/src/types/records.test.ts) reads the same files,
// so the names on both sides cannot drift apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "records/json/record_json.hpp"
#include "records/json/writers.hpp"
#include "support/file_bytes.hpp"

namespace quorvex::records {
namespace {

// The record read from the text as a parsed value (as command arguments
// are), written compactly; or the reader's error.
template <class T>
std::string through_value(std::string_view text) {
    auto read = record_from_json_value<T>(nlohmann::json::parse(text));
    return read ? record_to_json(*read) : "read failed: " + read.error();
}

// The settings as the settings file's text reader sees them.
std::string settings_through_text(std::string_view text) {
    auto read = settings_from_json_text(text);
    return read ? serialize_settings(*read) : "read failed: " + read.error();
}

TEST(RecordFixtures, EachRecordReadsAndWritesBackItsFixture) {
    const struct {
        const char* file;
        std::string (*round_trip)(std::string_view);
    } cases[] = {
        {"conversion_options.json", through_value<ConversionOptions>},
        {"size_spec.json", through_value<SizeSpec>},
        {"batch_conversion_request.json", through_value<BatchConversionRequest>},
        {"multi_size_request.json", through_value<MultiSizeRequest>},
        {"watch_config.json", through_value<WatchConfig>},
        {"conversion_result.json", through_value<ConversionResult>},
        {"failed_conversion.json", through_value<FailedConversion>},
        {"batch_result.json", through_value<BatchResult>},
        {"conversion_progress.json", through_value<ConversionProgress>},
        {"conversion_preset.json", through_value<ConversionPreset>},
        {"macro.json", through_value<Macro>},
        {"app_settings.json", through_value<AppSettings>},
        {"app_settings.json", settings_through_text},
        {"image_info.json", through_value<ImageInfo>},
        {"size_estimate.json", through_value<SizeEstimate>},
        {"watch_status.json", through_value<WatchStatus>},
        {"watch_event_success.json", through_value<WatchEvent>},
        {"watch_event_skipped.json", through_value<WatchEvent>},
        {"watch_event_error.json", through_value<WatchEvent>},
        {"update_check_result.json", through_value<UpdateCheckResult>},
    };
    const std::filesystem::path dir = std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/records";
    for (const auto& c : cases) {
        std::string text = test::read_file_text(dir / c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        if (text.back() == '\n') text.pop_back();
        EXPECT_EQ(c.round_trip(text), text) << c.file;
    }
}

// The records that the page only receives follow the same reading rules.
TEST(RecordFixtures, ReceivedRecordsFollowTheReadingRules) {
    const struct {
        std::string (*read)(std::string_view);
        const char* text;
        std::string error;
    } cases[] = {
        {through_value<ImageInfo>, R"({"path":"/a.png"})", "read failed: missing field `name`"},
        {through_value<ImageInfo>,
         R"({"path":"/a","name":"a","width":1,"height":1,"size":1,"format":"","hasAlpha":false,"bitDepth":256})",
         "read failed: invalid value: integer `256`, expected u8"},
        {through_value<SizeEstimate>, R"({"estimatedSize":-1})", "read failed: invalid value: integer `-1`, expected u64"},
        {through_value<WatchEvent>, R"({"kind":"moved","inputPath":"/a"})",
         "read failed: unknown variant `moved`, expected one of `success`, `skipped`, `error`"},
        {through_value<WatchEvent>, R"({"inputPath":"/a"})", "read failed: missing field `kind`"},
        {through_value<WatchEvent>, R"({"kind":"error","inputPath":"/a"})", "read failed: missing field `error`"},
        {through_value<UpdateCheckResult>, R"({"available":false,"currentVersion":"1.0.2","extra":[1]})",
         R"({"available":false,"currentVersion":"1.0.2","newVersion":null,"releaseNotes":null,"releaseDate":null})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.error) << c.text;
}

}  // namespace
}  // namespace quorvex::records
