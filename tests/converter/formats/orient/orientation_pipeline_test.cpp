// Converted photos come out the way the source displays: the EXIF orientation
// of every container that carries one (and an AVIF's rotation and mirror) is
// applied to the pixels, and an EXIF block carried over says upright.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/decode_back.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/orient/reference_turn.hpp"
#include "converter/formats/orient/source_orientation.hpp"
#include "converter/formats/pipeline.hpp"
#include "converter/formats/pixel_convert.hpp"
#include "converter/metadata/exif.hpp"
#include "converter/metadata/exif_containers.hpp"
#include "support/command_output.hpp"
#include "support/corpus.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using records::OutputFormat;
using records::ResizeMode;

fs::path corpus() { return test::corpus_dir(); }

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// 9 x 5 pixels, no two alike: any turn or mirror moves some of them.
DecodedImage asymmetric() {
    DecodedImage image = make_image8(PixelLayout::Rgb8, 9, 5);
    auto* p = image.u8().data();
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t x = 0; x < 9; ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(20 + x * 25);
            p[1] = static_cast<std::uint8_t>(30 + y * 50);
            p[2] = static_cast<std::uint8_t>(x * y % 2 == 0 ? 40 : 220);
        }
    return image;
}

ConversionOptions png_out(bool strip = true, ResizeMode resize = ResizeMode::none()) {
    ConversionOptions o;
    o.format = OutputFormat::Png;
    o.stripMetadata = strip;
    o.resize = resize;
    return o;
}

std::string exif_orientation_of(const fs::path& file) {
    return test::command_output("exiftool -s -s -s -n -Orientation '" + file.string() + "'");
}

// The written PNG's pixels as RGBA.
std::vector<std::uint8_t> png_pixels(const fs::path& file, std::uint32_t& w, std::uint32_t& h) {
    const auto decoded = test::decode_png(test::read_file_bytes(file));
    if (!decoded) return {};
    w = decoded->width;
    h = decoded->height;
    return decoded->rgba;
}

std::vector<std::uint8_t> rgba_of(const DecodedImage& image) {
    const DecodedImage rgba = to_rgba8(image);
    return {rgba.u8().begin(), rgba.u8().end()};
}

// Moves the orientation entry of the first directory behind all the others
// (JPEG: in the EXIF block; TIFF: the file's own). False when no entry with
// a higher tag follows it.
bool move_orientation_entry_last(std::vector<std::uint8_t>& file) {
    std::size_t tiff = 0;
    if (file.size() > 2 && file[0] == 0xFF) {
        const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
        const auto exif = text.find(std::string_view("Exif\0\0", 6));
        if (exif == std::string_view::npos) return false;
        tiff = exif + 6;
    }
    const bool big = file[tiff] == 'M';
    const auto u16 = [&](std::size_t at) {
        return big ? (file[at] << 8 | file[at + 1]) : (file[at + 1] << 8 | file[at]);
    };
    const auto u32 = [&](std::size_t at) {
        return big ? std::uint32_t(u16(at)) << 16 | u16(at + 2) : std::uint32_t(u16(at + 2)) << 16 | u16(at);
    };
    const std::size_t directory = tiff + u32(tiff + 4);
    const std::size_t count = static_cast<std::size_t>(u16(directory));
    const auto entry = [&](std::size_t i) { return file.begin() + static_cast<std::ptrdiff_t>(directory + 2 + i * 12); };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (u16(directory + 2 + i * 12) != 0x0112) continue;
        std::rotate(entry(i), entry(i + 1), entry(count));
        return true;
    }
    return false;
}

