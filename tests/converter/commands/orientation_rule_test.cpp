// A photo whose EXIF orientation turns its stored pixels converts to the
// picture as it is shown, whatever the output: every format, metadata kept
// or stripped, from a path (streamed) and from decoded pixels. The resize
// rule holds for the picture as shown, the output carries no turn of its
// own, and the estimate, the result and the file name one size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "converter/commands/image_info.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/decode_back.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/orient/reference_turn.hpp"
#include "converter/formats/orient/source_orientation.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/command_output.hpp"
#include "support/file_bytes.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using records::OutputFormat;
using records::ResizeMode;

// Stored 96 x 64 in four flat quadrants, one colour each: any turn or mirror
// moves some colour to another corner.
constexpr std::uint32_t kStoredWidth = 96, kStoredHeight = 64;
constexpr std::uint8_t kQuadrant[4][3] = {{230, 20, 20}, {20, 200, 20}, {20, 20, 230}, {240, 240, 240}};

DecodedImage quadrants() {
    DecodedImage image = make_image8(PixelLayout::Rgb8, kStoredWidth, kStoredHeight);
    auto* p = image.u8().data();
    for (std::uint32_t y = 0; y < kStoredHeight; ++y)
        for (std::uint32_t x = 0; x < kStoredWidth; ++x, p += 3) {
            const auto& colour = kQuadrant[(y < kStoredHeight / 2 ? 0 : 2) + (x < kStoredWidth / 2 ? 0 : 1)];
            std::copy_n(colour, 3, p);
        }
    return image;
}

const std::uint8_t* stored_colour(std::uint32_t x, std::uint32_t y) {
    return kQuadrant[(y < kStoredHeight / 2 ? 0 : 2) + (x < kStoredWidth / 2 ? 0 : 1)];
}

struct Rule {
    const char* name;
    ResizeMode mode;
    // Whether a picture shown at w x h obeys it.
    bool (*obeyed)(std::uint32_t w, std::uint32_t h);
};

