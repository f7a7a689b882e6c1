/*
 * Tests two conversion routes. convert_decoded takes pixels already decoded, plus the source path
 * and the original byte size used for the figures. decode_and_convert reads the file itself. The
 * tests check the planned output sizes and the centred cover crop, the size and reduction figures,
 * and folder creation. They check that a folder or the input itself is refused as a target, and
 * that a failed encode leaves an existing file alone. They also check which formats carry the
 * source's EXIF block with its tag set upright, and that an input renamed over or replaced by a
 * named pipe mid-run is refused or finishes rather than hanging.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "converter/formats/encode/decode_back.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/encode/jpeg_segments.hpp"
#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/pipeline.hpp"
#include "converter/metadata/exif.hpp"
#include "converter/metadata/exif_orientation.hpp"
#include "support/command_output.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"
#include "support/file_bytes.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using records::OutputFormat;
using records::ResizeMode;

// Per the tests below, this photo is stored 16 x 12 with orientation 6 and carries Make and Model
// entries. It serves both as a real input and as the path whose EXIF block is copied.
const fs::path CAMERA_JPEG = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/encode/exif-camera.jpg";

// Column x holds red = x % 256 and green = x / 256, so a crop's left edge can
// be read back from a lossless output.
DecodedImage columns(std::uint32_t w, std::uint32_t h) {
    // Example: column 1486 gets red 206 and green 5, and 206 + 256 * 5 = 1486. This reads back
    // exactly for widths up to 65536. Blue holds the row modulo 256.
    DecodedImage image = make_image8(PixelLayout::Rgb8, w, h);
    auto* p = image.u8().data();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(x % 256);
            p[1] = static_cast<std::uint8_t>(x / 256);
            p[2] = static_cast<std::uint8_t>(y % 256);
        }
    }
    return image;
}

// Speed 10 is used for every format. Everything else, including the strip and upscale settings,
// keeps its ConversionOptions default unless a test changes it.
ConversionOptions options(OutputFormat format, ResizeMode resize = ResizeMode::none()) {
    ConversionOptions o;
    o.format = format;
    o.speed = 10;
    o.resize = resize;
    return o;
}

std::optional<test::Decoded> decode_file(OutputFormat format, const fs::path& path) {
    return test::decode_output(format, test::read_file_bytes(path));
}

class ConvertDecoded : public test::ScratchDirTest {
protected:
};

// The input path is never created, because convert_decoded gets the pixels directly. 5000 only
// feeds the size figures. Cover(40, 40) on the 2:1 source scales to 80 x 40 and keeps the middle
// 40. Cover(100, 60) keeps full height and cuts 120 columns to 100.
TEST_F(ConvertDecoded, EveryFormatIsWrittenAtThePlannedSize) {
    const auto image = columns(120, 60);
    struct Case {
        ResizeMode resize;
        std::uint32_t w, h;
    };
    const std::vector<Case> cases{{ResizeMode::none(), 120, 60},
                                  {ResizeMode::percentage(50), 60, 30},
                                  {ResizeMode::cover(40, 40), 40, 40},
                                  {ResizeMode::cover(100, 60), 100, 60}};
    for (const auto format : {OutputFormat::Avif, OutputFormat::Webp, OutputFormat::Png, OutputFormat::Jpg}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(records::extension_of(format)) + " " + std::to_string(c.w) + "x" +
                         std::to_string(c.h));
            const fs::path out = dir_ / (std::string("out.") + records::extension_of(format));
            const auto result = convert_decoded(dir_ / "in.png", image, 5000, out, options(format, c.resize));
            ASSERT_OK(result);
            EXPECT_EQ(result->width, c.w);
            EXPECT_EQ(result->height, c.h);
            EXPECT_EQ(result->newSize, fs::file_size(out));
            EXPECT_EQ(result->outputPath, out.string());
            const auto back = decode_file(format, out);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->width, c.w);
            EXPECT_EQ(back->height, c.h);
        }
    }
}

TEST_F(ConvertDecoded, CoverCropsAroundTheCentre) {
    struct Case {
        std::uint32_t source_width;
        std::uint32_t left;
    };
    // Height 20 matches the box, so only the width is cut. For 1000 to 800 the left edge is (1000
    // - 800) / 2 = 100. For 1001 to 1000 the half column of surplus rounds down to 0. For 1002 to
    // 1000 it is 1.
    for (const auto& c : std::vector<Case>{{1000, 100}, {1001, 0}, {1002, 1}}) {
        const std::uint32_t box = c.source_width == 1000 ? 800 : 1000;
        const auto out = dir_ / "crop.png";
        const auto result = convert_decoded(dir_ / "in.png", columns(c.source_width, 20), 1, out,
                                            options(OutputFormat::Png, ResizeMode::cover(box, 20)));
        ASSERT_OK(result);
        const auto back = test::decode_png(test::read_file_bytes(out));
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(back->width, box);
        // The first output pixel's red plus 256 times green is the source column kept at the left
        // edge.
        EXPECT_EQ(back->rgba[0] + 256 * back->rgba[1], c.left) << c.source_width;
    }
}

// A thin source covering a tall box scales to 115200x1920 before the crop,
// past the buffer limit; only the kept 1080x1920 is made.
TEST_F(ConvertDecoded, CoverOfAThinSourceMakesOnlyTheKeptPart) {
    const auto out = dir_ / "story.png";
    auto cover = options(OutputFormat::Png, ResizeMode::cover(1080, 1920));
    // The crop needs a 38.4-times enlargement, so upscaling must be allowed or the planned size
    // would not be reached.
    cover.preventUpscale = false;
    const auto result = convert_decoded(dir_ / "in.png", columns(3000, 50), 1, out, cover);
    ASSERT_OK(result);
    EXPECT_EQ(result->width, 1080u);
    EXPECT_EQ(result->height, 1920u);
    const auto back = test::decode_png(test::read_file_bytes(out));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->width, 1080u);
    // The middle columns, 1486 to 1513 of the 3000, scaled 38.4 times.
    const auto column = [&](std::uint32_t x) { return back->rgba[x * 4] + 256 * back->rgba[x * 4 + 1]; };
    // Scale 1920 / 50 = 38.4, so the 1080 kept columns span 1080 / 38.4 = 28.125 source columns.
    // Centred, they start at (3000 - 28.125) / 2 ≈ 1486 and end near 1513. The tolerance of 1
    // absorbs resampling at the edges.
    EXPECT_NEAR(column(0), 1486, 1);
    EXPECT_NEAR(column(1079), 1513, 1);
}

TEST_F(ConvertDecoded, MeasuresSizesAndReduction) {
    const auto out = dir_ / "m.png";
    const auto image = columns(64, 64);
    // Reduction is (original - new) / original * 100. A 10-byte "original" makes it negative.
    const auto small_input = convert_decoded(dir_ / "in.png", image, 10, out, options(OutputFormat::Png));
    ASSERT_TRUE(small_input.has_value());
    const double size = static_cast<double>(small_input->newSize);
    EXPECT_DOUBLE_EQ(small_input->reductionPercent, (10.0 - size) / 10.0 * 100.0);
    EXPECT_LT(small_input->reductionPercent, 0.0);
    EXPECT_EQ(small_input->originalSize, 10u);
    // An original size of 0 yields 0 rather than a division by zero.
    const auto zero_input = convert_decoded(dir_ / "in.png", image, 0, out, options(OutputFormat::Png));
    ASSERT_TRUE(zero_input.has_value());
    EXPECT_EQ(zero_input->reductionPercent, 0.0);
    EXPECT_LT(zero_input->durationMs, 60000u);
}

TEST_F(ConvertDecoded, CreatesMissingFoldersAndOverwritesAFile) {
    const auto out = dir_ / "a" / "b" / "c" / "x.webp";
    ASSERT_TRUE(convert_decoded(dir_ / "in.png", columns(8, 8), 1, out, options(OutputFormat::Webp)).has_value());
    EXPECT_TRUE(fs::is_regular_file(out));
    // The stale 100000-byte file must be replaced entirely: a size equal to newSize and a clean
    // PNG decode show no old bytes remain.
    std::ofstream(dir_ / "old.png") << std::string(100000, 'x');
    const auto over = convert_decoded(dir_ / "in.png", columns(8, 8), 1, dir_ / "old.png", options(OutputFormat::Png));
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(fs::file_size(dir_ / "old.png"), over->newSize);
    EXPECT_TRUE(test::decode_png(test::read_file_bytes(dir_ / "old.png")).has_value());
}

TEST_F(ConvertDecoded, RefusesAFolderAsTarget) {
    fs::create_directories(dir_ / "target.png");
    const auto result =
        convert_decoded(dir_ / "in.png", columns(8, 8), 1, dir_ / "target.png", options(OutputFormat::Png));
    // The folder stays empty, and dir_ still holds only that folder.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().outermost(),
              "Output path resolves to a directory, expected a file: " + (dir_ / "target.png").string());
    EXPECT_TRUE(fs::is_empty(dir_ / "target.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
}

TEST_F(ConvertDecoded, RefusesToOverwriteItsOwnInput) {
    const auto input = dir_ / "photo.jpg";
    fs::copy_file(CAMERA_JPEG, input);
    const auto original = test::read_file_bytes(input);
    fs::create_symlink(input, dir_ / "link.jpg");
    // The same file named directly, through "." and through a symlink: each is refused as the
    // input, and the input keeps its bytes.
    for (const auto& out : {input, dir_ / "." / "photo.jpg", dir_ / "link.jpg"}) {
        const auto result = convert_decoded(input, columns(8, 8), original.size(), out, options(OutputFormat::Jpg));
        ASSERT_FALSE(result.has_value()) << out;
        EXPECT_NE(result.error().outermost().find("input file"), std::string::npos) << result.error().outermost();
        EXPECT_EQ(test::read_file_bytes(input), original);
    }
    // Only photo.jpg and link.jpg remain, so no refused attempt left an output or temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
}

TEST_F(ConvertDecoded, ZeroSizedCoverIsAnErrorAndWritesNothing) {
    // A zero on either side of the box is an error, and no output file is created.
    for (const auto cover : {ResizeMode::cover(0, 0), ResizeMode::cover(0, 10), ResizeMode::cover(10, 0)}) {
        auto o = options(OutputFormat::Png, cover);
        o.preventUpscale = false;
        const auto result = convert_decoded(dir_ / "in.png", columns(20, 20), 1, dir_ / "z.png", o);
        ASSERT_FALSE(result.has_value());
        EXPECT_FALSE(fs::exists(dir_ / "z.png"));
    }
}

TEST_F(ConvertDecoded, EncoderFailureIsWrappedAndLeavesNothing) {
    std::ofstream(dir_ / "wide.webp") << "keep me";
    // 20000 columns exceeds WebP's 16383-pixel limit, so the encoder fails. The error is reported
    // under "Failed to encode image", and the existing file keeps its seven bytes.
    const auto result =
        convert_decoded(dir_ / "in.png", columns(20000, 2), 1, dir_ / "wide.webp", options(OutputFormat::Webp));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().outermost(), "Failed to encode image");
    EXPECT_EQ(test::read_file_bytes(dir_ / "wide.webp"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

TEST_F(ConvertDecoded, MetadataKeptOrStripped) {
    const auto decoded = columns(16, 16);
    struct Case {
        OutputFormat format;
        bool strip;
        bool expect_exif;
    };
    // Only JPEG and PNG outputs receive EXIF, and only when stripping is off. WebP and AVIF get
    // none even when metadata is kept.
    const std::vector<Case> cases{{OutputFormat::Jpg, false, true},  {OutputFormat::Png, false, true},
                                  {OutputFormat::Jpg, true, false},  {OutputFormat::Png, true, false},
                                  {OutputFormat::Webp, false, false}, {OutputFormat::Avif, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(records::extension_of(c.format)) + (c.strip ? " strip" : " keep"));
        const auto out = dir_ / (std::string("meta.") + records::extension_of(c.format));
        auto o = options(c.format);
        o.stripMetadata = c.strip;
        // The pixels are the 16 x 16 columns picture, but the EXIF block is taken from the path
        // given as source. 587 only feeds the size figures.
        const auto result = convert_decoded(CAMERA_JPEG, decoded, 587, out, o);
        ASSERT_OK(result);
        const auto on_disk = fs::file_size(out);
        if (c.expect_exif) {
            // newSize is what the encoder produced; the EXIF block comes on top.
            EXPECT_GT(on_disk, result->newSize);
            // The pixels were turned upright: the copy of the tag says so.
            const auto block = read_exif_block(CAMERA_JPEG).value().value();
            // The copied block equals the source's block with its orientation made upright,
            // matching pixels that the engine turned.
            EXPECT_EQ(read_exif_block(out).value(), exif::with_upright_orientation(block));
            EXPECT_EQ(test::command_output("exiftool -s -s -s -Make '" + out.string() + "'"), "QuorvexTestCam\n");
        } else {
            EXPECT_EQ(on_disk, result->newSize);
            EXPECT_EQ(test::command_output("exiftool -s -s -s -Make '" + out.string() + "'"), "");
        }
    }
}

TEST(DecodeAndConvert, ReadErrorsPassUnchanged) {
    const auto result = decode_and_convert("/nonexistent/notes.txt", "/tmp/never.png", ConversionOptions{});
    ASSERT_FALSE(result.has_value());
    // The unsupported extension is reported before the missing file is noticed, and the error text
    // passes through without a wrapping message.
    EXPECT_EQ(result.error().joined(), "Unsupported input format: txt");
    EXPECT_FALSE(fs::exists("/tmp/never.png"));
}

// The camera photo is stored 16 x 12 and tagged 6: both outputs are turned
// upright (12 x 16, 16 x 21 at width 16), their copied tag saying so.
TEST(DecodeAndConvert, JpegWithExifToJpegAndPng) {
    const test::ScratchDir dir;
    const struct {
        OutputFormat format;
        std::uint32_t height;
        const char* orientation;
    } cases[] = {{OutputFormat::Jpg, 21, "1\n"}, {OutputFormat::Png, 21, "1\n"}};
    for (const auto& c : cases) {
        const auto out = dir / (std::string("camera.") + records::extension_of(c.format));
        auto o = options(c.format, ResizeMode::width(16));
        const auto result = decode_and_convert(CAMERA_JPEG, out, o);
        ASSERT_OK(result);
        EXPECT_EQ(result->originalSize, fs::file_size(CAMERA_JPEG));
        EXPECT_EQ(result->width, 16u);
        EXPECT_EQ(result->height, c.height);
        EXPECT_EQ(test::command_output("exiftool -s -s -s -Model '" + out.string() + "'"), "Model 7\n");
        EXPECT_EQ(test::command_output("exiftool -s -s -s -n -Orientation '" + out.string() + "'"), c.orientation);
    }
}

// Runs `convert` while the input path names a named pipe, or is swapped for
// one `swap_after` into the run. Reading the source's orientation or EXIF by
// name would then wait for a writer for ever: after 20 s one is sent, which
// ends the wait, and the run counts as hung.
bool finishes_beside_a_pipe(const fs::path& input, std::chrono::milliseconds swap_after,
                            const std::function<bool()>& convert) {
    const fs::path pipe = input.parent_path() / "pipe";
    // EXPECT rather than ASSERT, because the helper returns bool.
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto run = std::async(std::launch::async, convert);
    std::this_thread::sleep_for(swap_after);
    // The pipe replaces the input by rename, so a reader that opens the path by name afterwards
    // blocks until a writer appears.
    fs::rename(pipe, input);
    if (run.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return run.get();
    // A non-blocking write open succeeds only while a reader is waiting. Closing it gives that
    // reader end-of-file, which releases the hung run so the future can be joined.
    const int writer = ::open(input.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    run.wait();
    return false;
}

// A save that renames a new file over the input while it converts: the
// pixels come from the file as opened, but its turn and EXIF block are read
// by name, and would be the new file's.
TEST(DecodeAndConvert, InputReplacedWhileConvertingIsRefused) {
    const test::ScratchDir dir;
    const auto jpeg = encode_image(columns(64, 48), OutputFormat::Jpg, 95, 6, false);
    ASSERT_TRUE(jpeg);
    struct HookReset {
        // Clears the hook even when an ASSERT leaves the test early, so later tests never see it.
        ~HookReset() { decode_io::set_input_held_for_test(nullptr); }
    } reset;
    // Both a full-size and a reduced conversion are checked against the swap.
    for (const auto& resize : {ResizeMode::none(), ResizeMode::percentage(50)}) {
        const fs::path input = dir / "photo.jpg";
        const fs::path saved = dir / "saved.jpg";
        const fs::path out = dir / "out.jpg";
        test::write_file_bytes(input, *jpeg);
        fs::copy_file(CAMERA_JPEG, saved, fs::copy_options::overwrite_existing);
        bool swapped = false;
        // The hook fires while the input is held open. std::exchange makes the rename happen on
        // the first call only, so a second call finds saved.jpg already gone.
        decode_io::set_input_held_for_test([&](int) {
            if (!std::exchange(swapped, true)) fs::rename(saved, input);
        });
        ConversionOptions o = options(OutputFormat::Jpg, resize);
        // Metadata is kept, so the EXIF block is read by name and would come from the substituted
        // camera photo.
        o.stripMetadata = false;
        const auto converted = decode_and_convert(input, out, o);
        decode_io::set_input_held_for_test(nullptr);
        ASSERT_TRUE(swapped);
        ASSERT_FALSE(converted);
        EXPECT_EQ(converted.error().outermost(), decode_io::kInputChanged);
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(DecodeAndConvert, InputSwappedForANamedPipeDoesNotHang) {
    const test::ScratchDir dir;
    // Big enough that decoding and encoding outlast the swap.
    DecodedImage photo = make_image8(PixelLayout::Rgb8, 3000, 2000);
    // A varied pattern over 3000 x 2000 gives a large JPEG whose decode and encode outlast the 300
    // ms swap.
    for (std::size_t i = 0; i < photo.u8().size(); ++i) photo.u8()[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const auto jpeg = encode_image(photo, OutputFormat::Jpg, 95, 6, false);
    ASSERT_TRUE(jpeg);
    for (const auto format : {OutputFormat::Png, OutputFormat::Jpg}) {
        SCOPED_TRACE(records::extension_of(format));
        const fs::path input = dir / "photo.jpg";
        test::write_file_bytes(input, *jpeg);
        const fs::path out = dir / (std::string("out.") + records::extension_of(format));
        // Swapped during the run, and already a pipe when the decoded pixels
        // are converted (the single conversion and the decode cache).
        EXPECT_TRUE(finishes_beside_a_pipe(input, std::chrono::milliseconds(300), [&] {
            // Converted before the swap, or refused as changed after it.
            const auto converted = decode_and_convert(input, out, options(format));
            // Either outcome is acceptable, depending on whether the swap lands before or after
            // the input's checks. Only a hang fails.
            return converted.has_value() || converted.error().outermost() == decode_io::kInputChanged;
        }));
        // Removes the pipe left at the input path, so the next step writes or swaps a fresh one.
        fs::remove(input);
        // With no delay, the path is already a pipe when convert_decoded reads the source's
        // orientation and EXIF by name. The conversion must still succeed.
        EXPECT_TRUE(finishes_beside_a_pipe(input, std::chrono::milliseconds(0), [&] {
            return convert_decoded(input, columns(32, 16), 587, out, options(format)).has_value();
        }));
        fs::remove(input);
    }
}

}  // namespace
}  // namespace quorvex::converter
