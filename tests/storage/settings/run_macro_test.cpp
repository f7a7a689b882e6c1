/*
 * Checks how a macro's output path is built from its input path, and how run_macro reports
 * failures and writes its results. The MacroOutputPathTest cases call macro_output_path directly,
 * with built-in and hand-built macros. The RunMacroTest cases run inside SettingsTestEnv's private
 * config root, so save_macro and run_macro see a settings file no other test shares.
 * RunMacroConversionTest also encodes a real 48×32 PNG in SetUp, so each conversion has a readable
 * input. Errors are compared through outermost(), the top message of the error chain.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/encode.hpp"
#include "records/json.hpp"
#include "storage/settings/builtin_entries.hpp"
#include "storage/settings/macro_output_path.hpp"
#include "storage/settings/settings_commands.hpp"
#include "storage/settings/settings_test_env.hpp"
#include "support/file_bytes.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::settings {
namespace {

namespace fs = std::filesystem;
using RunMacroTest = test::SettingsTestEnv;

// Builds a macro with only its name, format, suffix and optional output folder set; every other
// option keeps its record default. An empty output_dir string is not the same as nullopt, as the
// last StemSuffixAndFolder case shows.
records::Macro custom_macro(std::string name, records::OutputFormat format, std::string suffix,
                            std::optional<std::string> output_dir = std::nullopt) {
    records::Macro macro;
    macro.name = std::move(name);
    macro.description = "custom";
    macro.options.format = format;
    macro.filenameSuffix = std::move(suffix);
    macro.outputDir = std::move(output_dir);
    return macro;
}

TEST(MacroOutputPathTest, StemSuffixAndFolder) {
    // The expected outputs depend on the order of BUILTIN_MACROS: index 0 gives "_web.avif", index
    // 1 "_thumb.webp" and index 2 "_lossless.png".
    const records::Macro& web = BUILTIN_MACROS[0];
    struct Case {
        records::Macro macro;
        std::string input;
        fs::path output;
    };
    // The stem is everything before the last extension, so "holiday.final.jpg" keeps ".final". A
    // name starting with a dot, such as ".hidden", or a name with no extension is kept whole. A
    // relative input stays relative. An output folder replaces the input's folder, and an empty
    // folder string yields a bare file name ("cat-x.png") rather than a path in the input's
    // folder.
    const Case cases[] = {
        {web, "/pics/cat.png", "/pics/cat_web.avif"},
        {web, "/pics/holiday.final.jpg", "/pics/holiday.final_web.avif"},
        {web, "cat.png", "cat_web.avif"},
        {web, "/pics/.hidden", "/pics/.hidden_web.avif"},
        {web, "/pics/noext", "/pics/noext_web.avif"},
        {BUILTIN_MACROS[1], "/pics/photo.jpeg", "/pics/photo_thumb.webp"},
        {BUILTIN_MACROS[2], "/pics/scan.jpg", "/pics/scan_lossless.png"},
        {custom_macro("c", records::OutputFormat::Jpg, "", "/out/dir"), "/pics/cat.png", "/out/dir/cat.jpg"},
        {custom_macro("c", records::OutputFormat::Png, "-x", ""), "/pics/cat.png", "cat-x.png"},
    };
    for (const Case& c : cases) {
        auto output = macro_output_path(c.macro, c.input);
        ASSERT_OK(output) << c.input;
        EXPECT_EQ(*output, c.output) << c.input;
    }
}

TEST(MacroOutputPathTest, PathsWithoutAFileName) {
    // Every one of these inputs lacks a final file-name part: empty, the root, "." or "..", a
    // trailing slash, or an ending dot segment. Each must fail with the same message, which quotes
    // the input exactly as given.
    for (const std::string input : {"", "/", "..", ".", "/pics/", "/pics/..", "pics/."}) {
        auto output = macro_output_path(BUILTIN_MACROS[0], input);
        ASSERT_FALSE(output.has_value()) << input;
        EXPECT_EQ(output.error().outermost(), "Input path has no filename: " + input);
    }
}

TEST_F(RunMacroTest, UnknownMacroNameIsReported) {
    ASSERT_TRUE(save_macro(custom_macro("Mine", records::OutputFormat::Png, "_m")).has_value());
    // Names must match exactly. "Nope" is unknown, "web 1920" differs in case from the built-in
    // "Web 1920", and "Mine " has a trailing space that the saved "Mine" lacks.
    for (const std::string name : {"Nope", "web 1920", "Mine "}) {
        auto result = run_macro(name, "/pics/cat.png");
        ASSERT_FALSE(result.has_value()) << name;
        EXPECT_EQ(result.error().outermost(), "Macro not found: " + name);
    }
}

TEST_F(RunMacroTest, InputWithoutAFileNameIsReported) {
    // "Web 1920" is a built-in, so this failure comes from the path check and not from the name
    // lookup.
    auto result = run_macro("Web 1920", "/");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().outermost(), "Input path has no filename: /");
}

TEST_F(RunMacroTest, BrokenSettingsBlockEvenTheBuiltins) {
    // Even a built-in macro, which needs nothing from the file, fails when the settings file
    // cannot be parsed. So run_macro loads the settings before it looks up the name.
    write_settings_file("{");
    auto result = run_macro("Web 1920", "/pics/cat.png");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().outermost(), "Failed to parse settings file");
}

TEST_F(RunMacroTest, ReadFailuresCarryTheEngineMessage) {
    const fs::path text_file = root() / "notes.txt";
    std::ofstream(text_file) << "not an image";
    const fs::path missing = root() / "missing.png";
    for (const fs::path& input : {text_file, missing}) {
        // The expected message comes from calling the reader directly. The test therefore follows
        // whatever text the image engine gives for an unreadable file and for a missing one, and
        // checks that run_macro passes it on unchanged.
        auto expected = converter::read_input_image(input);
        ASSERT_FALSE(expected.has_value());
        auto result = run_macro("Lossless PNG", input.string());
        ASSERT_FALSE(result.has_value()) << input;
        EXPECT_EQ(result.error().outermost(), expected.error().outermost()) << input;
    }
    // A failed read must leave no output file behind.
    EXPECT_FALSE(fs::exists(root() / "notes_lossless.png"));
}

class RunMacroConversionTest : public test::SettingsTestEnv {
protected:
    // Fills the pixels with i*7 cut to 8 bits, so the image is not uniform. It encodes them as PNG
    // and keeps the bytes, so tests can later prove the input was not altered.
    void SetUp() override {
        SettingsTestEnv::SetUp();
        pictures_ = root() / "pics";
        fs::create_directories(pictures_);
        auto image = converter::make_image8(converter::PixelLayout::Rgb8, 48, 32);
        for (std::size_t i = 0; i < image.u8().size(); ++i) image.u8()[i] = static_cast<std::uint8_t>(i * 7);
        auto png = converter::encode_image(image, records::OutputFormat::Png, 100, 4, true);
        ASSERT_OK(png);
        input_ = pictures_ / "cat.png";
        quorvex::test::write_file_bytes(input_, *png);
        input_bytes_ = read_file(input_);
    }

    fs::path pictures_;
    fs::path input_;
    std::string input_bytes_;
};

TEST_F(RunMacroConversionTest, BuiltinMacroWritesBesideTheInput) {
    auto result = run_macro("Thumbnail 400", input_.string());
    ASSERT_OK(result);
    EXPECT_EQ(result->outputPath, (pictures_ / "cat_thumb.webp").string());
    // The 48×32 input is smaller than the thumbnail's 400 limit, and upscaling is prevented, so
    // the original size is kept.
    EXPECT_EQ(result->width, 48u) << "never upscaled";
    EXPECT_EQ(result->height, 32u);
    // A WebP file carries "WEBP" at bytes 8 to 11, after the RIFF tag and the size field.
    EXPECT_EQ(read_file(pictures_ / "cat_thumb.webp").substr(8, 4), "WEBP");
    // run_macro reads the settings but must not create a settings file when none exists.
    EXPECT_FALSE(fs::exists(settings_path())) << "running a macro writes no settings";
}

TEST_F(RunMacroConversionTest, CustomOutputFolderIsCreatedAndExistingOutputReplaced) {
    const fs::path out = root() / "new" / "nested";
    ASSERT_TRUE(save_macro(custom_macro("To folder", records::OutputFormat::Png, "_c", out.string())).has_value());
    ASSERT_TRUE(run_macro("To folder", input_.string()).has_value());
    ASSERT_TRUE(fs::exists(out / "cat_c.png"));

    // Replaces the first output with plain text, so the second run has to overwrite an existing
    // file. A PNG has "PNG" at bytes 1 to 3, after its first signature byte.
    std::ofstream(out / "cat_c.png", std::ios::trunc) << "stale";
    auto result = run_macro("To folder", input_.string());
    ASSERT_OK(result);
    EXPECT_EQ(read_file(out / "cat_c.png").substr(1, 3), "PNG");
}

TEST_F(RunMacroConversionTest, BuiltinWinsOverACustomMacroOfTheSameName) {
    // A custom macro that reuses a built-in's name is saved, but the lookup finds the built-in
    // first, so only the PNG is written.
    ASSERT_TRUE(save_macro(custom_macro("Lossless PNG", records::OutputFormat::Jpg, "_custom")).has_value());
    auto result = run_macro("Lossless PNG", input_.string());
    ASSERT_OK(result);
    EXPECT_EQ(result->outputPath, (pictures_ / "cat_lossless.png").string());
    EXPECT_FALSE(fs::exists(pictures_ / "cat_custom.jpg"));
}

TEST_F(RunMacroConversionTest, OutputThatWouldReplaceTheInputIsRefused) {
    // With an empty suffix and the same folder and format, the output path would be the input's
    // own path. The run must refuse and leave the input's bytes untouched.
    ASSERT_TRUE(save_macro(custom_macro("In place", records::OutputFormat::Png, "")).has_value());
    auto result = run_macro("In place", input_.string());
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().outermost().find("input file itself"), std::string::npos) << result.error().joined();
    EXPECT_NE(result.error().outermost().find(input_.string()), std::string::npos) << result.error().joined();
    EXPECT_EQ(read_file(input_), input_bytes_);

    // The same folder reached another way is still the same file.
    ASSERT_TRUE(save_macro(custom_macro("Dot", records::OutputFormat::Png, "", (pictures_ / ".").string())).has_value());
    // The refusal must hold even though "pics/." and "pics" differ as strings.
    EXPECT_FALSE(run_macro("Dot", input_.string()).has_value());
    EXPECT_EQ(read_file(input_), input_bytes_);
}

}  // namespace
}  // namespace quorvex::settings
