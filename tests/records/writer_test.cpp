// Writers: byte-exact compact and pretty output, numbers and strings.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "records/json.hpp"

namespace quorvex::records {
namespace {

// Compact text of a default-constructed ConversionOptions, with its keys in a fixed order. Later
// tests splice this constant into settings, preset and macro output, so a change to any default or
// to the key order must be made here too.
constexpr const char* kDefaultOptions =
    R"({"format":"avif","quality":80,"speed":4,"lossless":false,"chromaSubsampling":"Yuv420",)"
    R"("stripMetadata":false,"resize":{"type":"none"},"resizeAlgorithm":"lanczos","lockAspectRatio":true,)"
    R"("preventUpscale":true})";

// Compares the whole string, so even a change in spacing or key order makes this test fail, along
// with every test that reuses kDefaultOptions.
TEST(Writers, DefaultOptionsCompact) { EXPECT_EQ(serialize_options(ConversionOptions{}), kDefaultOptions); }

TEST(Writers, ResizeRulesWriteTypeFirstThenPayload) {
    // Each rule writes its "type" key first and then its own fields. fitWithin uses max_width and
    // max_height while the others use camelCase. The width case uses 4294967295, the largest
    // 32-bit unsigned value, so it must be written unsigned and without wrapping.
    const std::pair<ResizeMode, const char*> cases[] = {
        {ResizeMode::percentage(50), R"({"type":"percentage","value":50})"},
        {ResizeMode::exact(800, 600), R"({"type":"exact","width":800,"height":600})"},
        {ResizeMode::fit_within(1920, 1080), R"({"type":"fitWithin","max_width":1920,"max_height":1080})"},
        {ResizeMode::width(4294967295u), R"({"type":"width","width":4294967295})"},
        {ResizeMode::height(1), R"({"type":"height","height":1})"},
        {ResizeMode::cover(2, 3), R"({"type":"cover","width":2,"height":3})"},
    };
    // Only the resize rule changes in each case, so a substring search for "resize": plus the
    // expected object is enough. The parse-back then needs ConversionOptions equality to hold on
    // every field.
    for (const auto& [rule, expected] : cases) {
        ConversionOptions options;
        options.resize = rule;
        const std::string text = serialize_options(options);
        EXPECT_NE(text.find(std::string("\"resize\":") + expected), std::string::npos) << text;
        // What is written reads back to the same record.
        EXPECT_EQ(options_from_json_value(nlohmann::json::parse(text)).value(), options);
    }
}

TEST(Writers, ConversionResultWithNegativeReductionAndEscapedPath) {
    // Arguments are positional: outputPath, originalSize, newSize, reductionPercent, width,
    // height, durationMs. newSize above originalSize gives a negative reduction of -12.5, which is
    // written as given. Each backslash in the path is doubled and each quote is escaped.
    const ConversionResult result{"C:\\out\\a \"b\".avif", 800, 900, -12.5, 10, 20, 7};
    EXPECT_EQ(serialize_conversion_result(result),
              R"({"outputPath":"C:\\out\\a \"b\".avif","originalSize":800,"newSize":900,"reductionPercent":-12.5,)"
              R"("width":10,"height":20,"durationMs":7})");
    // With originalSize 0 the given reductionPercent of 0.0 is written as "0.0". A whole-valued
    // double keeps its ".0", so it never reads as an integer.
    const ConversionResult empty{"x", 0, 10, 0.0, 1, 1, 0};
    EXPECT_NE(serialize_conversion_result(empty).find(R"("reductionPercent":0.0,)"), std::string::npos);
}

TEST(Writers, BatchResultAndProgress) {
    // A batch with only a failure still writes "successful":[]. Its totals stay 0 because only
    // totalDurationMs was set.
    BatchResult nothing;
    nothing.failed.push_back({"C:\\in.png", "Failed to decode image"});
    nothing.totalDurationMs = 5;
    EXPECT_EQ(serialize_batch_result(nothing),
              R"({"successful":[],"failed":[{"path":"C:\\in.png","error":"Failed to decode image"}],)"
              R"("totalOriginalSize":0,"totalNewSize":0,"totalBytesSaved":0,"totalDurationMs":5})");

    BatchResult two;
    // Two successful entries are given, yet the expected totals are all 0. The writer prints the
    // stored total fields and does not sum the entries. The value 1.0/3.0 comes out as
    // 0.3333333333333333, the 16 digits that read back to the same double.
    two.successful = {{"a", 1, 2, -100.0, 3, 4, 5}, {"b", 6, 7, 1.0 / 3.0, 8, 9, 10}};
    EXPECT_EQ(serialize_batch_result(two),
              R"({"successful":[{"outputPath":"a","originalSize":1,"newSize":2,"reductionPercent":-100.0,"width":3,)"
              R"("height":4,"durationMs":5},{"outputPath":"b","originalSize":6,"newSize":7,)"
              R"("reductionPercent":0.3333333333333333,"width":8,"height":9,"durationMs":10}],"failed":[],)"
              R"("totalOriginalSize":0,"totalNewSize":0,"totalBytesSaved":0,"totalDurationMs":0})");

    // Progress arguments are positional: currentFile, currentIndex, totalFiles, percent, status,
    // bytesSaved.
    EXPECT_EQ(serialize_progress({"C:\\d.jpg", 4, 4, 100.0, "Processing", 123}),
              R"({"currentFile":"C:\\d.jpg","currentIndex":4,"totalFiles":4,"percent":100.0,"status":"Processing",)"
              R"("bytesSaved":123})");
}

TEST(Writers, DoublesInShortestForm) {
    // The cases trace the number rules. Whole values up to 1e15 are written in plain decimal with
    // ".0", while 1e16 and above switch to an exponent with no "+" and no ".0". Plain decimals
    // reach down to 0.000012, and 1e-6 and smaller use a negative exponent. -0.0 keeps its sign.
    // NaN and both infinities become null, since JSON has no literal for them.
    const std::pair<double, const char*> cases[] = {
        {100.0, "100.0"},
        {-12.5, "-12.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {33.333333333333336, "33.333333333333336"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.2345e17, "1.2345e17"},
        {1e300, "1e300"},
        {0.00001, "0.00001"},
        {0.000012, "0.000012"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    // out starts empty on each pass, so after the append it holds only the one number.
    for (const auto& [value, expected] : cases) {
        std::string out;
        append_json_double(out, value);
        EXPECT_EQ(out, expected) << value;
    }
}

TEST(Writers, StringEscapes) {
    // A forward slash passes through unescaped; only the quote and the backslash gain a backslash.
    EXPECT_EQ(json_string_literal("a\"b\\c/d"), R"("a\"b\\c/d")");
    // These five control characters use their short two-character escapes.
    EXPECT_EQ(json_string_literal("\b\t\n\f\r"), R"("\b\t\n\f\r")");
    EXPECT_EQ(json_string_literal(std::string("\x00\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\x7f\"");
    EXPECT_EQ(json_string_literal("\u00e9\U0001F600"), "\"\u00e9\U0001F600\"");
    // Bytes that are not UTF-8 cannot be written as they are.
    EXPECT_EQ(json_string_literal("a\xff" "b\xe9"), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
}

TEST(Writers, DefaultSettingsPretty) {
    // Pretty form indents two spaces per level and puts ": " after each key. Empty lists stay as
    // [], unset optionals are written as null, and nothing follows the closing brace.
    EXPECT_EQ(serialize_settings_pretty(AppSettings{}),
              "{\n"
              "  \"defaultOutputDir\": null,\n"
              "  \"defaultOptions\": {\n"
              "    \"format\": \"avif\",\n"
              "    \"quality\": 80,\n"
              "    \"speed\": 4,\n"
              "    \"lossless\": false,\n"
              "    \"chromaSubsampling\": \"Yuv420\",\n"
              "    \"stripMetadata\": false,\n"
              "    \"resize\": {\n"
              "      \"type\": \"none\"\n"
              "    },\n"
              "    \"resizeAlgorithm\": \"lanczos\",\n"
              "    \"lockAspectRatio\": true,\n"
              "    \"preventUpscale\": true\n"
              "  },\n"
              "  \"customPresets\": [],\n"
              "  \"customMacros\": [],\n"
              "  \"theme\": \"system\",\n"
              "  \"rememberWindowPosition\": true,\n"
              "  \"windowPosition\": null,\n"
              "  \"windowSize\": null,\n"
              "  \"showNotifications\": true,\n"
              "  \"playSoundOnComplete\": false,\n"
              "  \"openFolderAfterConversion\": false,\n"
              "  \"checkForUpdates\": true,\n"
              "  \"recentDirectories\": []\n"
              "}");
}

TEST(Writers, SettingsPrettyListsAndWindowPairs) {
    AppSettings settings;
    // Macro fields are positional: name, description, options, outputDir, filenameSuffix,
    // isBuiltin. Here outputDir is unset and the suffix is empty.
    settings.customMacros.push_back({"m", "d", {}, std::nullopt, "", false});
    // The position is signed and the size unsigned. The pretty writer puts each pair on its lines
    // as a two-element array, one number per line.
    settings.windowPosition = std::pair<std::int32_t, std::int32_t>{-100, 50};
    settings.windowSize = std::pair<std::uint32_t, std::uint32_t>{800, 600};
    settings.recentDirectories = {"C:\\a"};
    const std::string text = serialize_settings_pretty(settings);
    EXPECT_NE(text.find("  \"customMacros\": [\n"
                        "    {\n"
                        "      \"name\": \"m\",\n"
                        "      \"description\": \"d\",\n"
                        "      \"options\": {\n"
                        "        \"format\": \"avif\",\n"),
              std::string::npos)
        << text;
    // Options nested inside a macro sit three levels deep, so the resize object is indented eight
    // spaces and its members ten.
    EXPECT_NE(text.find("        \"resize\": {\n"
                        "          \"type\": \"none\"\n"
                        "        },\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("      },\n"
                        "      \"outputDir\": null,\n"
                        "      \"filenameSuffix\": \"\",\n"
                        "      \"isBuiltin\": false\n"
                        "    }\n"
                        "  ],\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  \"windowPosition\": [\n    -100,\n    50\n  ],\n"
                        "  \"windowSize\": [\n    800,\n    600\n  ],\n"),
              std::string::npos)
        << text;
    // ends_with checks both the doubled backslash in the directory and that the document ends with
    // "}" and no newline.
    EXPECT_TRUE(text.ends_with("  \"recentDirectories\": [\n    \"C:\\\\a\"\n  ]\n}")) << text;
}

TEST(Writers, CompactSettingsAndLists) {
    AppSettings settings;
    // Preset fields are positional: name, description, options, isBuiltin. Presets have no
    // outputDir or suffix, as the expected text shows.
    settings.customPresets.push_back({"p", "d", {}, true});
    settings.windowPosition = std::pair<std::int32_t, std::int32_t>{-1, 2};
    EXPECT_EQ(serialize_settings(settings),
              std::string(R"({"defaultOutputDir":null,"defaultOptions":)") + kDefaultOptions +
                  R"(,"customPresets":[{"name":"p","description":"d","options":)" + kDefaultOptions +
                  R"(,"isBuiltin":true}],"customMacros":[],"theme":"system","rememberWindowPosition":true,)"
                  R"("windowPosition":[-1,2],"windowSize":null,"showNotifications":true,"playSoundOnComplete":false,)"
                  R"("openFolderAfterConversion":false,"checkForUpdates":true,"recentDirectories":[]})");
    EXPECT_EQ(serialize_preset_list({}), "[]");
    // A set outputDir is written as an escaped string instead of null.
    EXPECT_EQ(serialize_macro_list({{"m", "", {}, std::string("C:\\o"), "_x", true}}),
              std::string(R"([{"name":"m","description":"","options":)") + kDefaultOptions +
                  R"(,"outputDir":"C:\\o","filenameSuffix":"_x","isBuiltin":true}])");
}

TEST(Writers, WriterHelpersComposeOtherRecords) {
    std::string out;
    // The writer appends into out as each call is made. Keys and values are given one by one, and
    // the test never writes a comma, yet the expected text has one between every member and array
    // element. So the writer tracks separators itself, including across the nested record that
    // write_json emits.
    JsonWriter writer(out);
    writer.begin_object();
    writer.key("Ok");
    write_json(writer, BatchResult{});
    writer.key("n");
    writer.i64(-3);
    writer.key("e");
    writer.begin_array();
    writer.null();
    writer.boolean(false);
    writer.f64(2.5);
    writer.end_array();
    writer.end_object();
    EXPECT_EQ(out, R"({"Ok":{"successful":[],"failed":[],"totalOriginalSize":0,"totalNewSize":0,"totalBytesSaved":0,)"
                   R"("totalDurationMs":0},"n":-3,"e":[null,false,2.5]})");
}

}  // namespace
}  // namespace quorvex::records
