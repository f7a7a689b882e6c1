// Every desktop conversion path turns an EXIF-rotated photo upright, whatever
// its output: single, batch, multi-size and macro runs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "capturing_app.hpp"
#include "converter/formats/encode/encode.hpp"
#include "app/command_table_runtime.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::call;

using Size = std::pair<int, int>;

// Pairs a result's width and height in that order, so the expected sizes below read as width x
// height.
Size size_of(const json& result) { return {result["width"].get<int>(), result["height"].get<int>()}; }

class OrientationCommands : public test::ScratchDirTest {
protected:
    OrientationCommands() = default;

    void SetUp() override {
        // The base class's SetUp runs before dir_ is used below.
        ScratchDirTest::SetUp();
        // Settings (for the built-in macro) come from a folder of our own.
        if (const char* old = ::getenv("XDG_CONFIG_HOME")) old_config_ = old;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        // Stored 48 x 32, shown 32 x 48.
        auto image = converter::make_image8(converter::PixelLayout::Rgb8, 48, 32);
        // A ramp of bytes that wraps each time i * 5 passes 255, so the photo is not one flat
        // colour.
        for (std::size_t i = 0; i < image.u8().size(); ++i) image.u8()[i] = static_cast<std::uint8_t>(i * 5);
        const auto bytes = converter::encode_image(image, records::OutputFormat::Jpg, 90, 4, false);
        ASSERT_TRUE(bytes);
        photo_ = (dir_ / "photo.jpg").string();
        test::write_file_bytes(photo_, *bytes);
        // Orientation 6 asks viewers to turn the picture a quarter clockwise, which swaps its
        // sides to 32 x 48 as shown. The test needs exiftool on the path and stops here if it
        // fails.
        ASSERT_EQ(std::system(("exiftool -q -q -n -overwrite_original -Orientation=6 '" + photo_ + "'").c_str()), 0);
    }
    void TearDown() override {
        // Puts the variable back as it was, or removes it when it was unset, so later tests read
        // their usual settings.
        if (old_config_) ::setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        ScratchDirTest::TearDown();
    }

    json options(const std::string& format, bool strip = false) const {
        return json{{"format", format}, {"stripMetadata", strip}, {"speed", 10}};
    }

    std::shared_ptr<test::CapturingApp> app_ = std::make_shared<test::CapturingApp>();
    // Declared after app_, so app_ already exists when the table is made from it.
    std::unique_ptr<CommandTable> table_ = make_command_table(app_, std::nullopt);
    std::string photo_;
    std::optional<std::string> old_config_;
};

TEST_F(OrientationCommands, SingleConversion) {
    const struct {
        std::string format;
        bool strip;
        Size size;
    } cases[] = {{"webp", false, {32, 48}}, {"avif", false, {32, 48}}, {"jpg", true, {32, 48}},
                 {"jpg", false, {32, 48}}, {"png", false, {32, 48}}};
    for (const auto& c : cases) {
        // The strip flag in the name (0 or 1) keeps the two JPEG cases from writing the same file.
        const std::string out = (dir_ / ("single-" + std::to_string(c.strip) + "." + c.format)).string();
        const auto answer = call(*table_, "convert_image",
                                 json{{"inputPath", photo_}, {"outputPath", out}, {"options", options(c.format, c.strip)}});
        ASSERT_TRUE(answer.ok) << answer.body;
        EXPECT_EQ(size_of(answer.json()), c.size) << c.format << (c.strip ? " strip" : " keep");
    }
}

TEST_F(OrientationCommands, BatchAndMultisize) {
    const auto batch = call(*table_, "convert_batch",
                            json{{"request", {{"inputPaths", {photo_}}, {"outputDir", (dir_ / "batch").string()},
                                              {"options", options("webp")}}}});
    ASSERT_TRUE(batch.ok) << batch.body;
    ASSERT_EQ(batch.json()["successful"].size(), 1u);
    EXPECT_EQ(size_of(batch.json()["successful"][0]), Size(32, 48));

    // Upright 32 x 48: width 16 keeps the aspect, giving 16 x 24. A 24 x 24 box is limited by
    // height, 48 to 24, so it also gives 16 x 24. An entry with no size keeps 32 x 48 and, with an
    // empty suffix, is named photo plus the extension.
    const json sizes = json::array({{{"name", "w16"}, {"width", 16}, {"suffix", "-16"}},
                                    {{"name", "box"}, {"width", 24}, {"height", 24}, {"suffix", "-box"}},
                                    {{"name", "full"}, {"suffix", ""}}});
    for (const std::string format : {"webp", "jpg"}) {
        const auto multi = call(*table_, "convert_multisize",
                                json{{"request", {{"inputPath", photo_}, {"outputDir", (dir_ / "sizes").string()},
                                                  {"options", options(format)}, {"sizes", sizes}}}});
        ASSERT_TRUE(multi.ok) << multi.body;
        const json result = multi.json();
        std::map<std::string, Size> by_path;
        // Keyed by output path; a path missing from the results reads as a default Size of 0 x 0
        // and fails its comparison.
        for (const auto& r : result["successful"]) by_path[r["outputPath"]] = size_of(r);
        const std::string stem = (dir_ / "sizes/photo").string();
        const std::string ext = "." + format;
        EXPECT_EQ(by_path[stem + "-16" + ext], Size(16, 24));
        EXPECT_EQ(by_path[stem + "-box" + ext], Size(16, 24));
        EXPECT_EQ(by_path[stem + ext], Size(32, 48));
    }
}

TEST_F(OrientationCommands, Macro) {
    // "Thumbnail 400": WebP, at most 400 wide and never enlarged.
    const auto answer = call(*table_, "run_macro", json{{"name", "Thumbnail 400"}, {"inputPath", photo_}});
    ASSERT_TRUE(answer.ok) << answer.body;
    // The upright width of 32 is under 400 and is not enlarged, so the size is unchanged.
    EXPECT_EQ(size_of(answer.json()), Size(32, 48));
}

}  // namespace
}  // namespace quorvex::app
