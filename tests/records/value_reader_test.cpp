// Readers of parsed arguments: accepted forms and the exact error texts.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "records/json.hpp"

namespace quorvex::records {
namespace {

using nlohmann::json;

// Folds a ReadResult into "<ok>" or the reader's error text so cases compare one string; on
// success the value itself is not checked.
template <class T>
std::string error_of(const ReadResult<T>& result) {
    return result ? std::string("<ok>") : result.error();
}

// A JSON input and the error text it must produce, both as literals for the parameterized options
// cases.
struct ErrorCase {
    const char* input;
    const char* expected;
};

// Prints a failing case by its input in GoogleTest's output.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.input; }

// --- ConversionOptions and ResizeMode ---

class OptionsErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each case expects exactly the message, with no line or column, unlike the settings text reader.
TEST_P(OptionsErrors, ReportsTheExactText) {
    const auto& c = GetParam();
    // The input goes through json::parse first, so the reader sees nlohmann's types. 1e2 and 80.0
    // arrive as floating point, and 18446744073709551616, one past the u64 range, arrives as a
    // double. That is why their texts name floating point rather than a bad integer.
    EXPECT_EQ(error_of(options_from_json_value(json::parse(c.input))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, OptionsErrors,
    ::testing::Values(
        ErrorCase{R"("x")", R"(invalid type: string "x", expected struct ConversionOptions)"},
        ErrorCase{"null", "invalid type: null, expected struct ConversionOptions"},
        ErrorCase{"true", "invalid type: boolean `true`, expected struct ConversionOptions"},
        ErrorCase{R"({"quality":256})", "invalid value: integer `256`, expected u8"},
        ErrorCase{R"({"quality":-1})", "invalid value: integer `-1`, expected u8"},
        ErrorCase{R"({"quality":80.0})", "invalid type: floating point `80.0`, expected u8"},
        ErrorCase{R"({"quality":1e2})", "invalid type: floating point `100.0`, expected u8"},
        ErrorCase{R"({"speed":1e300})", "invalid type: floating point `1e300`, expected u8"},
        ErrorCase{R"({"speed":-0.5})", "invalid type: floating point `-0.5`, expected u8"},
        ErrorCase{R"({"quality":18446744073709551616})",
                  "invalid type: floating point `1.8446744073709552e19`, expected u8"},
        ErrorCase{R"({"quality":"80"})", R"(invalid type: string "80", expected u8)"},
        ErrorCase{R"({"quality":null})", "invalid type: null, expected u8"},
        ErrorCase{R"({"quality":"a\"b\\c\n\u0001"})", R"(invalid type: string "a\"b\\c\n\u{1}", expected u8)"},
        ErrorCase{R"({"lossless":1})", "invalid type: integer `1`, expected a boolean"},
        ErrorCase{R"({"stripMetadata":"true"})", R"(invalid type: string "true", expected a boolean)"},
        ErrorCase{R"({"format":"jpeg"})", "unknown variant `jpeg`, expected one of `avif`, `webp`, `png`, `jpg`"},
        ErrorCase{R"({"format":"AVIF"})", "unknown variant `AVIF`, expected one of `avif`, `webp`, `png`, `jpg`"},
        ErrorCase{R"({"chromaSubsampling":"yuv420"})",
                  "unknown variant `yuv420`, expected one of `Yuv444`, `Yuv422`, `Yuv420`"},
        ErrorCase{R"({"resizeAlgorithm":"cubic"})",
                  "unknown variant `cubic`, expected one of `nearest`, `bilinear`, `bicubic`, `lanczos`"},
        ErrorCase{R"({"format":{"png":1}})", "invalid type: integer `1`, expected unit"},
        ErrorCase{R"({"format":{"gif":1}})", "unknown variant `gif`, expected one of `avif`, `webp`, `png`, `jpg`"},
        ErrorCase{R"({"format":{}})", "invalid value: map, expected map with a single key"},
        ErrorCase{R"({"format":{"png":null,"webp":null}})", "invalid value: map, expected map with a single key"},
        ErrorCase{R"({"format":5})", "invalid type: integer `5`, expected string or map"},
        ErrorCase{R"({"format":null})", "invalid type: null, expected string or map"},
        ErrorCase{R"({"format":["png"]})", "invalid type: sequence, expected string or map"},
        // Members are checked in byte order of their keys.
        ErrorCase{R"({"quality":256,"format":"jpeg"})",
                  "unknown variant `jpeg`, expected one of `avif`, `webp`, `png`, `jpg`"},
        ErrorCase{R"({"quality":256,"chromaSubsampling":"x"})",
                  "unknown variant `x`, expected one of `Yuv444`, `Yuv422`, `Yuv420`"},
        ErrorCase{R"({"resize":null})", "invalid type: null, expected internally tagged enum ResizeMode"},
        ErrorCase{R"({"resize":"none"})", R"(invalid type: string "none", expected internally tagged enum ResizeMode)"},
        ErrorCase{R"({"resize":{"width":5}})", "missing field `type`"},
        ErrorCase{R"({"resize":[]})", "missing field `type`"},
        ErrorCase{R"({"resize":{"type":"None"}})",
                  "unknown variant `None`, expected one of `none`, `percentage`, `exact`, `fitWithin`, `width`, "
                  "`height`, `cover`"},
        ErrorCase{R"({"resize":{"type":5}})", "invalid type: integer `5`, expected variant identifier"},
        ErrorCase{R"({"resize":{"type":"bogus","width":-1}})",
                  "unknown variant `bogus`, expected one of `none`, `percentage`, `exact`, `fitWithin`, `width`, "
                  "`height`, `cover`"},
        ErrorCase{R"({"resize":{"type":"fitWithin","maxWidth":1,"maxHeight":2}})", "missing field `max_width`"},
        ErrorCase{R"({"resize":{"type":"fitWithin","max_width":1}})", "missing field `max_height`"},
        ErrorCase{R"({"resize":{"type":"percentage"}})", "missing field `value`"},
        ErrorCase{R"({"resize":{"type":"exact","width":-1,"height":1}})", "invalid value: integer `-1`, expected u32"},
        ErrorCase{R"({"resize":{"type":"cover","width":1,"height":4294967296}})",
                  "invalid value: integer `4294967296`, expected u32"},
        ErrorCase{R"({"resize":{"type":"width","width":1.5}})", "invalid type: floating point `1.5`, expected u32"},
        ErrorCase{R"({"resize":{"type":"height","height":null}})", "invalid type: null, expected u32"},
        ErrorCase{R"({"resize":["exact",800]})",
                  "invalid length 1, expected struct variant ResizeMode::Exact with 2 elements"},
        ErrorCase{R"({"resize":["percentage"]})",
                  "invalid length 0, expected struct variant ResizeMode::Percentage with 1 element"},
        ErrorCase{R"({"resize":["exact",800,600,1]})", "invalid length 3, expected 2 elements in sequence"},
        ErrorCase{R"({"resize":["width",800,600]})", "invalid length 2, expected 1 element in sequence"},
        ErrorCase{R"({"resize":[5]})", "invalid type: integer `5`, expected variant identifier"},
        ErrorCase{R"(["avif",80,4,false,"Yuv420",false,{"type":"none"},"lanczos",true,true,1])",
                  "invalid length 11, expected fewer elements in array"},
        ErrorCase{R"(["webp",300])", "invalid value: integer `300`, expected u8"}));

// Absent members take their defaults, so an empty object and an empty array, the array form with
// no positions given, both read as ConversionOptions{}.
TEST(OptionsReader, EmptyObjectReadsAsTheDefaults) {
    EXPECT_EQ(options_from_json_value(json::object()).value(), ConversionOptions{});
    EXPECT_EQ(options_from_json_value(json::array()).value(), ConversionOptions{});
}

// The unknown foo, with nested content, and maxWidth, which is not an options field, are skipped.
// quality 0 and speed 255 are the u8 bounds, and both read.
TEST(OptionsReader, KeyOrderAndUnknownKeysDoNotMatter) {
    const auto a = options_from_json_value(json::parse(
        R"({"preventUpscale":false,"foo":[1,{"x":null}],"maxWidth":3,"format":"png","quality":0,"speed":255})"));
    ConversionOptions expected;
    expected.format = OutputFormat::Png;
    expected.quality = 0;
    expected.speed = 255;
    expected.preventUpscale = false;
    EXPECT_EQ(a.value(), expected);
}

// Gives all ten fields, with the format as a one-key object and the resize members out of order
// plus an unknown extra.
TEST(OptionsReader, ReadsEveryField) {
    const auto read = options_from_json_value(json::parse(
        R"({"format":{"jpg":null},"quality":75,"speed":9,"lossless":true,"chromaSubsampling":"Yuv444",
            "stripMetadata":true,"resize":{"max_height":1080,"type":"fitWithin","extra":"x","max_width":1920},
            "resizeAlgorithm":"nearest","lockAspectRatio":false,"preventUpscale":false})"));
    // The aggregate's order is format, quality, speed, lossless, chroma subsampling, strip
    // metadata, resize, resize algorithm, lock aspect ratio, prevent upscale. The options'
    // array-form cases use the same order.
    const ConversionOptions expected{OutputFormat::Jpg,        75, 9, true, ChromaSubsampling::Yuv444, true,
                                     ResizeMode::fit_within(1920, 1080), ResizeAlgorithm::Nearest, false, false};
    EXPECT_EQ(read.value(), expected);
}

TEST(OptionsReader, ArrayFormFillsLeftOffFieldsWithDefaults) {
    // Two values fill format and quality; the other eight positions take their defaults.
    const auto read = options_from_json_value(json::parse(R"(["webp",75])")).value();
    ConversionOptions expected;
    expected.format = OutputFormat::Webp;
    expected.quality = 75;
    EXPECT_EQ(read, expected);
}

// Both forms of every variant. The object form ignores unknown members even under none, and
// 4294967295, the largest u32, reads.
TEST(ResizeModeReader, ReadsEveryVariantInBothForms) {
    const std::pair<const char*, ResizeMode> cases[] = {
        {R"({"type":"none","width":"ignored"})", ResizeMode::none()},
        {R"(["none"])", ResizeMode::none()},
        {R"({"type":"percentage","value":0})", ResizeMode::percentage(0)},
        {R"({"height":600,"width":800,"type":"exact"})", ResizeMode::exact(800, 600)},
        {R"(["exact",800,600])", ResizeMode::exact(800, 600)},
        {R"(["fitWithin",1920,1080])", ResizeMode::fit_within(1920, 1080)},
        {R"({"type":"width","width":4294967295})", ResizeMode::width(4294967295u)},
        {R"({"type":"height","height":7})", ResizeMode::height(7)},
        {R"(["cover",1,2])", ResizeMode::cover(1, 2)},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(resize_mode_from_json_value(json::parse(input)).value(), expected) << input;
    }
}

// The object form of none tolerates extra members, but the array form does not: the count excludes
// the tag, so ["none",1] has one value where none expects zero.
TEST(ResizeModeReader, NoneRejectsExtraArrayValues) {
    EXPECT_EQ(error_of(resize_mode_from_json_value(json::parse(R"(["none",1])"))),
              "invalid length 1, expected 0 elements in sequence");
}

// --- requests ---

TEST(RequestReaders, ReportTheirTexts) {
    // Each reader is wrapped to return its error text, so the different result types share one
    // table. Array forms may end early only past their required positions: [["a"],"o",{}] is too
    // short for a batch request while a five-value array in ReadTheirFields reads, and ["w","o"]
    // fails for a watch config. Within a list the first bad element is reported, as with
    // inputPaths ["a",2].
    const std::pair<std::function<std::string(const json&)>, ErrorCase> cases[] = {
        {[](const json& v) { return error_of(batch_request_from_json_value(v)); },
         {R"({"inputPaths":[],"outputDir":"o"})", "missing field `options`"}},
        {[](const json& v) { return error_of(batch_request_from_json_value(v)); },
         {R"({"options":{}})", "missing field `inputPaths`"}},
        {[](const json& v) { return error_of(batch_request_from_json_value(v)); },
         {R"({"inputPaths":[],"outputDir":null,"options":{}})", "invalid type: null, expected a string"}},
        {[](const json& v) { return error_of(batch_request_from_json_value(v)); },
         {R"({"inputPaths":"a","outputDir":"o","options":{}})", R"(invalid type: string "a", expected a sequence)"}},
        {[](const json& v) { return error_of(batch_request_from_json_value(v)); },
         {R"({"inputPaths":["a",2],"outputDir":"o","options":{}})", "invalid type: integer `2`, expected a string"}},
        {[](const json& v) { return error_of(batch_request_from_json_value(v)); },
         {R"([["a"],"o",{}])", "invalid length 3, expected struct BatchConversionRequest with 6 elements"}},
        {[](const json& v) { return error_of(batch_request_from_json_value(v)); },
         {R"(5)", "invalid type: integer `5`, expected struct BatchConversionRequest"}},
        {[](const json& v) { return error_of(multisize_request_from_json_value(v)); },
         {R"({"inputPath":"i","outputDir":"o","options":{}})", "missing field `sizes`"}},
        {[](const json& v) { return error_of(multisize_request_from_json_value(v)); },
         {R"({"inputPath":"i","outputDir":"o","options":{},"sizes":{}})", "invalid type: map, expected a sequence"}},
        {[](const json& v) { return error_of(multisize_request_from_json_value(v)); },
         {R"(["i","o",{}])", "invalid length 3, expected struct MultiSizeRequest with 4 elements"}},
        {[](const json& v) { return error_of(watch_config_from_json_value(v)); },
         {R"({"outputDir":"o","options":{}})", "missing field `watchDir`"}},
        {[](const json& v) { return error_of(watch_config_from_json_value(v)); },
         {R"(["w","o"])", "invalid length 2, expected struct WatchConfig with 4 elements"}},
        {[](const json& v) { return error_of(size_specs_from_json_value(v)); },
         {R"({})", "invalid type: map, expected a sequence"}},
        {[](const json& v) { return error_of(size_specs_from_json_value(v)); },
         {R"([{"name":"a"}])", "missing field `suffix`"}},
        {[](const json& v) { return error_of(size_specs_from_json_value(v)); },
         {R"([{}])", "missing field `name`"}},
        {[](const json& v) { return error_of(size_specs_from_json_value(v)); },
         {R"([{"name":"a","suffix":"s","quality":300}])", "invalid value: integer `300`, expected u8"}},
        {[](const json& v) { return error_of(size_specs_from_json_value(v)); },
         {R"([{"name":"a","suffix":"s","width":-5}])", "invalid value: integer `-5`, expected u32"}},
        {[](const json& v) { return error_of(size_specs_from_json_value(v)); },
         {R"([["a",null,null,"s"]])", "invalid length 4, expected struct SizeSpec with 5 elements"}},
        {[](const json& v) { return error_of(size_specs_from_json_value(v)); },
         {R"([{"name":null,"suffix":"s"}])", "invalid type: null, expected a string"}},
        {[](const json& v) { return error_of(string_from_json_value(v)); },
         {R"(5)", "invalid type: integer `5`, expected a string"}},
        {[](const json& v) { return error_of(bool_from_json_value(v)); },
         {R"("true")", R"(invalid type: string "true", expected a boolean)"}},
    };
    for (const auto& [read, c] : cases) {
        // Parses, then reads, tagging a failure with its input.
        EXPECT_EQ(read(json::parse(c.input)), c.expected) << c.input;
    }
}

TEST(RequestReaders, ReadTheirFields) {
    // Empty strings in inputPaths and outputDir read without error.
    const auto batch = batch_request_from_json_value(json::parse(
        R"({"inputPaths":["C:\\a.png",""],"outputDir":"","options":{},"filenamePattern":"x","preserveStructure":true})"));
    ASSERT_TRUE(batch) << batch.error();
    EXPECT_EQ(batch->inputPaths, (std::vector<std::string>{"C:\\a.png", ""}));
    // options {} reads as the defaults, as in the options tests.
    EXPECT_EQ(batch->options, ConversionOptions{});
    EXPECT_EQ(batch->filenamePattern, "x");
    // skipExisting, absent from the object, defaults to false.
    EXPECT_FALSE(batch->skipExisting);
    EXPECT_TRUE(batch->preserveStructure);

    // In the positional form, null at the fourth position leaves filenamePattern empty and true at
    // the fifth sets skipExisting; the sixth value is left off.
    const auto positional = batch_request_from_json_value(json::parse(R"([["a"],"o",{},null,true])"));
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_FALSE(positional->filenamePattern);
    EXPECT_TRUE(positional->skipExisting);

    // Object and array forms can mix in one list. An explicit null width reads like an absent one,
    // and quality 0 stays a set value, distinct from nullopt.
    const auto sizes = size_specs_from_json_value(
        json::parse(R"([{"name":"a","suffix":"_a"},{"name":"b","suffix":"_b","width":null,"height":5,"quality":0},
                        ["c",1,2,"_c",null]])"));
    ASSERT_TRUE(sizes) << sizes.error();
    ASSERT_EQ(sizes->size(), 3u);
    // SizeSpec's aggregate order is name, width, height, suffix, quality, the same order as the
    // array form ["c",1,2,"_c",null].
    EXPECT_EQ((*sizes)[0], (SizeSpec{"a", std::nullopt, std::nullopt, "_a", std::nullopt}));
    EXPECT_EQ((*sizes)[1], (SizeSpec{"b", std::nullopt, 5u, "_b", std::uint8_t{0}}));
    EXPECT_EQ((*sizes)[2], (SizeSpec{"c", 1u, 2u, "_c", std::nullopt}));

    const auto multi = multisize_request_from_json_value(
        json::parse(R"({"inputPath":"i","outputDir":"o","options":{"format":"png"},"sizes":[]})"));
    ASSERT_TRUE(multi) << multi.error();
    EXPECT_EQ(multi->options.format, OutputFormat::Png);
    EXPECT_TRUE(multi->sizes.empty());

    const auto watch = watch_config_from_json_value(json::parse(R"({"watchDir":"w","outputDir":"o","options":{}})"));
    ASSERT_TRUE(watch) << watch.error();
    // recursive, left out of the object, defaults to false.
    EXPECT_FALSE(watch->recursive);
}

// --- presets, macros, settings ---

TEST(SettingsReaders, ReportTheirTexts) {
    // The window pair needs exactly two values and gives different texts for one value, three
    // values and a map. 2147483648 is one past the i32 maximum. In the presets list the error
    // comes from the second element, the one missing description. Array forms must reach their
    // required positions: seven settings values fail while eight read below, two preset values
    // fail while three read, and three macro values fail while four read.
    const std::pair<std::function<std::string(const json&)>, ErrorCase> cases[] = {
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{}})", "missing field `customPresets`"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({})", "missing field `defaultOptions`"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":null})", "invalid type: null, expected a sequence"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":[],"theme":"Dark"})",
          "unknown variant `Dark`, expected one of `system`, `light`, `dark`"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":[],"windowPosition":[5]})",
          "invalid length 1, expected a tuple of size 2"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":[],"windowPosition":[1,2,3]})",
          "invalid length 3, expected fewer elements in array"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":[],"windowPosition":{"x":1}})",
          "invalid type: map, expected a tuple of size 2"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":[],"windowPosition":[2147483648,0]})",
          "invalid value: integer `2147483648`, expected i32"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":[],"windowSize":[-1,5]})",
          "invalid value: integer `-1`, expected u32"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":[{"name":"a","description":"d","options":{}},
              {"name":"b","options":{}},{"name":"c","description":"d","options":{}}]})",
          "missing field `description`"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"({"defaultOptions":{},"customPresets":[],"recentDirectories":[1]})",
          "invalid type: integer `1`, expected a string"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"([null,{},[],[],"system",true,null])", "invalid length 7, expected struct AppSettings with 13 elements"}},
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"("x")", R"(invalid type: string "x", expected struct AppSettings)"}},
        {[](const json& v) { return error_of(preset_from_json_value(v)); },
         {R"(["p","d"])", "invalid length 2, expected struct ConversionPreset with 4 elements"}},
        {[](const json& v) { return error_of(preset_from_json_value(v)); },
         {R"({"name":"p","description":"d"})", "missing field `options`"}},
        {[](const json& v) { return error_of(preset_from_json_value(v)); },
         {R"(1.5)", "invalid type: floating point `1.5`, expected struct ConversionPreset"}},
        {[](const json& v) { return error_of(macro_from_json_value(v)); },
         {R"(["m","d",{}])", "invalid length 3, expected struct Macro with 6 elements"}},
        {[](const json& v) { return error_of(macro_from_json_value(v)); },
         {R"({"description":"d","options":{}})", "missing field `name`"}},
        {[](const json& v) { return error_of(macro_from_json_value(v)); },
         {R"([])", "invalid length 0, expected struct Macro with 6 elements"}},
        // The length named is the number of values given, even past defaulted positions.
        {[](const json& v) { return error_of(settings_from_json_value(v)); },
         {R"([null,{},[]])", "invalid length 3, expected struct AppSettings with 13 elements"}},
        {[](const json& v) { return error_of(macro_from_json_value(v)); },
         {R"({"name":"m","description":"d","options":{},"outputDir":5})", "invalid type: integer `5`, expected a string"}},
    };
    for (const auto& [read, c] : cases) {
        EXPECT_EQ(read(json::parse(c.input)), c.expected) << c.input;
    }
}

