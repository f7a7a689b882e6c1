// probe_image_header answers from the header alone for PNG, JPEG, GIF, WebP,
// BMP, ICO, AVIF, HEIF and TIFF, and never for the others; facts_of follows
// the layout.

#include <gtest/gtest.h>

#include "converter/formats/decode/probe.hpp"
#include "converter/formats/decode/decode_test_support.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

using test::fixture;

struct ProbeCase {
    const char* file;
    std::optional<ImageFacts> facts;
};

TEST(ProbeImageHeader, AnswersFromTheHeader) {
    const ProbeCase cases[] = {
        {"png-rgba16.png", ImageFacts{5, 3, true, 16}},
        {"png-grey-alpha8.png", ImageFacts{5, 3, true, 8}},
        {"png-grey1.png", ImageFacts{5, 3, false, 1}},
        // Colour type 3 with tRNS still reports no alpha.
        {"png-palette-trns.png", ImageFacts{5, 3, false, 8}},
        {"jpeg-grey.jpg", ImageFacts{5, 3, false, 8}},
        {"jpeg-cmyk.jpg", ImageFacts{32, 16, false, 8}},
        {"gif-animated.gif", ImageFacts{5, 3, true, 8}},
        {"gif-offset.gif", ImageFacts{8, 6, true, 8}},
        {"webp-lossy.webp", ImageFacts{32, 16, true, 8}},  // fully opaque, still "alpha"
        {"webp-animated.webp", ImageFacts{5, 3, true, 8}},
        {"bmp-rgba32.bmp", ImageFacts{5, 3, false, 8}},
        {"bmp-rle8.bmp", ImageFacts{5, 3, false, 8}},
        {"ico-mixed.ico", ImageFacts{256, 256, true, 8}},
        {"ico-bmp.ico", ImageFacts{32, 32, true, 8}},
        // As the decoders deliver them: AVIF keeps 8 or widens to 16 bits,
        // libheif gives 8-bit samples whatever the file stores.
        {"avif-rgba8.avif", ImageFacts{32, 16, true, 8}},
        {"avif-rgb10.avif", ImageFacts{32, 16, false, 16}},
        {"heic-rgb.heic", ImageFacts{32, 16, false, 8}},
        {"heic-rgb10.heic", ImageFacts{32, 16, false, 8}},
        {"heic-rgba.heic", ImageFacts{32, 16, true, 8}},
        {"tiff-rgb8.tif", ImageFacts{5, 3, false, 8}},
        {"tiff-rgba32f.tif", ImageFacts{5, 3, true, 32}},
        {"tiff-grey16.tif", ImageFacts{5, 3, false, 16}},
        {"tiff-palette.tif", ImageFacts{5, 3, false, 8}},
        // HEIC declarations the decode does not follow as written: a clean
        // aperture whose bottom edge the decode cuts at the picture's (the
        // probe rounds as it does), and an ispe naming another size than the
        // coded picture, which the decode delivers (the probe stays silent).
        {"../crafted/heic-clap-overhang.heic", ImageFacts{101, 101, false, 8}},
        {"../crafted/heic-ispe-smaller-than-coded.heic", std::nullopt},
        {"pnm-rgb8.ppm", std::nullopt},
        {"make-fixtures.sh", std::nullopt},
        {"does-not-exist.png", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto facts = probe_image_header(fixture(c.file));
        EXPECT_EQ(facts, c.facts) << c.file;
    }
}

// The facts `info` and get_image_info answer are the decode's, whether the
// probe answers or the full decode does.
TEST(ProbeImageHeader, HeicDeclarationsAnsweredAsTheDecodeDelivers) {
    for (const char* name : {"heic-clap-overhang.heic", "heic-ispe-smaller-than-coded.heic"}) {
        SCOPED_TRACE(name);
        const auto decoded = decode_image_bytes(test::read_file_bytes(test::crafted(name)));
        ASSERT_OK(decoded);
        const ImageFacts full = facts_of(*decoded);
        const auto facts = image_facts_of_file(test::crafted(name));
        ASSERT_OK(facts);
        EXPECT_EQ(*facts, full);
        if (const auto probed = probe_image_header(test::crafted(name))) {
            EXPECT_EQ(*probed, full);
        }
    }
}

TEST(ProbeImageHeader, NameDoesNotMatterAndNoPixelsAreNeeded) {
    test::ScratchDir dir;
    // A JPEG named .png reports the JPEG's facts.
    std::filesystem::copy_file(fixture("jpeg-rgb.jpg"), dir / "photo.png");
    EXPECT_EQ(probe_image_header(dir / "photo.png"), (ImageFacts{32, 16, false, 8}));

    // Header only: a PNG cut right after IHDR still answers, a shorter one does not.
    auto png = test::read_file_bytes(fixture("png-rgba16.png"));
    png.resize(33);
    test::write_file_bytes(dir / "cut.png", png);
    EXPECT_EQ(probe_image_header(dir / "cut.png"), (ImageFacts{5, 3, true, 16}));
    png[32] ^= 1;  // IHDR checksum
    test::write_file_bytes(dir / "cut.png", png);
    EXPECT_EQ(probe_image_header(dir / "cut.png"), std::nullopt);
    png.resize(25);
    test::write_file_bytes(dir / "cut.png", png);
    EXPECT_EQ(probe_image_header(dir / "cut.png"), std::nullopt);
}

TEST(FactsOf, FollowsTheLayout) {
    const std::tuple<PixelLayout, std::uint8_t, bool> cases[] = {
        {PixelLayout::L8, 8, false},       {PixelLayout::La8, 8, true},     {PixelLayout::Rgb8, 8, false},
        {PixelLayout::Rgba8, 8, true},     {PixelLayout::L16, 16, false},   {PixelLayout::La16, 16, true},
        {PixelLayout::Rgb16, 16, false},   {PixelLayout::Rgba16, 16, true}, {PixelLayout::Rgb32F, 32, false},
        {PixelLayout::Rgba32F, 32, true},
    };
    for (const auto& [layout, depth, alpha] : cases) {
        DecodedImage image{layout, 7, 9, Samples8{}};
        EXPECT_EQ(facts_of(image), (ImageFacts{7, 9, alpha, depth})) << static_cast<int>(layout);
    }
}

TEST(DecodeImageBytes, NeedsARecognisableSignature) {
    const std::string text = "just some text, not an image";
    const auto result = decode_image_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "Failed to decode image");
    // TIFF has no probe answer but decodes in full, float included.
    const auto tiff = decode_image_bytes(test::read_file_bytes(fixture("tiff-rgba32f.tif")));
    ASSERT_OK(tiff);
    EXPECT_EQ(facts_of(*tiff), (ImageFacts{5, 3, true, 32}));
}

}  // namespace
}  // namespace quorvex::converter