// Source files whose stored pixels are known: one untagged file per
// container, and copies of it tagged with each orientation by exiftool
// (which rewrites metadata only).
class Orientation8 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("quorvex-orient-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const DecodedImage image = asymmetric();
        const auto write = [](const fs::path& path, Result<std::vector<std::uint8_t>> bytes) {
            ASSERT_TRUE(bytes) << bytes.error().joined();
            test::write_file_bytes(path, *bytes);
        };
        write(dir_ / "base.png", encode_image(image, OutputFormat::Png, 80, 6, false));
        write(dir_ / "base.jpg", encode_image(image, OutputFormat::Jpg, 95, 6, false));
        write(dir_ / "base.webp", encode_image(image, OutputFormat::Webp, 80, 6, true));
        const std::string d = dir_.string();
        // Direct RGB strips, and a palette that goes through libtiff's RGBA reader.
        run("convert " + d + "/base.png -compress none " + d + "/base.tif");
        run("convert " + d + "/base.png -type Palette " + d + "/palette.tif");
        for (unsigned tag = 1; tag <= 8; ++tag) {
            std::string files;
            for (const char* base : BASES) {
                const fs::path tagged = tagged_path(base, tag);
                fs::copy_file(dir_ / base, tagged);
                files += " '" + tagged.string() + "'";
            }
            run("exiftool -q -q -n -overwrite_original -Orientation=" + std::to_string(tag) + files);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static fs::path tagged_path(const fs::path& base, unsigned tag) {
        return dir_ / (base.stem().string() + "-" + std::to_string(tag) + base.extension().string());
    }
    static DecodedImage stored(const fs::path& base) {
        auto input = read_input_image(dir_ / base);
        EXPECT_TRUE(input) << input.error().joined();
        return input ? std::move(input->image) : DecodedImage{};
    }

    static constexpr const char* BASES[] = {"base.jpg", "base.png", "base.webp", "base.tif", "palette.tif"};
    static fs::path dir_;
};
fs::path Orientation8::dir_;

TEST_F(Orientation8, EveryContainerAndTagComesOutUpright) {
    for (const char* base : BASES) {
        const DecodedImage pixels = stored(base);
        for (unsigned tag = 1; tag <= 8; ++tag) {
            SCOPED_TRACE(std::string(base) + " tagged " + std::to_string(tag));
            const fs::path source = tagged_path(base, tag);
            ASSERT_EQ(exif_orientation_of(source), std::to_string(tag) + "\n");
            EXPECT_EQ(read_source_orientation(source), static_cast<Orientation>(tag));
            const DecodedImage expected = test::reference_turn(pixels, tag);

            // From a path (batch, watch, macros, console) and from decoded
            // pixels (single conversion, decode cache).
            const fs::path out = dir_ / "out.png";
            const auto by_path = decode_and_convert(source, out, png_out());
            ASSERT_TRUE(by_path) << by_path.error().joined();
            std::uint32_t w = 0, h = 0;
            EXPECT_EQ(png_pixels(out, w, h), rgba_of(expected));
            EXPECT_EQ(w, expected.width);
            EXPECT_EQ(by_path->width, expected.width);
            EXPECT_EQ(by_path->height, expected.height);

            const auto input = read_input_image(source);
            ASSERT_TRUE(input);
            EXPECT_TRUE(input->image.samples == pixels.samples) << "the decoder hands over the stored pixels";
            const auto from_pixels = convert_decoded(source, input->image, input->file_size, out, png_out());
            ASSERT_TRUE(from_pixels) << from_pixels.error().joined();
            EXPECT_EQ(png_pixels(out, w, h), rgba_of(expected));
            EXPECT_EQ(from_pixels->width, expected.width);
        }
    }
}

// Every output gets upright pixels. A JPEG or PNG output that carries the
// source's EXIF block carries a tag that says so; every other output no tag.
TEST_F(Orientation8, ThePixelsTurnAndACarriedTagSaysUpright) {
    struct Case {
        const char* base;
        OutputFormat format;
        bool strip;
        bool turned;
        const char* tag;  // as exiftool reads it from the output
    };
    const std::vector<Case> cases{
        {"base.jpg", OutputFormat::Png, false, true, "1\n"},  {"base.jpg", OutputFormat::Jpg, false, true, "1\n"},
        {"base.webp", OutputFormat::Png, false, true, "1\n"}, {"base.jpg", OutputFormat::Jpg, true, true, ""},
        {"base.jpg", OutputFormat::Webp, false, true, ""},     {"base.jpg", OutputFormat::Avif, false, true, ""},
        // The eXIf chunk of a PNG and the tag of a TIFF are not carried over.
        {"base.png", OutputFormat::Png, false, true, ""},      {"base.tif", OutputFormat::Jpg, false, true, ""},
    };
    for (const Case& c : cases) {
        const fs::path source = tagged_path(c.base, 6);
        const fs::path out = dir_ / (std::string("kept.") + records::extension_of(c.format));
        SCOPED_TRACE(source.filename().string() + " -> " + out.filename().string() + (c.strip ? " strip" : " keep"));
        ConversionOptions o = png_out(c.strip);
        o.format = c.format;
        o.speed = 10;
        const auto result = decode_and_convert(source, out, o);
        ASSERT_TRUE(result) << result.error().joined();
        const auto back = test::decode_output(c.format, test::read_file_bytes(out));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, c.turned ? 5u : 9u);
        EXPECT_EQ(result->width, back->width);
        EXPECT_EQ(exif_orientation_of(out), c.tag);
        if (c.format == OutputFormat::Png) {
            EXPECT_EQ(back->rgba, rgba_of(c.turned ? test::reference_turn(stored(c.base), 6) : stored(c.base)));
        }
    }
}

