/*
 * Runs run_macro end to end inside a scratch settings environment. It covers lookup of built-in
 * and custom macros by exact name, refusal of bad inputs, bad settings and bad suffixes, and the
 * file each conversion writes. The conversion fixture first writes a real PNG, so that output
 * paths, sizes and file signatures can be checked. It also keeps that file's bytes, which proves a
 * refused run left the input untouched.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/encode.hpp"
#include "records/json.hpp"
#include "converter/commands/run_macro.hpp"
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
using converter::run_macro;

using test::custom_macro;

TEST_F(RunMacroTest, UnknownMacroNameIsReported) {
    ASSERT_TRUE(save_macro(custom_macro("Mine", records::OutputFormat::Png, "_m")).has_value());
    // Lookup is exact: a wrong case ("web 1920" against the built-in "Web 1920") and a trailing
    // space both miss. The error echoes the name as it was given.
    for (const std::string name : {"Nope", "web 1920", "Mine "}) {
        auto result = run_macro(name, "/pics/cat.png");
        ASSERT_FALSE(result.has_value()) << name;
        EXPECT_EQ(result.error().outermost(), "Macro not found: " + name);
    }
}

TEST_F(RunMacroTest, InputWithoutAFileNameIsReported) {
    auto result = run_macro("Web 1920", "/");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().outermost(), "Input path has no filename: /");
}

TEST_F(RunMacroTest, BrokenSettingsBlockEvenTheBuiltins) {
    // A truncated JSON object makes the settings unreadable, and the run fails even though "Web
    // 1920" is built in.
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
        // The expected message is taken from read_input_image on the same path, so the test
        // follows the engine's own wording for undecodable content and for a missing file alike.
        auto expected = converter::read_input_image(input);
        ASSERT_FALSE(expected.has_value());
        auto result = run_macro("Lossless PNG", input.string());
        ASSERT_FALSE(result.has_value()) << input;
        EXPECT_EQ(result.error().outermost(), expected.error().outermost()) << input;
    }
    // A failed read leaves no output behind under the Lossless PNG macro's name.
    EXPECT_FALSE(fs::exists(root() / "notes_lossless.png"));
}

class RunMacroConversionTest : public test::SettingsTestEnv {
protected:
    void SetUp() override {
        SettingsTestEnv::SetUp();
        pictures_ = root() / "pics";
        fs::create_directories(pictures_);
        auto image = converter::make_image8(converter::PixelLayout::Rgb8, 48, 32);
        // Fills the 48x32 picture with i * 7 truncated to a byte, so the encoder gets varied
        // content. For example, byte 37 holds 259, which wraps to 3.
        for (std::size_t i = 0; i < image.u8().size(); ++i) image.u8()[i] = static_cast<std::uint8_t>(i * 7);
        auto png = converter::encode_image(image, records::OutputFormat::Png, 100, 4, true);
        ASSERT_OK(png);
        input_ = pictures_ / "cat.png";
        quorvex::test::write_file_bytes(input_, *png);
        // Kept so that later tests can prove a refused run did not touch the input.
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
    // The picture is smaller than the thumbnail size, so it keeps its 48x32.
    EXPECT_EQ(result->width, 48u) << "never upscaled";
    EXPECT_EQ(result->height, 32u);
    // Bytes 8 to 11 of a RIFF WebP file spell "WEBP".
    EXPECT_EQ(read_file(pictures_ / "cat_thumb.webp").substr(8, 4), "WEBP");
    EXPECT_FALSE(fs::exists(settings_path())) << "running a macro writes no settings";
}

TEST_F(RunMacroConversionTest, CustomOutputFolderIsCreatedAndExistingOutputReplaced) {
    const fs::path out = root() / "new" / "nested";
    ASSERT_TRUE(save_macro(custom_macro("To folder", records::OutputFormat::Png, "_c", out.string())).has_value());
    ASSERT_TRUE(run_macro("To folder", input_.string()).has_value());
    ASSERT_TRUE(fs::exists(out / "cat_c.png"));

    // Replaces the first output with junk. The second run must overwrite it, and bytes 1 to 3 of a
    // PNG signature read "PNG".
    std::ofstream(out / "cat_c.png", std::ios::trunc) << "stale";
    auto result = run_macro("To folder", input_.string());
    ASSERT_OK(result);
    EXPECT_EQ(read_file(out / "cat_c.png").substr(1, 3), "PNG");
}

TEST_F(RunMacroConversionTest, BuiltinWinsOverACustomMacroOfTheSameName) {
    // A custom macro that reuses a built-in's name is saved, but the built-in is the one that
    // runs.
    ASSERT_TRUE(save_macro(custom_macro("Lossless PNG", records::OutputFormat::Jpg, "_custom")).has_value());
    auto result = run_macro("Lossless PNG", input_.string());
    ASSERT_OK(result);
    EXPECT_EQ(result->outputPath, (pictures_ / "cat_lossless.png").string());
    EXPECT_FALSE(fs::exists(pictures_ / "cat_custom.jpg"));
}

TEST_F(RunMacroConversionTest, OutputThatWouldReplaceTheInputIsRefused) {
    ASSERT_TRUE(save_macro(custom_macro("In place", records::OutputFormat::Png, "")).has_value());
    auto result = run_macro("In place", input_.string());
    ASSERT_FALSE(result.has_value());
    // The refusal names the input path and says the output would be the input file itself.
    EXPECT_NE(result.error().outermost().find("input file itself"), std::string::npos) << result.error().joined();
    EXPECT_NE(result.error().outermost().find(input_.string()), std::string::npos) << result.error().joined();
    EXPECT_EQ(read_file(input_), input_bytes_);

    // The same folder reached another way is still the same file.
    ASSERT_TRUE(save_macro(custom_macro("Dot", records::OutputFormat::Png, "", (pictures_ / ".").string())).has_value());
    // The "pics/." folder resolves to the input's own folder, so this run is refused as well.
    EXPECT_FALSE(run_macro("Dot", input_.string()).has_value());
    EXPECT_EQ(read_file(input_), input_bytes_);
}

// A suffix is glued to the file name: a separator or a NUL in it would write
// somewhere else. Saving refuses it, and a stored one (written by hand) is
// refused at run time before anything is read or written.
TEST_F(RunMacroConversionTest, SuffixThatLeavesTheFolderIsRefused) {
    const std::string message = "Filename suffix must not contain \"/\", \"\\\" or a NUL character";
    // The length 4 keeps the embedded NUL, which a plain literal would end at.
    const std::string suffixes[] = {"/../escaped", "\\..\\escaped", std::string("_a\0b", 4), "sub/x"};
    for (const std::string& suffix : suffixes) {
        auto saved = save_macro(custom_macro("Escape", records::OutputFormat::Png, suffix));
        ASSERT_FALSE(saved.has_value()) << suffix;
        EXPECT_EQ(saved.error().outermost(), message) << suffix;
        EXPECT_FALSE(fs::exists(settings_path())) << "a refused save writes nothing";
    }

    records::AppSettings stored;
    stored.customMacros.push_back(custom_macro("Escape", records::OutputFormat::Png, "/../escaped"));
    // Writes the bad suffix straight into the settings file, getting round save_macro's check, so
    // that the check at run time is what gets tested.
    write_settings_file(records::serialize_settings_pretty(stored));
    auto result = run_macro("Escape", input_.string());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().outermost(), message);
    EXPECT_FALSE(fs::exists(root() / "escaped.png"));
    // The pictures folder holds exactly one entry, the input, so nothing was written beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(pictures_), fs::directory_iterator()), 1) << "only the input";
}

}  // namespace
}  // namespace quorvex::settings
