// Conversions through the command table while the heap runs out
// (support/heap_budget.hpp, linked into this test program): wherever the
// memory runs out, the call answers, the guard is free again afterwards and
// a batch still ends as a batch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/command_table.hpp"
#include "app/command_table_runtime.hpp"
#include "capturing_app.hpp"
#include "converter/formats/encode/encode.hpp"
#include "support/heap_budget.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

namespace quorvex::app {
namespace {

using nlohmann::json;

constexpr const char* kNotEnoughMemory = "Not enough memory to convert this image";
// The big input: an 800 x 600 photo, 8-bit RGB when decoded.
constexpr std::int64_t kDecoded = 800 * 600 * 3;

// A smooth 800 x 600 JPEG: small as a file, so that its decoded pixels are
// most of what converting it holds.
void write_photo(const std::filesystem::path& path) {
    auto image = converter::make_image8(converter::PixelLayout::Rgb8, 800, 600);
    for (std::size_t i = 0; i < image.u8().size(); ++i) {
        const std::size_t pixel = i / 3;
        image.u8()[i] = static_cast<std::uint8_t>((pixel % 800) / 4 + (pixel / 800) / 4 + 20 * (i % 3));
    }
    const auto bytes = converter::encode_image(image, records::OutputFormat::Jpg, 90, 4, false);
    ASSERT_TRUE(bytes);
    test::write_file(path, *bytes);
}

class LowMemoryCommands : public ::testing::Test {
protected:
    void SetUp() override {
        write_photo(dir_ / "big.jpg");
        test::write_file(dir_ / "small-1.png", test::make_png({16, 16, 8, 2}));
        test::write_file(dir_ / "small-2.png", test::make_png({16, 16, 8, 6}));
    }

    // From a quarter of the decoded picture (its decode fails) to three
    // times it (it converts), so that each step of a conversion runs out in turn.
    static std::vector<std::int64_t> budgets() {
        std::vector<std::int64_t> all;
        for (std::int64_t budget = kDecoded / 4; budget <= 3 * kDecoded; budget += kDecoded / 8) all.push_back(budget);
        return all;
    }

    test::ScratchDir dir_;
    std::shared_ptr<test::CapturingApp> app_ = std::make_shared<test::CapturingApp>();
    std::unique_ptr<CommandTable> table_ = make_command_table(app_, std::nullopt);
    converter::ConverterState& state() { return static_cast<RuntimeCommandTable&>(*table_).states().converter; }
};

TEST_F(LowMemoryCommands, SingleConversionAnswersAndFreesTheGuard) {
    // Noise compresses to more than the PNG encoder sets aside, so its
    // output grows inside libpng's write callback and runs out there.
    test::write_file(dir_ / "noise.png", test::make_png({800, 600, 8, 2}));
    bool out_of_memory = false;
    int round = 0;
    for (const char* source : {"big.jpg", "noise.png"}) {
        for (const std::int64_t budget : budgets()) {
            SCOPED_TRACE(std::string(source) + ", budget " + std::to_string(budget));
            // A copy of its own each time, so that the decode cache never has it.
            const auto input = dir_ / (std::to_string(++round) + "-" + source);
            std::filesystem::copy_file(dir_ / source, input);
            const json args = {{"inputPath", input.string()},
                               {"outputPath", (dir_ / "out.png").string()},
                               {"options", {{"format", "png"}}}};
            test::Answer answer;
            {
                test::HeapBudget limited(budget);
                answer = test::call(*table_, "convert_image", args);
            }
            EXPECT_FALSE(state().busy());
            if (answer.ok) continue;
            EXPECT_NE(answer.body, "std::bad_alloc");
            out_of_memory = out_of_memory || answer.body == kNotEnoughMemory;
        }
    }
    EXPECT_TRUE(out_of_memory) << "no budget ran out past the decoder's own checks";

    // With memory again, the next conversion runs.
    const auto answer = test::call(*table_, "convert_image",
                                   json{{"inputPath", (dir_ / "big.jpg").string()},
                                        {"outputPath", (dir_ / "out.png").string()},
                                        {"options", {{"format", "png"}}}});
    EXPECT_TRUE(answer.ok) << answer.body;
}

TEST_F(LowMemoryCommands, BatchRecordsTheFileAndEndsAsUsual) {
    const json request = {
        {"request",
         {{"inputPaths",
           {(dir_ / "small-1.png").string(), (dir_ / "big.jpg").string(), (dir_ / "small-2.png").string()}},
          {"outputDir", (dir_ / "out").string()},
          {"options", {{"format", "png"}}}}}};
    bool out_of_memory = false;
    for (const std::int64_t budget : budgets()) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        const std::size_t completes_before = app_->events_named("conversion-complete").size();
        test::Answer answer;
        {
            test::HeapBudget limited(budget);
            answer = test::call(*table_, "convert_batch", request);
        }
        ASSERT_TRUE(answer.ok) << answer.body;
        const json result = answer.json();
        EXPECT_EQ(result["successful"].size() + result["failed"].size(), 3u);
        for (const auto& failed : result["failed"]) {
            EXPECT_EQ(failed["path"], (dir_ / "big.jpg").string()) << "only the big picture runs out";
            out_of_memory = out_of_memory || failed["error"] == kNotEnoughMemory;
        }
        EXPECT_EQ(app_->events_named("conversion-complete").size(), completes_before + 1);
        const auto progress = test::call(*table_, "get_conversion_progress").json();
        EXPECT_EQ(progress["currentIndex"], 3);
        EXPECT_EQ(progress["percent"], 100.0);
        EXPECT_FALSE(state().busy());
    }
    EXPECT_TRUE(out_of_memory) << "no budget ran out past the decoder's own checks";
}

// A multi-size run turns its decoded photo once for all sizes; running out
// there fails the run as a whole, which still ends with its complete event.
TEST_F(LowMemoryCommands, MultisizeOfATurnedPhotoEndsAsUsual) {
    const std::string photo = (dir_ / "turned.jpg").string();
    std::filesystem::copy_file(dir_ / "big.jpg", photo);
    ASSERT_EQ(std::system(("exiftool -q -q -n -overwrite_original -Orientation=6 '" + photo + "'").c_str()), 0);

    bool out_of_memory = false;
    int round = 0;
    for (const std::int64_t budget : budgets()) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        // A copy of its own each time, so that the decode cache never has it.
        const auto input = dir_ / ("turned-" + std::to_string(++round) + ".jpg");
        std::filesystem::copy_file(photo, input);
        const json request = {{"request",
                               {{"inputPath", input.string()},
                                {"outputDir", (dir_ / "sizes").string()},
                                {"options", {{"format", "png"}, {"stripMetadata", true}}},
                                {"sizes", {{{"name", "half"}, {"width", 300}, {"suffix", "-half"}}}}}}};
        const std::size_t completes_before = app_->events_named("conversion-complete").size();
        test::Answer answer;
        {
            test::HeapBudget limited(budget);
            answer = test::call(*table_, "convert_multisize", request);
        }
        EXPECT_EQ(app_->events_named("conversion-complete").size(), completes_before + 1);
        EXPECT_FALSE(state().busy());
        if (answer.ok) continue;
        EXPECT_NE(answer.body, "std::bad_alloc");
        out_of_memory = out_of_memory || answer.body == kNotEnoughMemory;
    }
    EXPECT_TRUE(out_of_memory) << "no budget ran out past the decoder's own checks";
}

}  // namespace
}  // namespace quorvex::app