// PNGs written before outputs were turned: stored pixels, and the tag only
// in the raw EXIF profile. They are read as tagged and convert upright.
TEST_F(Orientation8, PngWithTheTagInItsRawProfileConvertsUpright) {
    const DecodedImage pixels = stored("base.png");
    const auto png = test::read_file_bytes(dir_ / "base.png");
    for (const unsigned tag : {3u, 6u, 8u}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        const auto exif = read_exif_block(tagged_path("base.jpg", tag));
        ASSERT_TRUE(exif && *exif);
        const auto tagged = exif::put_in_png(png, **exif);
        ASSERT_TRUE(tagged);
        const fs::path source = dir_ / ("profile-" + std::to_string(tag) + ".png");
        test::write_file_bytes(source, *tagged);
        ASSERT_EQ(exif_orientation_of(source), std::to_string(tag) + "\n");
        EXPECT_EQ(read_source_orientation(source), static_cast<Orientation>(tag));

        ConversionOptions o = png_out(false);
        o.format = OutputFormat::Webp;
        o.lossless = true;
        const fs::path out = dir_ / "from-profile.webp";
        ASSERT_TRUE(decode_and_convert(source, out, o));
        const auto back = test::decode_output(OutputFormat::Webp, test::read_file_bytes(out));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->rgba, rgba_of(test::reference_turn(pixels, tag)));
    }
}

// The orientation entry moved behind entries with higher tags, as other
// writers may leave it: the same bytes in another order mean the same turn.
TEST_F(Orientation8, OrientationEntryBehindHigherTagsIsRead) {
    for (const char* base : {"base.jpg", "base.tif"}) {
        SCOPED_TRACE(base);
        auto bytes = test::read_file_bytes(tagged_path(base, 6));
        ASSERT_TRUE(move_orientation_entry_last(bytes)) << "no entry with a higher tag to move behind";
        const fs::path moved = dir_ / (std::string("moved-") + base);
        test::write_file_bytes(moved, bytes);
        ASSERT_EQ(exif_orientation_of(moved), "6\n");
        EXPECT_EQ(read_source_orientation(moved), Orientation::RotateClockwise);
        const auto result = decode_and_convert(moved, dir_ / "moved.png", png_out());
        ASSERT_TRUE(result) << result.error().joined();
        std::uint32_t w = 0, h = 0;
        EXPECT_EQ(png_pixels(dir_ / "moved.png", w, h), rgba_of(test::reference_turn(stored(base), 6)));
    }
}

// The plan and the crop are those of the upright picture: a stored 9 x 5
// turned to 5 x 9 and cut to the centre 5 x 3.
TEST_F(Orientation8, CoverCropsTheUprightPicture) {
    const auto result =
        decode_and_convert(tagged_path("base.png", 8), dir_ / "cover.png", png_out(true, ResizeMode::cover(5, 3)));
    ASSERT_TRUE(result) << result.error().joined();
    std::uint32_t w = 0, h = 0;
    const auto pixels = png_pixels(dir_ / "cover.png", w, h);
    ASSERT_EQ(w, 5u);
    ASSERT_EQ(h, 3u);
    const auto upright = rgba_of(test::reference_turn(stored("base.png"), 8));
    const std::vector<std::uint8_t> middle_rows(upright.begin() + 3 * 5 * 4, upright.begin() + 6 * 5 * 4);
    EXPECT_EQ(pixels, middle_rows);
}