TEST(SettingsReaders, MinimalObjectReadsAsTheDefaultSettings) {
    // Only defaultOptions and customPresets are required; with both empty the rest takes defaults
    // and the record equals AppSettings{}.
    const auto read = settings_from_json_value(json::parse(R"({"defaultOptions":{},"customPresets":[]})"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, AppSettings{});
}

TEST(SettingsReaders, ReadsWindowPairsAndLists) {
    // theme is given as the one-key object {"dark":null}, the enumeration's other accepted form,
    // and the macro leaves off outputDir and filenameSuffix.
    const auto read = settings_from_json_value(json::parse(R"({"defaultOptions":{},"customPresets":[],
        "windowPosition":[-100,50],"windowSize":[4294967295,0],"theme":{"dark":null},
        "customMacros":[{"name":"m","description":"d","options":{}}],"recentDirectories":["a",""]})"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->windowPosition, (std::pair<std::int32_t, std::int32_t>{-100, 50}));
    EXPECT_EQ(read->windowSize, (std::pair<std::uint32_t, std::uint32_t>{4294967295u, 0u}));
    EXPECT_EQ(read->theme, Theme::Dark);
    ASSERT_EQ(read->customMacros.size(), 1u);
    // The macro's missing outputDir and filenameSuffix read as nullopt and the empty string.
    EXPECT_EQ(read->customMacros[0].outputDir, std::nullopt);
    EXPECT_EQ(read->customMacros[0].filenameSuffix, "");
    EXPECT_EQ(read->recentDirectories, (std::vector<std::string>{"a", ""}));

    // Eight positional values: "light" at the fifth sets theme, false at the sixth clears
    // rememberWindowPosition, and checkForUpdates still reads as true.
    const auto positional = settings_from_json_value(json::parse(R"([null,{},[],[],"light",false,null,null])"));
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_EQ(positional->theme, Theme::Light);
    EXPECT_FALSE(positional->rememberWindowPosition);
    EXPECT_TRUE(positional->checkForUpdates);

    // null reads as a success holding an empty optional, so a missing window position is not an
    // error.
    const auto null_pair = window_position_from_json_value(json(nullptr));
    ASSERT_TRUE(null_pair);
    EXPECT_FALSE(*null_pair);
}

TEST(SettingsReaders, PresetArrayMayLeaveOffIsBuiltin) {
    // The fourth preset value is left off and isBuiltin reads false; the options object sets only
    // quality.
    const auto preset = preset_from_json_value(json::parse(R"(["p","d",{"quality":1}])"));
    ASSERT_TRUE(preset) << preset.error();
    EXPECT_EQ(preset->options.quality, 1);
    EXPECT_FALSE(preset->isBuiltin);
    // A four-value macro reads, with outputDir taken from its fourth value and its last two fields
    // left off.
    const auto macro = macro_from_json_value(json::parse(R"(["m","d",{},"C:\\out"])"));
    ASSERT_TRUE(macro) << macro.error();
    EXPECT_EQ(macro->outputDir, "C:\\out");
}

}  // namespace
}  // namespace quorvex::records
