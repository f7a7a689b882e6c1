// Conversions that shrink a JPEG or PNG resize its rows as they are decoded.
// They must give the very pixels of the whole-picture path, and fail on a
// damaged file as that path does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/formats/encode/decode_back.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/corpus.hpp"
#include "support/file_bytes.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using records::OutputFormat;
using records::ResizeAlgorithm;
using records::ResizeMode;

const fs::path kCorpus = test::corpus_dir();

ConversionOptions png_options(ResizeMode resize, ResizeAlgorithm algorithm) {
    ConversionOptions o;
    o.format = OutputFormat::Png;
    o.resize = resize;
    o.resizeAlgorithm = algorithm;
    o.stripMetadata = true;
    return o;
}

class StreamedConversion : public test::ScratchDirTest {
protected:
    void SetUp() override {
        if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << kCorpus;
    }

    // Largest per-sample difference between the streamed and the whole
    // conversion of `input`, after checking both made the same size.
    int largest_difference(const fs::path& input, const ConversionOptions& options) {
        const auto streamed = decode_and_convert(input, dir_ / "streamed.png", options, RowStreaming::WhenShrinking);
        const auto whole = decode_and_convert(input, dir_ / "whole.png", options, RowStreaming::Never);
        EXPECT_OK(streamed);
        EXPECT_OK(whole);
        if (!streamed || !whole) return 256;
        EXPECT_EQ(streamed->width, whole->width);
        EXPECT_EQ(streamed->height, whole->height);
        const auto a = test::decode_png(test::read_file_bytes(dir_ / "streamed.png"));
        const auto b = test::decode_png(test::read_file_bytes(dir_ / "whole.png"));
        EXPECT_TRUE(a && b);
        if (!a || !b || a->rgba.size() != b->rgba.size()) return 256;
        EXPECT_EQ(a->channels, b->channels);
        int largest = 0;
        for (std::size_t i = 0; i < a->rgba.size(); ++i) largest = std::max(largest, std::abs(a->rgba[i] - b->rgba[i]));
        return largest;
    }
};

TEST_F(StreamedConversion, GivesTheWholePicturePathsPixels) {
    struct Case {
        const char* file;
        ResizeMode resize;
    };
    // Sources: a 4:2:2 JPEG decoded whole (fit 1920) and reduced by 1/2 in
    // the DCT (20 %), a progressive one, a grey JPEG, an RGB PNG, an RGBA and
    // a grey-and-alpha PNG, a 16-bit PNG. Mild vertical shrinks under strong
    // horizontal ones (exact, aspect unlocked) take the horizontal pass
    // first; the rest the vertical one. Cover crops after the resize.
    const std::vector<Case> cases{
        {"photos/kleiber.jpg", ResizeMode::fit_within(1920, 1920)},
        {"photos/kleiber.jpg", ResizeMode::percentage(20)},
        {"photos/colorfulcups.jpg", ResizeMode::exact(300, 1500)},
        {"edge/objects-gray.jpg", ResizeMode::percentage(37)},
        {"photos/bridge.png", ResizeMode::cover(700, 700)},
        {"photos/bridge.png", ResizeMode::exact(250, 2000)},
        {"alpha/gulp.png", ResizeMode::fit_within(500, 500)},
        {"alpha/stripes-gray-alpha.png", ResizeMode::exact(190, 1000)},
        {"edge/imagemagick-16bit.png", ResizeMode::percentage(45)},
    };
    for (const Case& c : cases) {
        for (const ResizeAlgorithm algorithm :
             {ResizeAlgorithm::Bilinear, ResizeAlgorithm::Bicubic, ResizeAlgorithm::Lanczos}) {
            SCOPED_TRACE(std::string(c.file) + " algorithm " + std::to_string(static_cast<int>(algorithm)));
            auto options = png_options(c.resize, algorithm);
            options.lockAspectRatio = c.resize.kind != ResizeMode::Kind::Exact;
            EXPECT_EQ(largest_difference(kCorpus / c.file, options), 0);
        }
    }
}

TEST_F(StreamedConversion, DamagedInputFailsAsTheWholePicturePathDoes) {
    const auto cut = [&](const char* file, double keep, const char* name) {
        auto bytes = test::read_file_bytes(kCorpus / file);
        bytes.resize(static_cast<std::size_t>(bytes.size() * keep));
        test::write_file_bytes(dir_ / name, bytes);
        return dir_ / name;
    };
    const auto flipped = [&](const char* file, const char* name) {
        auto bytes = test::read_file_bytes(kCorpus / file);
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] ^= 0x5a;
        test::write_file_bytes(dir_ / name, bytes);
        return dir_ / name;
    };
    const std::vector<fs::path> damaged{cut("photos/storm.jpg", 0.6, "cut.jpg"), cut("alpha/gulp.png", 0.6, "cut.png"),
                                        flipped("alpha/gulp.png", "flipped.png")};
    const auto options = png_options(ResizeMode::percentage(30), ResizeAlgorithm::Lanczos);
    for (const fs::path& input : damaged) {
        SCOPED_TRACE(input.filename().string());
        const auto streamed = decode_and_convert(input, dir_ / "streamed.png", options, RowStreaming::WhenShrinking);
        const auto whole = decode_and_convert(input, dir_ / "whole.png", options, RowStreaming::Never);
        ASSERT_FALSE(streamed);
        ASSERT_FALSE(whole);
        EXPECT_EQ(streamed.error().joined(), whole.error().joined());
        EXPECT_FALSE(fs::exists(dir_ / "streamed.png"));
    }
}

// Files another encoder wrote and that were then cut: libjpeg only warns and
// pads the missing rows with grey, which must not pass for a conversion.
TEST(JpegMissingRows, FailsOnBothPaths) {
    const fs::path fixtures = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/crafted";
    test::ScratchDir dir;
    for (const char* name : {"jpeg-cut-before-eoi.jpg", "jpeg-rows-missing.jpg"}) {
        for (const RowStreaming streaming : {RowStreaming::WhenShrinking, RowStreaming::Never}) {
            SCOPED_TRACE(std::string(name) + (streaming == RowStreaming::Never ? " whole" : " streamed"));
            const auto result = decode_and_convert(fixtures / name, dir / "out.png",
                                                   png_options(ResizeMode::percentage(50), ResizeAlgorithm::Lanczos),
                                                   streaming);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().outermost(), "Failed to decode image");
            EXPECT_NE(result.error().joined().find("premature end of data segment"), std::string::npos)
                << result.error().joined();
            EXPECT_FALSE(fs::exists(dir / "out.png"));
        }
    }
}

}  // namespace
}  // namespace quorvex::converter