// AVIF: the 'irot' rotation (anticlockwise quarter turns) is applied, then the
// 'imir' mirror, as avifenc documents them.
TEST(AvifTransforms, RotationThenMirror) {
    const fs::path dir = fs::temp_directory_path() / ("quorvex-orient-avif-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto png = encode_image(asymmetric(), OutputFormat::Png, 80, 6, false);
    ASSERT_TRUE(png);
    test::write_file_bytes(dir / "base.png", *png);
    // Anticlockwise quarter turns as tags; mirror 0 exchanges top and bottom, 1 left and right.
    const unsigned rotation_tag[] = {1, 8, 3, 6};
    const unsigned mirror_tag[] = {4, 2};
    for (int angle = 0; angle < 4; ++angle) {
        for (int mirror = -1; mirror < 2; ++mirror) {
            SCOPED_TRACE("irot " + std::to_string(angle) + " imir " + std::to_string(mirror));
            const fs::path avif = dir / "t.avif";
            std::string command = "avifenc -s 10 --irot " + std::to_string(angle);
            if (mirror >= 0) command += " --imir " + std::to_string(mirror);
            run(command + " '" + (dir / "base.png").string() + "' '" + avif.string() + "' > /dev/null");
            const auto input = read_input_image(avif);
            ASSERT_TRUE(input) << input.error().joined();
            DecodedImage expected = test::reference_turn(input->image, rotation_tag[angle]);
            if (mirror >= 0) expected = test::reference_turn(expected, mirror_tag[mirror]);

            const auto result = convert_decoded(avif, input->image, input->file_size, dir / "out.png", png_out(false));
            ASSERT_TRUE(result) << result.error().joined();
            std::uint32_t w = 0, h = 0;
            EXPECT_EQ(png_pixels(dir / "out.png", w, h), rgba_of(expected));
            EXPECT_EQ(w, expected.width);
        }
    }
    fs::remove_all(dir);
}

// A JPEG reduced in the DCT is turned after decoding: the decoder is asked for
// the stored sides of what the upright plan needs.
class TurnedReducedDecode : public test::ScratchDirTest {
protected:
    TurnedReducedDecode() = default;
};

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double squared = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squared += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return squared == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * a.size() / squared);
}

TEST_F(TurnedReducedDecode, FitWithinIsPlannedOnTheUprightPhoto) {
    // Stored 3088 x 2056 with orientation 6: every viewer shows it 2056 x 3088.
    const fs::path photo = corpus() / "exif/friends-orient6.jpg";
    if (!fs::exists(photo)) GTEST_SKIP() << "no corpus photo at " << photo;
    const auto options = png_out(true, ResizeMode::fit_within(1000, 1000));
    const auto reduced = decode_and_convert(photo, dir_ / "reduced.png", options);
    ASSERT_TRUE(reduced) << reduced.error().joined();
    EXPECT_EQ(reduced->width, 666u);
    EXPECT_EQ(reduced->height, 1000u);
    const auto input = read_input_image(photo);
    ASSERT_TRUE(input);
    const auto full = convert_decoded(photo, input->image, input->file_size, dir_ / "full.png", options);
    ASSERT_TRUE(full) << full.error().joined();
    EXPECT_EQ(full->width, 666u);
    EXPECT_EQ(full->height, 1000u);

    std::uint32_t w = 0, h = 0;
    const auto ours = png_pixels(dir_ / "reduced.png", w, h);
    EXPECT_GE(psnr(ours, png_pixels(dir_ / "full.png", w, h)), 40.0);
    // Turned the way an outside tool turns it (a wrong turn scores near 10 dB).
    run("convert '" + photo.string() + "' -auto-orient -resize 1000x1000 PNG32:'" + (dir_ / "tool.png").string() + "'");
    EXPECT_GE(psnr(ours, png_pixels(dir_ / "tool.png", w, h)), 30.0);
}

}  // namespace
}  // namespace quorvex::converter
