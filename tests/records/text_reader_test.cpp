// The settings file's text reader: document order, duplicate keys, syntax
// errors and the line and column appended to every failure.

#include <gtest/gtest.h>

#include <string>

#include "records/json.hpp"

namespace quorvex::records {
namespace {

// Folds the reader's outcome into one string, "<ok>" on success and the error text otherwise, so
// every case compares a single expected string with EXPECT_EQ.
std::string text_error(std::string_view text) {
    const auto result = settings_from_json_text(text);
    return result ? std::string("<ok>") : result.error();
}

// Wraps a ConversionOptions text as the settings' defaultOptions.
std::string with_options(std::string_view options) {
    // The prefix {"defaultOptions": is 18 characters, so the options text starts at column 19 and
    // a column in these cases is the options' own offset plus 18: in {"quality":256,...} the last
    // digit of 256 is the options' 14th character, reported as column 32.
    return std::string(R"({"defaultOptions":)") + std::string(options) + R"(,"customPresets":[]})";
}

// One input text with the full expected error, position included, or "<ok>" when the text must
// read.
struct TextCase {
    std::string input;
    std::string expected;
};

// Lets GoogleTest print a failing parameter as its input text rather than as the raw bytes of the
// struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.input; }

// One parameterized body, shared by the Syntax and Records instantiations below.
class TextErrors : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextErrors, ReportsTextAndPosition) {
    EXPECT_EQ(text_error(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, TextErrors,
    ::testing::Values(
        TextCase{"", "EOF while parsing a value at line 1 column 0"},
        TextCase{"  \n ", "EOF while parsing a value at line 2 column 1"},
        TextCase{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        TextCase{"{", "EOF while parsing an object at line 1 column 1"},
        TextCase{R"({"defaultOptions":{},"customPresets":[]} {})", "trailing characters at line 1 column 42"},
        TextCase{R"({"defaultOptions":{},})", "trailing comma at line 1 column 22"},
        TextCase{R"({"defaultOptions":{} "customPresets":[]})", "expected `,` or `}` at line 1 column 22"},
        TextCase{R"({1:2})", "key must be a string at line 1 column 2"},
        TextCase{R"({"defaultOptions" {}})", "expected `:` at line 1 column 19"},
        TextCase{R"({"defaultOptions":{},"customPresets":[],"recentDirectories":["a",]})",
                 "trailing comma at line 1 column 66"},
        TextCase{R"({"defaultOptions":{},"customPresets":[],"checkForUpdates":tru})",
                 "expected ident at line 1 column 62"},
        TextCase{R"({"defaultOptions":{},"customPresets":[],"x":"a)", "EOF while parsing a string at line 1 column 46"},
        TextCase{R"({"defaultOptions":{},"customPresets":[],"x":"\q"})", "invalid escape at line 1 column 47"},
        TextCase{"{\"defaultOptions\":{},\"customPresets\":[],\"x\":[01]}", "invalid number at line 1 column 47"},
        TextCase{R"({"defaultOptions":{"quality":1e999}})", "number out of range at line 1 column 34"}));

// Record errors carry a position too. A missing field is reported where the object closes, column
// 21 for the 21-character {"defaultOptions":{}}, and a duplicate is reported at the closing quote
// of the repeated key, column 37. Repeated unknown keys such as "x" are accepted. For the same
// input this reader can give another text than the value reader: windowPosition [1,2,3] gives
// "trailing characters" here but "fewer elements in array" there.
INSTANTIATE_TEST_SUITE_P(
    Records, TextErrors,
    ::testing::Values(
        TextCase{R"({"defaultOptions":{}})", "missing field `customPresets` at line 1 column 21"},
        TextCase{R"({"customPresets":[]})", "missing field `defaultOptions` at line 1 column 20"},
        TextCase{R"({"defaultOptions":{},"defaultOptions":{}})", "duplicate field `defaultOptions` at line 1 column 37"},
        TextCase{R"({"x":1,"x":2,"defaultOptions":{},"customPresets":[]})", "<ok>"},
        TextCase{"[null, {}, []]", "invalid length 3, expected struct AppSettings with 13 elements at line 1 column 14"},
        TextCase{R"("settings")", "invalid type: string \"settings\", expected struct AppSettings at line 1 column 10"},
        // In the text the first failing member in document order is reported.
        TextCase{with_options(R"({"quality":256,"format":"jpeg"})"),
                 "invalid value: integer `256`, expected u8 at line 1 column 32"},
        TextCase{with_options(R"({"format":"jpeg","quality":256})"),
                 "unknown variant `jpeg`, expected one of `avif`, `webp`, `png`, `jpg` at line 1 column 34"},
        TextCase{with_options(R"({"quality":80.0})"), "invalid type: floating point `80.0`, expected u8 at line 1 column 33"},
        TextCase{with_options(R"({"quality":"80"})"), "invalid type: string \"80\", expected u8 at line 1 column 33"},
        TextCase{with_options(R"({"quality":1,"quality":2})"), "duplicate field `quality` at line 1 column 40"},
        // An enumeration that is not a string or a one-key object is malformed.
        TextCase{with_options(R"({"format":5})"), "expected value at line 1 column 29"},
        TextCase{with_options(R"({"format":{"webp":null,"png":null}})"), "expected value at line 1 column 40"},
        TextCase{with_options(R"({"format":{}})"), "expected value at line 1 column 30"},
        TextCase{with_options(R"({"format":{"webp":1}})"), "invalid type: integer `1`, expected unit at line 1 column 37"},
        TextCase{with_options(R"({"resize":null})"),
                 "invalid type: null, expected internally tagged enum ResizeMode at line 1 column 32"},
        TextCase{with_options(R"({"resize":{"type":"exact","width":1}})"), "missing field `height` at line 1 column 55"},
        TextCase{with_options(R"({"resize":{"type":"exact","width":1}, "lossless":true})"),
                 "missing field `height` at line 1 column 54"},
        TextCase{with_options(R"({"resize":{"type":"none","type":"none"}})"), "duplicate field `type` at line 1 column 49"},
        TextCase{with_options(R"({"resize":{"type":"exact","width":1,"width":2,"height":3}})"),
                 "duplicate field `width` at line 1 column 76"},
        TextCase{with_options(R"({"resize":{"type":5}})"), "invalid type: integer `5`, expected variant identifier at line 1 column 37"},
        TextCase{with_options(R"({"resize":{"type":"exact","width":1,"height":[1,]}})"), "trailing comma at line 1 column 67"},
        TextCase{with_options(R"({"resize":["exact",1]})"),
                 "invalid length 1, expected struct variant ResizeMode::Exact with 2 elements at line 1 column 40"},
        TextCase{with_options(R"(["webp",1,2,false,"Yuv420",false,{"type":"none"},"nearest",true,true,5])"),
                 "trailing characters at line 1 column 88"},
        TextCase{R"({"defaultOptions":{},"customPresets":[],"windowPosition":[1,2,3]})",
                 "trailing characters at line 1 column 63"},
        TextCase{R"({"defaultOptions":{},"customPresets":[],"windowPosition":[1]})",
                 "invalid length 1, expected a tuple of size 2 at line 1 column 60"},
        TextCase{R"({"defaultOptions":{},"customPresets":[],"windowSize":[-1,5]})",
                 "invalid value: integer `-1`, expected u32 at line 1 column 56"},
        TextCase{R"({"defaultOptions":{},"customPresets":null})",
                 "invalid type: null, expected a sequence at line 1 column 41"},
        TextCase{R"({"defaultOptions":{},"customPresets":[{"name":"a","options":{}}]})",
                 "missing field `description` at line 1 column 63"},
        TextCase{"{\n  \"defaultOptions\": {},\n  \"customPresets\": [],\n  \"theme\": \"Dark\"\n}",
                 "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 4 column 17"}));

// Round-trips settings that hold values the writers must escape or keep exact, through both the
// pretty and the compact writer, and compares the whole record.
TEST(TextReader, ReadsWhatThePrettyWriterWrote) {
    AppSettings settings;
    // Backslashes, a space and embedded quotes in one path.
    settings.defaultOutputDir = "C:\\Users\\me\\Out \"x\"";
    settings.defaultOptions.format = OutputFormat::Webp;
    settings.defaultOptions.resize = ResizeMode::fit_within(1920, 1080);
    // A description with a newline, which JSON text must escape, and a non-ASCII letter.
    settings.customPresets.push_back({"p", "d\n\u00e9", {}, true});
    // Two macros, one with no output directory and one with a set one, so both states of the
    // optional must survive the trip.
    settings.customMacros.push_back({"m", "", {}, std::nullopt, "_s", false});
    settings.customMacros.push_back({"n", "", {}, std::string("out"), "", true});
    settings.theme = Theme::Light;
    // A negative position and the u32 extremes 4294967295 and 0 check that the pair values are
    // written and read back without narrowing or sign changes.
    settings.windowPosition = std::pair<std::int32_t, std::int32_t>{-100, 50};
    settings.windowSize = std::pair<std::uint32_t, std::uint32_t>{4294967295u, 0};
    // The \x01 control character cannot stand raw in a JSON string, as StringErrors shows, so this
    // passes only if the writers escape it.
    settings.recentDirectories = {"a", "\x01"};
    // The pretty writer's line breaks and indentation must be read as plain whitespace.
    const auto read = settings_from_json_text(serialize_settings_pretty(settings));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, settings);
    const auto compact = settings_from_json_text(serialize_settings(settings));
    ASSERT_TRUE(compact) << compact.error();
    EXPECT_EQ(*compact, settings);
}

TEST(TextReader, AcceptsEscapesAndEnumerationObjects) {
    const auto read = settings_from_json_text(
        R"( {"defaultOutputDir":"a\u00e9\ud83d\ude00\/\"","defaultOptions":{"format":{"png" : null}},
             "customPresets":[], "theme":"dark"} )");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->defaultOutputDir, "a\u00e9\U0001F600/\"");
    EXPECT_EQ(read->defaultOptions.format, OutputFormat::Png);
    EXPECT_EQ(read->theme, Theme::Dark);
}

TEST(TextReader, StringErrors) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"defaultOutputDir":"\ud800"})", "unexpected end of hex escape at line 1 column 28"},
        {R"({"defaultOutputDir":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 27"},
        {R"({"defaultOutputDir":"\u12)", "EOF while parsing a string at line 1 column 25"},
        {"{\"defaultOutputDir\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 23"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(text_error(input), expected) << input;
}

// An unknown key's value is skipped whatever its depth: 100000 nested arrays under "x" still read
// as <ok>.
TEST(TextReader, SkipsDeeplyNestedUnknownMembers) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(text_error(R"({"x":)" + deep + R"(,"defaultOptions":{},"customPresets":[]})"), "<ok>");
}

// Inside the resize rule an unknown member is held to a nesting limit, so here 1000 levels already
// fail, compared with the 100000 skipped above.
TEST(TextReader, LimitsNestingInsideTheResizeRule) {
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    const auto error = text_error(with_options(R"({"resize":{"type":"none","x":)" + deep + "}}"));
    // The column depends on the depth at which the limit trips, so only the message prefix is
    // checked.
    EXPECT_TRUE(error.starts_with("recursion limit exceeded at line 1 column ")) << error;
}

}  // namespace
}  // namespace quorvex::records
