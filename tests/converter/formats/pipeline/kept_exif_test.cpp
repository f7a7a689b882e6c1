// The EXIF carried onto a JPEG or PNG output describes the written picture:
// its colour space after a conversion to sRGB, its size, and no sideways
// thumbnail once it was turned, through every way a conversion starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/orient/orientation.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/command_output.hpp"
#include "support/file_bytes.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using records::ConversionResult;
using records::OutputFormat;
using records::ResizeMode;

const fs::path kAdobeRgbTiff = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/colour/adobe-rgb.tif";
const fs::path kSmallJpeg = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/encode/exif-camera.jpg";

// How a conversion starts: the decode cache and multi-size hand over a
// decoded picture (multi-size turned already); batch and the console decode
// whole or stream the rows of a shrinking JPEG.
enum class Start { Decoded, Upright, Whole, Streamed };

const char* name_of(Start start) {
    switch (start) {
        case Start::Decoded: return "decoded";
        case Start::Upright: return "upright";
        case Start::Whole: return "whole";
        case Start::Streamed: return "streamed";
    }
    return "";
}

Result<ConversionResult> convert(Start start, const fs::path& input, const fs::path& output,
                                 const ConversionOptions& options) {
    if (start == Start::Whole) return decode_and_convert(input, output, options, RowStreaming::Never);
    if (start == Start::Streamed) return decode_and_convert(input, output, options, RowStreaming::WhenShrinking);
    auto decoded = read_input_image(input);
    if (!decoded) return std::unexpected(decoded.error());
    if (start == Start::Decoded) return convert_decoded(input, decoded->image, decoded->file_size, output, options);
    const Orientation turn = output_turn(input);
    const DecodedImage upright = turn_image(decoded->image, turn);
    return convert_upright(input, upright, turn, decoded->file_size, output, options);
}

// exiftool's numeric reading of `tags` in each file, by file name.
std::map<std::string, std::map<std::string, std::string>> exif_tags(const std::vector<fs::path>& files,
                                                                    const std::string& tags) {
    std::string command = "exiftool -n -s -s " + tags;
    for (const auto& file : files) command += " '" + file.string() + "'";
    std::istringstream lines(test::command_output(command + " 2>/dev/null"));
    std::map<std::string, std::map<std::string, std::string>> found;
    std::string current = files.size() == 1 ? files.front().filename().string() : "";
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("======== ")) {
            current = fs::path(line.substr(9)).filename().string();
        } else if (const auto colon = line.find(": "); colon != std::string::npos) {
            found[current][line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return found;
}

class KeptExif : public test::ScratchDirTest {
protected:
    // A 64 x 48 camera JPEG with a thumbnail, its pixel size in the EXIF, and
    // `extra` exiftool arguments (a profile, an orientation, a byte order).
    fs::path camera_photo(const std::string& name, const std::string& extra) {
        DecodedImage image = make_image8(PixelLayout::Rgb8, 64, 48);
        auto* p = image.u8().data();
        for (std::uint32_t y = 0; y < 48; ++y)
            for (std::uint32_t x = 0; x < 64; ++x, p += 3) {
                p[0] = static_cast<std::uint8_t>(x * 4);
                p[1] = static_cast<std::uint8_t>(255 - y * 5);
                p[2] = static_cast<std::uint8_t>((x + y) * 2);
            }
        const fs::path path = dir_ / name;
        test::write_file_bytes(path, encode_image(image, OutputFormat::Jpg, 90, 4, false).value());
        const std::string command = "exiftool -q -overwrite_original " + extra +
                                    " -Make=QuorvexCam -ExifImageWidth=64 -ExifImageHeight=48"
                                    " '-ThumbnailImage<=" + kSmallJpeg.string() + "' '" + path.string() + "' 2>&1";
        EXPECT_EQ(test::command_output(command), "");
        return path;
    }
};

TEST_F(KeptExif, TellsTheWrittenColourSpaceSizeAndThumbnail) {
    struct Source {
        const char* name;
        std::string exiftool_args;
        const char* colour_space;  // after the conversion
        const char* interop_index;
        bool turned;
    };
    const std::string adobe_rgb_tags = "-Orientation#=1 -ExifIFD:ColorSpace#=65535 -InteropIndex=R03";
    const std::vector<Source> sources{
        // An Adobe RGB camera photo: its pixels are sRGB once written.
        {"adobe-rgb.jpg", "-tagsfromfile '" + kAdobeRgbTiff.string() + "' -icc_profile " + adobe_rgb_tags, "1",
         "R98", false},
        // The same tags without a profile: nothing was converted.
        {"no-profile.jpg", adobe_rgb_tags, "65535", "R03", false},
        // A phone photo stored sideways, its EXIF in Intel byte order.
        {"turned.jpg", "-Orientation#=6 -ExifByteOrder=II -ExifIFD:ColorSpace#=1", "1", "", true},
    };
    struct Size {
        const char* name;
        ResizeMode resize;
        std::uint32_t percent;
    };
    const std::vector<Size> sizes{{"same", ResizeMode::none(), 100}, {"half", ResizeMode::percentage(50), 50}};
    const std::vector<Start> starts{Start::Decoded, Start::Upright, Start::Whole, Start::Streamed};

    struct Expected {
        const Source* source;
        std::uint32_t width, height;
    };
    std::map<std::string, Expected> outputs;
    std::vector<fs::path> files;
    for (const auto& source : sources) {
        const fs::path input = camera_photo(source.name, source.exiftool_args);
        for (const auto& size : sizes) {
            for (const Start start : starts) {
                for (const OutputFormat format : {OutputFormat::Jpg, OutputFormat::Png}) {
                    const std::string name = fs::path(source.name).stem().string() + "-" + size.name + "-" +
                                             name_of(start) + "." + records::extension_of(format);
                    ConversionOptions options;
                    options.format = format;
                    options.resize = size.resize;
                    const auto result = convert(start, input, dir_ / name, options);
                    ASSERT_OK(result) << name;
                    const std::uint32_t width = (source.turned ? 48 : 64) * size.percent / 100;
                    const std::uint32_t height = (source.turned ? 64 : 48) * size.percent / 100;
                    ASSERT_EQ(result->width, width) << name;
                    ASSERT_EQ(result->height, height) << name;
                    outputs[name] = {&source, width, height};
                    files.push_back(dir_ / name);
                }
            }
        }
    }

    const auto tags = exif_tags(files, "-Make -Orientation -ColorSpace -InteropIndex -ExifImageWidth "
                                       "-ExifImageHeight -ThumbnailLength");
    for (const auto& [name, expected] : outputs) {
        SCOPED_TRACE(name);
        auto found = tags.count(name) ? tags.at(name) : std::map<std::string, std::string>{};
        EXPECT_EQ(found["Make"], "QuorvexCam");
        EXPECT_EQ(found["Orientation"], "1");
        EXPECT_EQ(found["ColorSpace"], expected.source->colour_space);
        EXPECT_EQ(found["InteropIndex"], expected.source->interop_index);
        EXPECT_EQ(found["ExifImageWidth"], std::to_string(expected.width));
        EXPECT_EQ(found["ExifImageHeight"], std::to_string(expected.height));
        // A turned picture's thumbnail would still be sideways: it goes.
        EXPECT_EQ(found["ThumbnailLength"], expected.source->turned ? "" : "587");
    }
}

}  // namespace
}  // namespace quorvex::converter
