// The carried EXIF block rewritten for the picture actually written, read
// back by exiftool; damaged blocks must neither crash the rewrite nor grow.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "converter/metadata/exif_orientation.hpp"
#include "converter/metadata/exif_rewrite.hpp"
#include "support/command_output.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter::exif {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Layout of the camera block below: IFD0 (Make, Orientation, Exif pointer)
// and its Make text, the Exif directory (MakerNote, ColorSpace, pixel size,
// Interoperability pointer) and its maker note, the Interoperability
// directory (InteropIndex R03), IFD1 (the thumbnail's) and the thumbnail at
// the end, as cameras and exiftool lay them out.
constexpr std::uint32_t kIfd0 = 8;
// IFD0 holds 3 entries of 12 bytes after its 2-byte count, so its next-IFD pointer sits at 8 + 2 +
// 36 = 46 and the Make text starts at 50, with 12 bytes kept for its 11 characters; the Exif
// directory then starts at 62.
constexpr std::uint32_t kIfd0Next = kIfd0 + 2 + 3 * 12;
constexpr std::uint32_t kMakeText = kIfd0Next + 4;
constexpr std::uint32_t kExifIfd = kMakeText + 12;
// Five Exif entries plus the 2-byte count and 4-byte next pointer put the maker note at 62 + 66 =
// 128, the Interoperability directory at 144, IFD1 at 162 and the thumbnail at 204, so the whole
// block is 218 bytes.
constexpr std::uint32_t kMakerNote = kExifIfd + 2 + 5 * 12 + 4;
constexpr std::uint32_t kMakerNoteBytes = 16;
constexpr std::uint32_t kInteropIfd = kMakerNote + kMakerNoteBytes;
constexpr std::uint32_t kIfd1 = kInteropIfd + 2 + 12 + 4;
constexpr std::uint32_t kThumbnail = kIfd1 + 2 + 3 * 12 + 4;
// A tiny JPEG, SOI through EOI; the tests search the output for its first six bytes to tell
// whether any of it was left behind.
const Bytes kThumbnailBytes{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF, 0xD9};

// Offsets of entries whose values the damage cases change.
constexpr std::uint32_t kIfd0ExifPointerValue = kIfd0 + 2 + 2 * 12 + 8;
// Each value field is 8 bytes into its entry: here the fifth Exif entry (120), and below the
// second IFD1 entry, JPEGInterchangeFormat (184). The Exif pointer above is IFD0's third entry
// (42).
constexpr std::uint32_t kInteropPointerValue = kExifIfd + 2 + 4 * 12 + 8;
constexpr std::uint32_t kThumbnailOffsetValue = kIfd1 + 2 + 1 * 12 + 8;

// Builds a zero-filled block of fixed size; positions are absolute offsets and nothing is
// bounds-checked, so callers must size the block to cover every write.
class BlockWriter {
public:
    BlockWriter(bool big_endian, std::size_t size) : big_endian_(big_endian), bytes_(size, 0) {}

