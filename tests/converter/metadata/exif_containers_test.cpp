/*
 * Tests writing and finding EXIF in JPEG, PNG and WebP containers, and the raw profile text form
 * used inside PNG. JPEG and PNG files come from encode_image on a flat 8 x 8 image, and WebP files
 * are built by riff. png_chunks splits PNG results back into chunks and recomputes each CRC with
 * zlib. A finder returns an optional inside a result: no value means damage, and an empty optional
 * means there is no EXIF block. The last test runs every reader and writer over every truncation
 * and over random byte flips, relying on the sanitizers to catch bad reads.
 */
#include "converter/metadata/exif_containers.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "converter/formats/encode/encode.hpp"
#include "converter/formats/encode/jpeg_segments.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter::exif {
namespace {

// A minimal big-endian TIFF structure: the byte-order mark, 42, the first directory at offset 8,
// and a directory with zero entries.
const Bytes TIFF{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
// What a reader answers for a file without an EXIF block.
const std::optional<Bytes> NOT_FOUND;

// Encodes a flat grey 8 x 8 RGB image with fixed encoder arguments; value() stops the test if
// encoding fails.
Bytes encoded(records::OutputFormat format) {
    DecodedImage image = make_image8(PixelLayout::Rgb8, 8, 8);
    std::fill(image.u8().begin(), image.u8().end(), 90);
    return encode_image(image, format, 80, 4, false).value();
}

struct PngChunk {
    std::string type;
    Bytes data;
    bool crc_ok;
};

std::vector<PngChunk> png_chunks(const Bytes& file) {
    std::vector<PngChunk> out;
    // Walks the chunks after the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a
    // 4-byte type, the data and a 4-byte CRC: 12 bytes plus the data.
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::size_t n = (std::size_t{file[pos]} << 24) | (file[pos + 1] << 16) | (file[pos + 2] << 8) | file[pos + 3];
        const auto* p = file.data() + pos + 8 + n;
        const std::uint32_t crc = (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        out.push_back({std::string(file.begin() + pos + 4, file.begin() + pos + 8),
                       Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + n),
                       crc == crc32(0, file.data() + pos + 4, static_cast<uInt>(n + 4))});
        pos += 12 + n;
    }
    return out;
}

TEST(RawProfile, WritesTheTextFormExactly) {
    // The text is pinned byte for byte, so any change in padding or line layout fails.
    EXPECT_EQ(raw_profile_text(TIFF), "\nexif\n      17\n4578696600004d4d002a00000008000000\n");
}

TEST(RawProfile, ReadsOwnFormAndWrappedForeignForms) {
    EXPECT_EQ(parse_raw_profile_text(raw_profile_text(TIFF)), TIFF);
    // Other writers wrap the hex at 72 columns and may leave the header out.
    EXPECT_EQ(parse_raw_profile_text("\nexif\n      10\n4d4d002a\n000000080000\n"), TIFF);
    // Broken forms, each of which must give no value rather than partial bytes: empty, header
    // only, a length far beyond the data, a non-hex character, and a short 4-byte payload.
    for (const std::string bad : {"", "\nexif\n", "\nexif\n  99999999\n4d4d", "\nexif\n      10\n4d4d002azz00000800\n",
                                  "\nexif\n       4\n00112233\n"}) {
        EXPECT_FALSE(parse_raw_profile_text(bad).has_value()) << bad;
    }
}

TEST(JpegContainer, PutsOneApp1RightAfterSoiAndReadsItBack) {
    auto file = encoded(records::OutputFormat::Jpg);
    // A foreign APP1 (XMP-like) ahead of the tables must go.
    const Bytes xmp{0xFF, 0xE1, 0x00, 0x06, 'h', 't', 't', 'p'};
    // Inserts the foreign APP1 right after the two-byte SOI marker, ahead of the encoder's own
    // segments.
    file.insert(file.begin() + 2, xmp.begin(), xmp.end());
    const auto out = put_in_jpeg(file, TIFF);
    ASSERT_OK(out);
    const auto segments = test::jpeg_segments(*out);
    // Segment 0 is SOI, so index 1 must be the new APP1 and index 2 the APP0 that the encoder put
    // first.
    ASSERT_GE(segments.size(), 3u);
    EXPECT_EQ(segments[1].marker, 0xE1);
    EXPECT_EQ(segments[2].marker, 0xE0);
    int app1 = 0;
    // Counting every APP1 shows the foreign one was removed and not kept beside the new one.
    for (const auto& s : segments) app1 += s.marker == 0xE1;
    EXPECT_EQ(app1, 1);
    EXPECT_EQ(find_in_jpeg(*out), TIFF);
    // The scan is carried over byte for byte.
    EXPECT_TRUE(std::equal(file.end() - 100, file.end(), out->end() - 100));
}

TEST(JpegContainer, RefusesWhatItCannotCarry) {
    const auto file = encoded(records::OutputFormat::Jpg);
    EXPECT_EQ(find_in_jpeg(file).value(), NOT_FOUND);
    // 70000 bytes cannot fit in one JPEG segment, whose 16-bit length field allows at most 65535
    // bytes including the field itself.
    EXPECT_FALSE(put_in_jpeg(file, Bytes(70000, 0)).has_value());
    const Bytes cut(file.begin(), file.begin() + 30);
    EXPECT_FALSE(put_in_jpeg(cut, TIFF).has_value());
    EXPECT_FALSE(find_in_jpeg(cut).has_value());
    // An Exif APP1 whose data is no TIFF structure is damaged, not found.
    Bytes damaged{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0, 'x', 'y', 0xFF, 0xDA};
    EXPECT_FALSE(find_in_jpeg(damaged).has_value());
}

TEST(PngContainer, PutsZtxtAfterIhdrWithValidCrcAndReplacesAnOldOne) {
    const auto file = encoded(records::OutputFormat::Png);
    // The first write is little-endian TIFF, so it can be told apart from the big-endian one that
    // must replace it.
    const auto once = put_in_png(file, Bytes{'I', 'I', 42, 0, 8, 0, 0, 0});
    ASSERT_TRUE(once.has_value());
    const auto twice = put_in_png(*once, TIFF);
    ASSERT_TRUE(twice.has_value());
    const auto chunks = png_chunks(*twice);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "zTXt");
    int profiles = 0;
    for (const auto& c : chunks) {
        EXPECT_TRUE(c.crc_ok) << c.type;
        profiles += c.type == "zTXt";
    }
    EXPECT_EQ(profiles, 1);
    // The chunk data starts with the keyword and its NUL, 22 bytes in all, followed by one
    // compression-method byte.
    const std::string keyword(chunks[1].data.begin(), chunks[1].data.begin() + 22);
    EXPECT_EQ(keyword, std::string("Raw profile type exif\0", 22));
    EXPECT_EQ(chunks[1].data[22], 0);  // zlib
    EXPECT_EQ(find_in_png(*twice), TIFF);
    EXPECT_EQ(chunks.back().type, "IEND");
}

