// The header probe against the full decode: wherever the probe answers, its
// dimensions are those of decoding the whole file, and for AVIF, HEIF and
// TIFF all four facts are; it answers every such file of the corpus and the
// fixtures, reading only the head of AVIF, HEIF and TIFF files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/decode_test_support.hpp"
#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/probe.hpp"
#include "support/corpus.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using test::fixture;

using test::corpus_dir;

// Every file under the corpus (when present) and the decode fixtures.
std::vector<fs::path> sample_files() {
    std::vector<fs::path> files;
    for (const fs::path& dir : {corpus_dir(), fixture("")}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// AVIF, HEIF (a brand decode_image_bytes takes) or TIFF content.
bool is_container_format(std::span<const std::uint8_t> bytes) {
    const auto format = codecs::format_from_signature(bytes.first(std::min(bytes.size(), codecs::kSignatureLength)));
    if (format == codecs::ImageFormat::Avif || format == codecs::ImageFormat::Tiff) return true;
    return bytes.size() >= 12 && std::memcmp(bytes.data() + 4, "ftyphe", 6) == 0;
}

TEST(HeaderProbe, AnswersAsTheFullDecodeForEverySampleFile) {
    int containers = 0;
    for (const fs::path& path : sample_files()) {
        SCOPED_TRACE(path.string());
        const auto bytes = test::read_file_bytes(path);
        const auto probed = probe_image_header(path);
        if (is_container_format(bytes)) {
            EXPECT_TRUE(probed) << "the probe must answer this format";
            ++containers;
        }
        if (!probed) continue;
        const auto decoded = decode_image_bytes(bytes);
        ASSERT_OK(decoded);
        const ImageFacts full = facts_of(*decoded);
        EXPECT_EQ(probed->width, full.width);
        EXPECT_EQ(probed->height, full.height);
        // The older header rules keep their own depth and alpha (a WebP
        // always "has alpha", a PNG reports its stored depth); the container
        // formats report exactly what the decoder delivers.
        if (is_container_format(bytes)) {
            EXPECT_EQ(*probed, full);
        }
    }
    // The fixtures alone hold 16 of them.
    EXPECT_GE(containers, 16);
}

TEST(HeaderProbe, ReadsOnlyTheHeaderOfALargeFile) {
    const fs::path corpus = corpus_dir();
    if (!fs::exists(corpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
    const struct {
        const char* file;
        std::uint64_t most;
    } cases[] = {
        {"avif/dragonfly-420-8bit.avif", 16 * 1024},
        {"avif/path-444-10bit-exif.avif", 16 * 1024},
        {"avif/wizard-alpha.avif", 16 * 1024},
        // 2.4 MB and 0.4 MB, the second with an alpha image: the signature,
        // then a first head of 16 KiB that holds ftyp and meta, then the
        // header of each coded item's one NAL unit.
        {"heic/sunset.heic", 17 * 1024},
        {"heic/wizard-alpha.heic", 17 * 1024},
        // The directory sits behind 7 MB of pixel data.
        {"other/path-lzw.tif", 16 * 1024},
        {"other/emerald-logo-rgba-deflate.tif", 16 * 1024},
        // The first head, or one growth of it behind an EXIF block.
        {"photos/kleiber.jpg", 64 * 1024},
        {"exif/picosdeeuropa-exiv2-gps.jpg", 64 * 1024},
        {"photos/life.png", 16 * 1024},
        {"other/storm-24bit.bmp", 16 * 1024},
        {"webp/gnome-adwaita-l.webp", 16 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = decode_io::FileRanges::open(corpus / c.file);
        ASSERT_TRUE(file);
        EXPECT_TRUE(probe_file_ranges(*file));
        EXPECT_LE(file->bytes_read(), c.most) << "of " << file->length();
    }
}

TEST(HeaderProbe, FindsAJpegFrameBehindLargeSegments) {
    test::ScratchDir dir;
    const auto jpeg = test::read_file_bytes(fixture("jpeg-rgb.jpg"));
    // SOI, then 300 KB of APP15 segments, then the rest of the file.
    std::vector<std::uint8_t> padded(jpeg.begin(), jpeg.begin() + 2);
    for (int i = 0; i < 5; ++i) {
        padded.insert(padded.end(), {0xFF, 0xEF, 0xFF, 0xFF});
        padded.insert(padded.end(), 0xFFFF - 2, std::uint8_t{0x5A});
    }
    padded.insert(padded.end(), jpeg.begin() + 2, jpeg.end());
    test::write_file_bytes(dir / "padded.jpg", padded);
    EXPECT_EQ(probe_image_header(dir / "padded.jpg"), (ImageFacts{32, 16, false, 8}));
}

}  // namespace
}  // namespace quorvex::converter