    // Writes the low `width` bytes of `value` in the block's byte order: put(2, 2, 42) stores 00
    // 2A big-endian and 2A 00 little-endian.
    void put(std::size_t at, unsigned width, std::uint32_t value) {
        for (unsigned i = 0; i < width; ++i)
            bytes_[at + (big_endian_ ? width - 1 - i : i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // A directory entry; a SHORT value sits in the first two bytes of its field.
    void entry(std::size_t at, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put(at, 2, tag);
        put(at + 2, 2, type);
        put(at + 4, 4, count);
        // Writing a one-count SHORT as 4 bytes would, big-endian, put it in the field's last two
        // bytes, where readers do not look for it.
        put(at + 8, type == 3 && count == 1 ? 2 : 4, value);
    }
    void text(std::size_t at, const std::string& s) { std::copy(s.begin(), s.end(), bytes_.begin() + at); }
    // Moves the bytes out, leaving the writer empty.
    Bytes take() { return std::move(bytes_); }

private:
    bool big_endian_;
    Bytes bytes_;
};

Bytes camera_block(bool big_endian) {
    // The block ends exactly where the thumbnail ends, so IFD1 and the thumbnail are its tail.
    BlockWriter w(big_endian, kThumbnail + kThumbnailBytes.size());
    w.text(0, big_endian ? "MM" : "II");
    w.put(2, 2, 42);
    w.put(4, 4, kIfd0);

    w.put(kIfd0, 2, 3);
    w.entry(kIfd0 + 2, 0x010F, 2, 11, kMakeText);          // Make
    w.entry(kIfd0 + 14, 0x0112, 3, 1, 6);                  // Orientation
    w.entry(kIfd0 + 26, 0x8769, 4, 1, kExifIfd);           // Exif directory
    // IFD0 links to IFD1; the next pointers of IFD1, the Exif and the Interoperability directories
    // stay zero, which ends each chain.
    w.put(kIfd0Next, 4, kIfd1);
    w.text(kMakeText, "QuorvexCam");

    w.put(kExifIfd, 2, 5);
    w.entry(kExifIfd + 2, 0x927C, 7, kMakerNoteBytes, kMakerNote);  // MakerNote
    w.entry(kExifIfd + 14, 0xA001, 3, 1, 0xFFFF);                   // ColorSpace: uncalibrated
    w.entry(kExifIfd + 26, 0xA002, 3, 1, 64);                       // PixelXDimension
    w.entry(kExifIfd + 38, 0xA003, 3, 1, 48);                       // PixelYDimension
    w.entry(kExifIfd + 50, 0xA005, 4, 1, kInteropIfd);              // Interoperability directory
    for (std::uint32_t i = 0; i < kMakerNoteBytes; ++i) w.put(kMakerNote + i, 1, 0xA0 + i);

    w.put(kInteropIfd, 2, 1);
    // Four ASCII bytes fit in the value field itself, so the 0 passed here is overwritten by the
    // text written into that field on the next line.
    w.entry(kInteropIfd + 2, 0x0001, 2, 4, 0);  // InteropIndex
    w.text(kInteropIfd + 10, std::string("R03\0", 4));

    w.put(kIfd1, 2, 3);
    w.entry(kIfd1 + 2, 0x0103, 3, 1, 6);                                        // Compression: JPEG
    w.entry(kIfd1 + 14, 0x0201, 4, 1, kThumbnail);                              // JPEGInterchangeFormat
    w.entry(kIfd1 + 26, 0x0202, 4, 1, static_cast<std::uint32_t>(kThumbnailBytes.size()));  // its length
    w.text(kThumbnail, std::string(kThumbnailBytes.begin(), kThumbnailBytes.end()));
    return w.take();
}

// Overwrites a 4-byte field of an already built block, taking the byte order from its "MM" or "II"
// header.
void put_value(Bytes& block, std::size_t at, std::uint32_t value) {
    const bool big_endian = block[0] == 'M';
    for (unsigned i = 0; i < 4; ++i) block[at + (big_endian ? 3 - i : i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

class ExifRewrite : public test::ScratchDirTest {
protected:
    // The tags exiftool reads in `block`, by name, as numbers (-n).
    std::map<std::string, std::string> tags_of(const Bytes& block) {
        const fs::path file = dir_ / "block.exif";
        test::write_file_bytes(file, block);
        // -n prints numbers, the doubled -s prints tag names rather than descriptions, -a keeps
        // duplicate tags and -G1 prefixes each with its group, giving lines such as "[IFD0] Make
        // : QuorvexCam".
        std::istringstream lines(test::command_output("exiftool -n -s -s -a -G1 '" + file.string() + "' 2>&1"));
        std::map<std::string, std::string> tags;
        for (std::string line; std::getline(lines, line);) {
            const auto colon = line.find(": ");
            // Lines without a "name: value" pair are skipped; for a repeated name the last value
            // wins.
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            // Takes away the padding that aligns the colons.
            name.erase(name.find_last_not_of(' ') + 1);
            tags[name] = line.substr(colon + 2);
        }
        return tags;
    }
};

const std::vector<bool> kByteOrders{false, true};
std::string order_name(bool big_endian) { return big_endian ? "big-endian" : "little-endian"; }

TEST_F(ExifRewrite, NothingChangedButTheOrientation) {
    for (const bool big_endian : kByteOrders) {
        SCOPED_TRACE(order_name(big_endian));
        const Bytes block = camera_block(big_endian);
        // With nothing but the orientation to change, the result must match the orientation
        // helper's output byte for byte, so no other byte is touched.
        EXPECT_EQ(rewritten_for(block, WrittenPicture{}), with_upright_orientation(block));
    }
}

TEST_F(ExifRewrite, TellsWhatWasWritten) {
    struct Case {
        const char* name;
        WrittenPicture written;
        std::map<std::string, std::string> expected;  // "" for a tag that must be gone
    };
    const std::vector<Case> cases{
        {"converted to sRGB",
         {.converted_to_srgb = true},
         {{"[ExifIFD] ColorSpace", "1"},
          {"[InteropIFD] InteropIndex", "R98"},
          {"[ExifIFD] ExifImageWidth", "64"},
          {"[IFD1] ThumbnailLength", "14"}}},
        {"turned and written at the turned size",
         {.turned = true, .width = 48, .height = 64},
         {{"[ExifIFD] ColorSpace", "65535"},
          {"[InteropIFD] InteropIndex", "R03"},
          {"[ExifIFD] ExifImageWidth", "48"},
          {"[ExifIFD] ExifImageHeight", "64"},
          {"[IFD1] ThumbnailLength", ""},
          {"[IFD1] Compression", ""}}},
        {"resized beyond what SHORT holds",
         {.width = 5000, .height = 70000},
         {{"[ExifIFD] ExifImageWidth", "5000"},
          {"[ExifIFD] ExifImageHeight", "70000"},
          {"[IFD1] ThumbnailLength", "14"}}},
    };
    for (const bool big_endian : kByteOrders) {
        const Bytes block = camera_block(big_endian);
        // The made-up maker note is all exiftool may warn about.
        const std::string source_warning = tags_of(block)["[ExifTool] Warning"];
        for (const auto& c : cases) {
            SCOPED_TRACE(order_name(big_endian) + ", " + c.name);
            const Bytes out = rewritten_for(block, c.written);
            auto tags = tags_of(out);
            EXPECT_EQ(tags["[IFD0] Make"], "QuorvexCam");
            EXPECT_EQ(tags["[IFD0] Orientation"], "1");
            EXPECT_EQ(tags["[ExifTool] Warning"], source_warning);
            for (const auto& [tag, value] : c.expected) {
                if (value.empty()) EXPECT_EQ(tags.count(tag), 0u) << tag;
                else EXPECT_EQ(tags[tag], value) << tag;
            }
            // The maker note must stay at its offset with its bytes intact, as its contents may
            // hold offsets that a move would break.
            ASSERT_GE(out.size(), kMakerNote + kMakerNoteBytes);
            EXPECT_TRUE(std::equal(block.begin() + kMakerNote, block.begin() + kMakerNote + kMakerNoteBytes,
                                   out.begin() + kMakerNote));
        }
    }
}

TEST_F(ExifRewrite, ADroppedThumbnailLeavesNoBytesBehind) {
    for (const bool big_endian : kByteOrders) {
        SCOPED_TRACE(order_name(big_endian));
        // Turning drops the thumbnail, which was written last.
        const Bytes out = rewritten_for(camera_block(big_endian), {.turned = true});
        // IFD1 and the thumbnail ended the block: both are cut off.
        EXPECT_EQ(out.size(), kIfd1);
        EXPECT_EQ(std::search(out.begin(), out.end(), kThumbnailBytes.begin(), kThumbnailBytes.begin() + 6), out.end());
    }
}

TEST_F(ExifRewrite, AMakerNoteThatMayPointIntoTheThumbnailKeepsTheBlockWhole) {
    // As a maker note's preview may be the thumbnail itself: the bytes are
    // cleared, but no offset is left pointing past the block's end.
    for (const bool big_endian : kByteOrders) {
        SCOPED_TRACE(order_name(big_endian));
        Bytes block = camera_block(big_endian);
        // Puts the thumbnail's offset, 204, into bytes 4 to 7 of the maker note, where it reads as
        // a pointer into the thumbnail.
        put_value(block, kMakerNote + 4, kThumbnail);
        const Bytes out = rewritten_for(block, {.turned = true});
        // The block keeps its full length, 218 bytes, rather than being cut at IFD1.
        EXPECT_EQ(out.size(), block.size());
        EXPECT_EQ(std::search(out.begin(), out.end(), kThumbnailBytes.begin(), kThumbnailBytes.begin() + 6), out.end());
        EXPECT_EQ(tags_of(out).count("[IFD1] ThumbnailLength"), 0u);
    }
}

TEST_F(ExifRewrite, AnOrientationOfAnotherCountIsLeftAlone) {
    // With more than one value the field may be an offset: it is no
    // orientation to set, nor one to read.
    constexpr std::uint32_t kOrientationEntry = kIfd0 + 14;
    for (const bool big_endian : kByteOrders) {
        // Count 0 leaves no value; count 3 needs 6 bytes, more than the field's 4, so the field is
        // then pointed at the Make text as an offset.
        for (const std::uint32_t count : {0u, 2u, 3u}) {
            SCOPED_TRACE(order_name(big_endian) + ", count " + std::to_string(count));
            Bytes block = camera_block(big_endian);
            put_value(block, kOrientationEntry + 4, count);
            if (count == 3) put_value(block, kOrientationEntry + 8, kMakeText);
            // The block must come back unchanged, and the entry must not be found as an
            // orientation.
            EXPECT_EQ(rewritten_for(block, {}), block);
            EXPECT_FALSE(find_orientation_entry(block));
        }
    }
}

TEST_F(ExifRewrite, DamagedBlocksAreEditedOnlyWhereSound) {
    struct Case {
        const char* name;
        std::uint32_t at;
        std::uint32_t value;
        std::map<std::string, std::string> expected;
    };
    // Sets every change at once, so each damage case shows which edits still happen and which are
    // skipped.
    const WrittenPicture all{.converted_to_srgb = true, .turned = true, .width = 10, .height = 20};
    const std::vector<Case> cases{
        // IFD1 is IFD0 itself: unlinked, and nothing of IFD0 cleared.
        {"IFD chain loops", kIfd0Next, kIfd0, {{"[ExifIFD] ColorSpace", "1"}, {"[IFD1] ThumbnailLength", ""}}},
        {"Exif directory is IFD0", kIfd0ExifPointerValue, kIfd0, {{"[IFD1] ThumbnailLength", ""}}},
        {"Exif directory out of range", kIfd0ExifPointerValue, 0xFFFFFF00u, {{"[IFD1] ThumbnailLength", ""}}},
        {"Interoperability directory is the Exif one", kInteropPointerValue, kExifIfd,
         {{"[ExifIFD] ColorSpace", "1"}, {"[ExifIFD] ExifImageWidth", "10"}}},
        {"thumbnail out of range", kThumbnailOffsetValue, 0xFFFFFFF0u,
         {{"[ExifIFD] ColorSpace", "1"}, {"[InteropIFD] InteropIndex", "R98"}, {"[IFD1] ThumbnailLength", ""}}},
        // The thumbnail's bytes are IFD0's: unlinked, nothing cleared.
        {"thumbnail over IFD0", kThumbnailOffsetValue, kIfd0,
         {{"[ExifIFD] ColorSpace", "1"}, {"[IFD1] ThumbnailLength", ""}}},
    };
    for (const bool big_endian : kByteOrders) {
        for (const auto& c : cases) {
            SCOPED_TRACE(order_name(big_endian) + ", " + c.name);
            Bytes block = camera_block(big_endian);
            put_value(block, c.at, c.value);
            const Bytes out = rewritten_for(block, all);
            // No damage may make the output larger than its input.
            EXPECT_LE(out.size(), block.size());
            auto tags = tags_of(out);
            EXPECT_EQ(tags["[IFD0] Make"], "QuorvexCam");
            EXPECT_EQ(tags["[IFD0] Orientation"], "1");
            for (const auto& [tag, value] : c.expected) {
                if (value.empty()) EXPECT_EQ(tags.count(tag), 0u) << tag;
                else EXPECT_EQ(tags[tag], value) << tag;
            }
        }
    }
}

// Needs no scratch directory: sizes are checked and exiftool is not run.
TEST(ExifRewriteRobustness, CutAndScrambledBlocksNeverGrowNorCrash) {
    // A height of 70000 does not fit a SHORT, so the rewrite has to store it as a LONG as well.
    const WrittenPicture all{.converted_to_srgb = true, .turned = true, .width = 70000, .height = 3};
    for (const bool big_endian : kByteOrders) {
        const Bytes block = camera_block(big_endian);
        // Every prefix is tried, from empty through the whole 218 bytes, so each field is cut
        // through at every point.
        for (std::size_t length = 0; length <= block.size(); ++length) {
            const Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_LE(rewritten_for(cut, all).size(), cut.size()) << length;
        }
        // Fixed seeds keep the scrambled blocks the same from run to run.
        std::mt19937 random(big_endian ? 7 : 11);
        for (int round = 0; round < 3000; ++round) {
            Bytes scrambled = block;
            const int flips = 1 + static_cast<int>(random() % 6);
            for (int i = 0; i < flips; ++i)
                scrambled[8 + random() % (scrambled.size() - 8)] = static_cast<std::uint8_t>(random());
            EXPECT_LE(rewritten_for(scrambled, all).size(), scrambled.size()) << round;
        }
    }
    // Data without a header or a first directory to read is nothing to carry.
    const Bytes not_tiff{'E', 'x', 'i', 'f', 0, 0, 1, 2, 3};
    // Starts with "Exif" rather than "II" or "MM", so no TIFF header is found.
    EXPECT_TRUE(rewritten_for(not_tiff, all).empty());
    // The first directory is said to be at 0x1000 = 4096, far past this 10-byte block.
    const Bytes directory_outside{'M', 'M', 0, 42, 0, 0, 0x10, 0, 0, 1};
    EXPECT_TRUE(rewritten_for(directory_outside, all).empty());
}

}  // namespace
}  // namespace quorvex::converter::exif