class OrientationRule : public test::ScratchDirTest {
protected:
    void SetUp() override {
        const auto jpeg = encode_image(quadrants(), OutputFormat::Jpg, 95, 6, false);
        ASSERT_TRUE(jpeg);
        for (unsigned tag = 1; tag <= 8; ++tag) {
            const fs::path source = source_of(tag);
            test::write_file_bytes(source, *jpeg);
            // The camera's name shows that the rest of the block travels too.
            const std::string command = "exiftool -q -q -n -overwrite_original -Make=QuorvexTestCam -Orientation=" +
                                        std::to_string(tag) + " '" + source.string() + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        fs::create_directories(dir_ / "out");
    }

    fs::path source_of(unsigned tag) const { return dir_ / ("photo-" + std::to_string(tag) + ".jpg"); }
};

// Every output's Orientation and Make as exiftool reads them ("-" when
// absent), by file name, from one run over the output folder.
std::map<std::string, std::pair<std::string, std::string>> exif_of_outputs(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, std::string>> tags;
    std::istringstream lines(
        test::command_output("exiftool -q -q -T -n -FileName -Orientation -Make '" + folder.string() + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, orientation, make;
        std::getline(fields, name, '\t');
        std::getline(fields, orientation, '\t');
        std::getline(fields, make, '\t');
        tags[name] = {orientation, make};
    }
    return tags;
}

TEST_F(OrientationRule, EveryFormatObeysTheRuleForThePictureAsShown) {
    const Rule rules[] = {
        {"fit within 48x40", ResizeMode::fit_within(48, 40),
         [](std::uint32_t w, std::uint32_t h) { return w <= 48 && h <= 40 && (w == 48 || h == 40); }},
        {"width 6", ResizeMode::width(6), [](std::uint32_t w, std::uint32_t) { return w == 6; }},
    };
    const OutputFormat formats[] = {OutputFormat::Avif, OutputFormat::Webp, OutputFormat::Png, OutputFormat::Jpg};
    std::map<std::string, bool> carries_exif;  // by output name
    for (unsigned tag = 1; tag <= 8; ++tag) {
        const fs::path source = source_of(tag);
        const auto input = read_input_image(source);
        ASSERT_OK(input);
        // The picture as shown: sides exchanged by tags 5 to 8.
        const bool shown_wide = tag < 5;
        for (const OutputFormat format : formats) {
            for (const bool strip : {false, true}) {
                for (const Rule& rule : rules) {
                    const std::string what = "tag " + std::to_string(tag) + " to " + records::extension_of(format) +
                                             (strip ? ", stripped, " : ", kept, ") + rule.name;
                    SCOPED_TRACE(what);
                    ConversionOptions options;
                    options.format = format;
                    options.stripMetadata = strip;
                    options.resize = rule.mode;
                    options.quality = 90;
                    options.speed = 10;
                    const auto estimate = estimate_size(source.string(), options);
                    ASSERT_OK(estimate);

                    const std::string stem = std::to_string(tag) + "-" + (strip ? "strip" : "keep") + "-" +
                                             (rule.mode.kind == ResizeMode::Kind::Width ? "width" : "fit");
                    const std::string ext = std::string(".") + records::extension_of(format);
                    const fs::path by_path = dir_ / "out" / (stem + "-path" + ext);
                    const fs::path by_pixels = dir_ / "out" / (stem + "-pixels" + ext);
                    const auto streamed = decode_and_convert(source, by_path, options);
                    ASSERT_OK(streamed);
                    const auto whole = convert_decoded(source, input->image, input->file_size, by_pixels, options);
                    ASSERT_OK(whole);

                    for (const auto& [output, result] : {std::pair{by_path, *streamed}, std::pair{by_pixels, *whole}}) {
                        SCOPED_TRACE(output.filename().string());
                        carries_exif[output.filename().string()] =
                            !strip && (format == OutputFormat::Jpg || format == OutputFormat::Png);
                        const auto decoded = test::decode_output(format, test::read_file_bytes(output));
                        ASSERT_TRUE(decoded);
                        // Whatever turn the file asks of a viewer is applied to what it stores.
                        const Orientation own = read_source_orientation(output);
                        EXPECT_EQ(static_cast<int>(own), 1) << "the output asks viewers to turn it";
                        const Dimensions shown = turned_size({decoded->width, decoded->height}, own);
                        EXPECT_TRUE(rule.obeyed(shown.width, shown.height)) << shown.width << "x" << shown.height;
                        EXPECT_EQ(shown.width > shown.height, shown_wide) << shown.width << "x" << shown.height;
                        EXPECT_EQ(result.width, shown.width);
                        EXPECT_EQ(result.height, shown.height);
                        EXPECT_EQ(estimate->outputWidth, shown.width);
                        EXPECT_EQ(estimate->outputHeight, shown.height);
                        // Each corner shows the colour the tagged source shows there.
                        const std::uint32_t uw = shown_wide ? kStoredWidth : kStoredHeight;
                        const std::uint32_t uh = shown_wide ? kStoredHeight : kStoredWidth;
                        for (const auto& [cx, cy] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 1u}}) {
                            const auto [sx, sy] =
                                test::stored_position(tag, cx * (uw - 1), cy * (uh - 1), kStoredWidth, kStoredHeight);
                            const auto [ox, oy] = test::stored_position(static_cast<unsigned>(own), cx * (shown.width - 1),
                                                                        cy * (shown.height - 1), decoded->width,
                                                                        decoded->height);
                            const std::uint8_t* got = &decoded->rgba[(std::size_t{oy} * decoded->width + ox) * 4];
                            const std::uint8_t* want = stored_colour(sx, sy);
                            for (int c = 0; c < 3; ++c)
                                EXPECT_NEAR(got[c], want[c], 80) << "corner " << cx << "," << cy << " channel " << c;
                        }
                    }
                }
            }
        }
    }
    // An independent reader of the outputs: the tag, where the block was
    // carried over, says upright, and the rest of the block came with it.
    const auto tags = exif_of_outputs(dir_ / "out");
    ASSERT_EQ(tags.size(), carries_exif.size());
    for (const auto& [name, carried] : carries_exif) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tags.contains(name));
        EXPECT_EQ(tags.at(name).first, carried ? "1" : "-");
        EXPECT_EQ(tags.at(name).second, carried ? "QuorvexTestCam" : "-");
    }
}

}  // namespace
}  // namespace quorvex::converter