TEST(PngContainer, IgnoresExifChunksAndDamage) {
    const auto file = encoded(records::OutputFormat::Png);
    EXPECT_EQ(find_in_png(file).value(), NOT_FOUND);
    auto with_profile = put_in_png(file, TIFF).value();
    // Corrupt the compressed text: the reader reports, never crashes.
    with_profile[33 + 8 + 25] ^= 0xFF;
    EXPECT_FALSE(find_in_png(with_profile).has_value());
    const Bytes cut(file.begin(), file.begin() + 20);
    EXPECT_FALSE(find_in_png(cut).has_value());
    EXPECT_FALSE(put_in_png(cut, TIFF).has_value());
}

// Builds a WebP RIFF file. Each chunk gets its type, a little-endian length and its data, padded
// to an even size, and the outer length counts everything after it.
Bytes riff(std::vector<std::pair<std::string, Bytes>> chunks) {
    Bytes body{'W', 'E', 'B', 'P'};
    for (const auto& [type, data] : chunks) {
        body.insert(body.end(), type.begin(), type.end());
        const auto n = static_cast<std::uint32_t>(data.size());
        body.insert(body.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                 static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
        body.insert(body.end(), data.begin(), data.end());
        if (n & 1) body.push_back(0);
    }
    const auto n = static_cast<std::uint32_t>(body.size());
    Bytes file{'R', 'I', 'F', 'F', static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
               static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(WebpContainer, ReadsAnAnnouncedExifChunkOnly) {
    // In the VP8X flags, 0x08 announces an EXIF chunk. When those flags are zero, an EXIF chunk
    // that is present is ignored.
    const Bytes vp8x_exif{0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes vp8x_plain(10, 0);
    // Odd in length: the chunk is padded. An empty first directory, then one byte.
    const Bytes odd_tiff{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(find_in_webp(riff({{"VP8X", vp8x_exif}, {"VP8 ", Bytes(11, 1)}, {"EXIF", odd_tiff}})), odd_tiff);
    EXPECT_EQ(find_in_webp(riff({{"VP8X", vp8x_plain}, {"EXIF", odd_tiff}})).value(), NOT_FOUND);
    EXPECT_EQ(find_in_webp(riff({{"VP8 ", Bytes(10, 1)}})).value(), NOT_FOUND);
    auto cut = riff({{"VP8X", vp8x_exif}, {"EXIF", TIFF}});
    // Cutting 4 bytes off the EXIF data leaves its declared length unmet, which counts as damage.
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(find_in_webp(cut).has_value());
}

TEST(Containers, EveryTruncationAndByteFlipIsHandled) {
    // Run under the sanitizers: any read out of bounds fails the test.
    const auto jpeg = put_in_jpeg(encoded(records::OutputFormat::Jpg), TIFF).value();
    const auto png = put_in_png(encoded(records::OutputFormat::Png), TIFF).value();
    const auto webp = riff({{"VP8X", Bytes{0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {"EXIF", TIFF}});
    for (const auto* file : {&jpeg, &png, &webp}) {
        // Every prefix length from 0 to the full size is run through all the readers and writers,
        // whatever format the file really is.
        for (std::size_t n = 0; n <= file->size(); ++n) {
            const std::span<const std::uint8_t> cut(file->data(), n);
            (void)find_in_jpeg(cut);
            (void)find_in_png(cut);
            (void)find_in_webp(cut);
            (void)put_in_jpeg(cut, TIFF);
            (void)put_in_png(cut, TIFF);
        }
        std::uint32_t seed = 12345;
        for (int round = 0; round < 300; ++round) {
            Bytes flipped = *file;
            for (int k = 0; k < 3; ++k) {
                // A linear congruential step. Each round flips three bytes, and the | 1 makes
                // every flip change at least one bit.
                seed = seed * 1664525u + 1013904223u;
                flipped[seed % flipped.size()] ^= static_cast<std::uint8_t>(seed >> 24 | 1);
            }
            (void)find_in_jpeg(flipped);
            (void)find_in_png(flipped);
            (void)find_in_webp(flipped);
            (void)put_in_jpeg(flipped, TIFF);
            (void)put_in_png(flipped, TIFF);
        }
    }
}

}  // namespace
}  // namespace quorvex::converter::exif
