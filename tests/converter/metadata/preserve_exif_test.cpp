/*
 * Drives preserve_exif and preserve_exif_in_memory, which carry a source picture's EXIF block onto
 * an already encoded output, and checks the result with exiftool, exiv2 and identify. Each test
 * encodes a small fresh image into the scratch directory as the output. JPEG and PNG outputs
 * receive the block with its orientation set to upright; AVIF and WebP outputs are left untouched.
 * LogCapture swaps in a log sink for one test, so the tests can check that failures to read log
 * exactly one Debug record and failures to write exactly one Warn record, and that neither changes
 * the output file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "common/log.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/metadata/exif.hpp"
#include "converter/metadata/exif_orientation.hpp"
#include "support/command_output.hpp"
#include "support/scratch_dir.hpp"
#include "support/file_bytes.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::OutputFormat;

const fs::path FIXTURES = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/encode";

struct Record {
    log::Level level;
    std::string target;
    std::string message;
};

// Captures log records for one test.
class LogCapture {
public:
    LogCapture() {
        // The sink fills a vector guarded by the mutex, so records() can copy it while records are
        // still being added.
        log::set_sink([this](log::Level level, std::string_view target, std::string_view message) {
            std::lock_guard lock(mutex_);
            records_.push_back({level, std::string(target), std::string(message)});
        });
    }
    // An empty sink is installed on destruction, so the lambda capturing `this` does not outlive
    // the object.
    ~LogCapture() { log::set_sink({}); }
    std::vector<Record> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    std::mutex mutex_;
    std::vector<Record> records_;
};

// One tag's value as exiftool prints it, without the line feed.
std::string exiftool_tag(const fs::path& file, const std::string& tag) {
    // The triple -s prints the value alone; errors go to /dev/null, so a tag that is absent reads
    // as an empty string.
    auto value = test::command_output("exiftool -n -s -s -s -" + tag + " '" + file.string() + "' 2>/dev/null");
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

class PreserveExif : public test::ScratchDirTest {
protected:

    // Writes a fresh encoder output (no EXIF) at `name`.
    fs::path encoded_file(const std::string& name, OutputFormat format) {
        // A plain 12x9 grey RGB image, written with no metadata, so any EXIF in the output came
        // from the preserve step.
        DecodedImage image = make_image8(PixelLayout::Rgb8, 12, 9);
        std::fill(image.u8().begin(), image.u8().end(), 120);
        // `.value()` assumes the encode succeeded.
        const auto bytes = encode_image(image, format, 80, 6, false).value();
        const fs::path path = dir_ / name;
        test::write_file_bytes(path, bytes);
        return path;
    }
};

const fs::path CAMERA_JPEG = FIXTURES / "exif-camera.jpg";

// `jpeg` with an APP1 segment holding "Exif", two zero bytes and `tiff` after its SOI.
std::vector<std::uint8_t> with_exif_segment(std::vector<std::uint8_t> jpeg, const std::vector<std::uint8_t>& tiff) {
    std::vector<std::uint8_t> segment{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The big-endian length counts itself and everything after it but not the marker: for a
    // 14-byte TIFF block the segment is 24 bytes and the length 22 (0x0016).
    segment[2] = static_cast<std::uint8_t>((segment.size() - 2) >> 8);
    segment[3] = static_cast<std::uint8_t>(segment.size() - 2);
    // Inserted after the SOI marker, that is, after the first two bytes.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

TEST_F(PreserveExif, JpegToJpegCarriesTheTags) {
    LogCapture logs;
    const auto out = encoded_file("out.jpg", OutputFormat::Jpg);
    preserve_exif(CAMERA_JPEG, out, OutputFormat::Jpg);
    EXPECT_EQ(exiftool_tag(out, "Make"), "QuorvexTestCam");
    EXPECT_EQ(exiftool_tag(out, "Model"), "Model 7");
    EXPECT_EQ(exiftool_tag(out, "DateTimeOriginal"), "2021:06:15 10:20:30");
    // The pipeline writes the pixels upright, so the copied tag says 1.
    EXPECT_EQ(exiftool_tag(out, "Orientation"), "1");
    EXPECT_NE(test::command_output("exiv2 -pS '" + out.string() + "'").find("APP1"), std::string::npos);
    EXPECT_TRUE(logs.records().empty());
}

TEST_F(PreserveExif, JpegToPngWritesARawProfileThatReadsBack) {
    const auto out = encoded_file("out.png", OutputFormat::Png);
    preserve_exif(CAMERA_JPEG, out, OutputFormat::Png);
    EXPECT_EQ(exiftool_tag(out, "Make"), "QuorvexTestCam");
    // PNG pixels are written upright, so the copied tag says 1.
    EXPECT_EQ(exiftool_tag(out, "Orientation"), "1");
    // The PNG is itself a source now, and carries the same block but for that.
    const auto block = read_exif_block(CAMERA_JPEG).value().value();
    // Makes sure the fixture has an orientation other than 1, so that the comparison below shows
    // an actual change to that entry.
    EXPECT_NE(exif::find_orientation_entry(block).value().value, 1u);
    EXPECT_EQ(read_exif_block(out).value(), exif::with_upright_orientation(block));
    // The image still decodes.
    EXPECT_NE(test::command_output("identify '" + out.string() + "' 2>&1").find("PNG 12x9"), std::string::npos);
}

TEST_F(PreserveExif, FindsExifBehindMoreThanAMegabyteOfOtherSegments) {
    std::vector<std::uint8_t> bytes = test::read_file_bytes(CAMERA_JPEG);
    std::vector<std::uint8_t> padding;
    for (int i = 0; i < 20; ++i) {  // twenty 60000-byte APP2 segments
        // 0xEA62 is 60002: the two length bytes plus 60000 bytes of payload. Twenty such segments
        // come to 1,200,080 bytes.
        padding.insert(padding.end(), {0xFF, 0xE2, 0xEA, 0x62});
        padding.resize(padding.size() + 60000, 0x55);  // length 60002 counts itself
    }
    // Goes in right after SOI, ahead of the fixture's own segments, so the reader has to step over
    // all the padding before it reaches APP1.
    bytes.insert(bytes.begin() + 2, padding.begin(), padding.end());
    const auto big = dir_ / "big.jpg";
    test::write_file_bytes(big, bytes);
    const auto expected = read_exif_block(CAMERA_JPEG);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(read_exif_block(big).value(), *expected);
}

TEST_F(PreserveExif, InMemoryFormMatchesTheFileForm) {
    const auto on_disk = encoded_file("disk.jpg", OutputFormat::Jpg);
    const std::vector<std::uint8_t> bytes = test::read_file_bytes(on_disk);
    // The output path does not exist yet; the spliced bytes must still equal what the file form
    // writes once the same bytes are on disk.
    const auto spliced = preserve_exif_in_memory(CAMERA_JPEG, dir_ / "not-written-yet.jpg", OutputFormat::Jpg, bytes);
    preserve_exif(CAMERA_JPEG, on_disk, OutputFormat::Jpg);
    const std::vector<std::uint8_t> written = test::read_file_bytes(on_disk);
    EXPECT_EQ(spliced, written);
    // The spliced output grows by the EXIF segment added.
    EXPECT_GT(spliced.size(), bytes.size());
}

TEST_F(PreserveExif, ReadFailuresLogOneDebugRecordAndLeaveTheOutputAlone) {
    const auto no_exif_jpeg = encoded_file("plain.jpg", OutputFormat::Jpg);
    const auto tiff = dir_ / "scan.tif";
    // Only three bytes, a TIFF file that is cut short.
    std::ofstream(tiff) << "II*";
    const auto no_ext = dir_ / "noext";
    std::ofstream(no_ext) << "x";
    // TIFF headers whose first directory lies past the block's end, or whose
    // entries run past it: a writer would carry them over malformed.
    const auto plain_bytes = test::read_file_bytes(no_exif_jpeg);
    const auto directory_outside = dir_ / "directory-outside.jpg";
    test::write_file_bytes(directory_outside,
                           with_exif_segment(plain_bytes, {'M', 'M', 0, 42, 0, 0, 0x10, 0, 0, 1, 1, 0x12, 0, 3}));
    const auto entries_outside = dir_ / "entries-outside.jpg";
    // Little-endian, with a directory at 8 that claims 5 entries but holds only one, Orientation =
    // 6; five entries would need 62 bytes past offset 8, and the block has 22.
    test::write_file_bytes(entries_outside, with_exif_segment(plain_bytes, {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0, 0x12,
                                                                            1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0}));
    struct Case {
        fs::path source;
        std::string reason;
    };
    const std::vector<Case> cases{
        {FIXTURES / "exif-chunk.png", "No EXIF data found!"},  // eXIf is not looked at
        {no_exif_jpeg, "No EXIF data found!"},
        {tiff, "Can't read Metadata - Unsupported file type!"},
        {no_ext, "Can't get extension from given path!"},
        {dir_ / "missing.jpg", "Can't read Metadata - File does not exist!"},
        {dir_ / (std::string("bad.") + "\xff\xfe"), "Can't convert file type to string!"},
        {directory_outside, "Invalid EXIF data: its first directory cannot be read"},
        {entries_outside, "Invalid EXIF data: its first directory cannot be read"},
    };
    // Created after the case list and before the loop; its extension is bytes that are not valid
    // UTF-8.
    std::ofstream(dir_ / (std::string("bad.") + "\xff\xfe")) << "x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.string());
        // Re-encoded for each case so that every size check starts from a file with no EXIF.
        const auto out = encoded_file("out.jpg", OutputFormat::Jpg);
        const auto before = fs::file_size(out);
        LogCapture logs;
        preserve_exif(c.source, out, OutputFormat::Jpg);
        const auto records = logs.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, log::Level::Debug);
        EXPECT_EQ(records[0].target, "quorvex_lib::converter::metadata");
        EXPECT_EQ(records[0].message, "No EXIF on " + c.source.string() + " (skipping preserve): " + c.reason);
        EXPECT_EQ(fs::file_size(out), before);
    }
}

TEST_F(PreserveExif, WriteFailuresLogOneWarning) {
    // A JPEG that only carries a .bmp name; the next file is a PNG named .jpg.
    const auto bmp = encoded_file("out.bmp", OutputFormat::Jpg);
    const auto png_named_jpg = encoded_file("really-png.jpg", OutputFormat::Png);
    struct Case {
        fs::path output;
        std::string reason_start;
    };
    const std::vector<Case> cases{
        {dir_ / "missing.jpg", "Can't write Metadata - File does not exist!"},
        {bmp, "Can't read Metadata - Unsupported file type!"},
        {png_named_jpg, "Not a JPEG file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.string());
        LogCapture logs;
        preserve_exif(CAMERA_JPEG, c.output, OutputFormat::Jpg);
        const auto records = logs.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, log::Level::Warn);
        EXPECT_EQ(records[0].target, "quorvex_lib::converter::metadata");
        // The whole message is compared, so each reason must match in full.
        EXPECT_EQ(records[0].message, "Failed to write EXIF onto " + c.output.string() + ": " + c.reason_start);
    }
}

TEST_F(PreserveExif, AvifAndWebpOutputsAreNotTouched) {
    LogCapture logs;
    for (const auto format : {OutputFormat::Avif, OutputFormat::Webp}) {
        const auto out = encoded_file(std::string("out.") + records::extension_of(format), format);
        const auto before = fs::file_size(out);
        preserve_exif(CAMERA_JPEG, out, format);
        // A missing source must not log for these formats either.
        preserve_exif(dir_ / "missing.jpg", out, format);
        EXPECT_EQ(fs::file_size(out), before);
        const std::vector<std::uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(preserve_exif_in_memory(CAMERA_JPEG, out, format, bytes), bytes);
    }
    EXPECT_TRUE(logs.records().empty());
}

}  // namespace
}  // namespace quorvex::converter
