// Every format decodes to the layout it stores, with its dimensions and, for
// the lossless ones, the exact pixels of the base picture.

#include <gtest/gtest.h>

#include <cstring>

#include "converter/formats/decode/probe.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/decode_test_support.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

using test::BASE_ALPHA;
using test::BASE_GREY;
using test::BASE_RGB;
using test::fixture;
using test::sample8;

// Chooses how the decoded pixels are checked. BaseRgb compares against BASE_RGB. BaseGrey compares
// against BASE_GREY. BaseGreyThreshold compares against BASE_GREY cut to 255 above 127 and to 0
// otherwise. Other skips the pixel loop, so only layout, size and sample count are checked.
enum class Content { BaseRgb, BaseGrey, BaseGreyThreshold, Other };

// One fixture and the layout, dimensions and content its decode must yield.
struct LayoutCase {
    const char* file;
    PixelLayout layout;
    std::uint32_t width, height;
    Content content;
    bool alpha_from_base;  // alpha equals BASE_ALPHA by row
};

// Lets gtest print a failing parameter as its fixture name instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.file; }

// Holds no state of its own; each INSTANTIATE_TEST_SUITE_P below feeds it a list of LayoutCase
// values.
class DecodedLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DecodedLayout, MatchesWhatTheFileStores) {
    const LayoutCase& c = GetParam();
    // PNM is not an accepted extension; it only decodes when the content says so.
    const auto path = fixture(c.file);
    // substr(1) drops the extension's leading dot. Files with an accepted extension go through
    // read_input_image. Others, such as the .ppm and .pgm fixtures, are decoded straight from
    // their bytes.
    const auto decoded = is_supported_input_extension(path.extension().string().substr(1))
                             ? [&]() -> Result<DecodedImage> {
                                   auto input = read_input_image(path);
                                   // Passes the read error through unchanged; on success the image
                                   // is moved out of the returned record.
                                   if (!input) return std::unexpected(input.error());
                                   return std::move(input->image);
                               }()
                             : decode_image_bytes(test::read_file_bytes(path));
    ASSERT_OK(decoded);
    const DecodedImage& image = *decoded;
    EXPECT_EQ(image.layout, c.layout);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // Whatever sample type the variant holds, its vector must be exactly sample_count() long.
    EXPECT_EQ(std::visit([](const auto& v) { return v.size(); }, image.samples), image.sample_count());

    const unsigned channels = channel_count(image.layout);
    // Only layouts with three or more channels count as colour, so L8 and La8 are read at channel
    // 0 only.
    const bool colour = channels >= 3;
    // Taller fixtures repeat the base rows.
    for (std::uint32_t y = 0; y < image.height && c.content != Content::Other; ++y) {
        const std::uint32_t r = y % 3;
        // Only five columns are checked, the width of every fixture that has base content.
        for (std::uint32_t x = 0; x < 5; ++x) {
            if (c.content == Content::BaseRgb) {
                // On a non-colour layout, all three base channels are compared with channel 0.
                for (unsigned ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(sample8(image, x, y, colour ? ch : 0), BASE_RGB[r][x][ch]) << x << "," << y;
            } else {
                const int expected = c.content == Content::BaseGrey ? BASE_GREY[r][x]
                                                                    : (BASE_GREY[r][x] > 127 ? 255 : 0);
                EXPECT_EQ(sample8(image, x, y, 0), expected) << x << "," << y;
            }
            // Alpha is the last channel: channel 1 for La8 and La16, and channel 3 for the RGBA
            // layouts.
            if (c.alpha_from_base) {
                EXPECT_EQ(sample8(image, x, y, channels - 1), BASE_ALPHA[r]) << x << "," << y;
            }
        }
    }
}

// Covers each PNG colour type and depth. Palettes widen to Rgb8, or to Rgba8 when a tRNS chunk is
// present, and 1-bit grey widens to L8 with thresholded values.
INSTANTIATE_TEST_SUITE_P(
    Png, DecodedLayout,
    ::testing::Values(LayoutCase{"png-rgb8.png", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"png-rgba8.png", PixelLayout::Rgba8, 5, 3, Content::BaseRgb, true},
                      LayoutCase{"png-grey8.png", PixelLayout::L8, 5, 3, Content::BaseGrey, false},
                      LayoutCase{"png-grey-alpha8.png", PixelLayout::La8, 5, 3, Content::BaseGrey, true},
                      LayoutCase{"png-grey1.png", PixelLayout::L8, 5, 3, Content::BaseGreyThreshold, false},
                      LayoutCase{"png-palette.png", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"png-palette-trns.png", PixelLayout::Rgba8, 5, 3, Content::BaseRgb, true},
                      LayoutCase{"png-grey16.png", PixelLayout::L16, 5, 3, Content::BaseGrey, false},
                      LayoutCase{"png-grey-alpha16.png", PixelLayout::La16, 5, 3, Content::BaseGrey, true},
                      LayoutCase{"png-rgb16.png", PixelLayout::Rgb16, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"png-rgba16.png", PixelLayout::Rgba16, 5, 3, Content::BaseRgb, true},
                      LayoutCase{"png-interlaced.png", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false}));

// JPEG is lossy, so every case is Content::Other. The CMYK file is expected to come out as Rgb8.
INSTANTIATE_TEST_SUITE_P(
    Jpeg, DecodedLayout,
    ::testing::Values(LayoutCase{"jpeg-rgb.jpg", PixelLayout::Rgb8, 32, 16, Content::Other, false},
                      LayoutCase{"jpeg-grey.jpg", PixelLayout::L8, 5, 3, Content::Other, false},
                      LayoutCase{"jpeg-cmyk.jpg", PixelLayout::Rgb8, 32, 16, Content::Other, false},
                      LayoutCase{"jpeg-progressive.jpg", PixelLayout::Rgb8, 32, 16, Content::Other, false}));

// Every GIF is expected as Rgba8, and only the lossless WebP fixtures are compared pixel for
// pixel. The animated files are checked against the base picture, which is their first frame.
INSTANTIATE_TEST_SUITE_P(
    GifWebP, DecodedLayout,
    ::testing::Values(LayoutCase{"gif-animated.gif", PixelLayout::Rgba8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"gif-transparent.gif", PixelLayout::Rgba8, 5, 3, Content::Other, false},
                      LayoutCase{"gif-offset.gif", PixelLayout::Rgba8, 8, 6, Content::Other, false},
                      LayoutCase{"gif-interlaced.gif", PixelLayout::Rgba8, 5, 12, Content::BaseRgb, false},
                      LayoutCase{"webp-lossy.webp", PixelLayout::Rgb8, 32, 16, Content::Other, false},
                      LayoutCase{"webp-lossless-alpha.webp", PixelLayout::Rgba8, 5, 3, Content::BaseRgb, true},
                      LayoutCase{"webp-lossy-alpha.webp", PixelLayout::Rgba8, 32, 16, Content::Other, false},
                      LayoutCase{"webp-animated.webp", PixelLayout::Rgba8, 5, 3, Content::BaseRgb, false}));

// The float layouts are also read through sample8 and compared with the 8-bit base values. The G4
// bilevel file is expected as thresholded L8.
INSTANTIATE_TEST_SUITE_P(
    Tiff, DecodedLayout,
    ::testing::Values(LayoutCase{"tiff-rgb8.tif", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"tiff-rgba8-lzw.tif", PixelLayout::Rgba8, 5, 3, Content::BaseRgb, true},
                      LayoutCase{"tiff-grey16.tif", PixelLayout::L16, 5, 3, Content::BaseGrey, false},
                      LayoutCase{"tiff-rgb16-tiled.tif", PixelLayout::Rgb16, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"tiff-rgb16-msb.tif", PixelLayout::Rgb16, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"tiff-rgb32f.tif", PixelLayout::Rgb32F, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"tiff-rgba32f.tif", PixelLayout::Rgba32F, 5, 3, Content::BaseRgb, true},
                      LayoutCase{"tiff-palette.tif", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"tiff-planar.tif", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"tiff-bilevel-g4.tif", PixelLayout::L8, 5, 3, Content::BaseGreyThreshold, false}));

// Palette, RLE and 1-bit BMPs are all expected as Rgb8. The mono case is compared at channel 0
// against the thresholded grey. Each ICO reports the size of the entry it decodes.
INSTANTIATE_TEST_SUITE_P(
    BmpIco, DecodedLayout,
    ::testing::Values(LayoutCase{"bmp-rgb24.bmp", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"bmp-rgba32.bmp", PixelLayout::Rgba8, 5, 3, Content::BaseRgb, true},
                      LayoutCase{"bmp-palette4.bmp", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"bmp-rle8.bmp", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"bmp-mono1.bmp", PixelLayout::Rgb8, 5, 3, Content::BaseGreyThreshold, false},
                      LayoutCase{"bmp-rgb565.bmp", PixelLayout::Rgb8, 5, 3, Content::Other, false},
                      LayoutCase{"ico-mixed.ico", PixelLayout::Rgba8, 256, 256, Content::Other, false},
                      LayoutCase{"ico-bmp.ico", PixelLayout::Rgba8, 32, 32, Content::Other, false}));

// The 10-bit AVIF is expected widened to Rgb16. The PNM files take the byte-decoding branch above
// because their extensions are not accepted.
INSTANTIATE_TEST_SUITE_P(
    AvifPnm, DecodedLayout,
    ::testing::Values(LayoutCase{"avif-rgb8.avif", PixelLayout::Rgb8, 32, 16, Content::Other, false},
                      LayoutCase{"avif-rgba8.avif", PixelLayout::Rgba8, 32, 16, Content::Other, false},
                      LayoutCase{"avif-rgb10.avif", PixelLayout::Rgb16, 32, 16, Content::Other, false},
                      LayoutCase{"pnm-rgb8.ppm", PixelLayout::Rgb8, 5, 3, Content::BaseRgb, false},
                      LayoutCase{"pnm-grey8.pgm", PixelLayout::L8, 5, 3, Content::BaseGrey, false},
                      LayoutCase{"pnm-rgb16.ppm", PixelLayout::Rgb16, 5, 3, Content::BaseRgb, false}));

// The 8x6 screen holds a smaller frame whose pixel (0,0) lands at (2,1) and whose pixel (4,2)
// lands at (6,3), so the frame's offset is (2,1).
TEST(DecodedLayoutDetails, GifFrameSitsAtItsOffsetOnATransparentScreen) {
    const auto input = read_input_image(fixture("gif-offset.gif"));
    ASSERT_OK(input);
    const DecodedImage& image = input->image;
    // (0,0) lies above and to the left of the frame, and (7,5) lies below and to the right of its
    // last pixel.
    EXPECT_EQ(sample8(image, 0, 0, 3), 0);           // outside the frame
    EXPECT_EQ(sample8(image, 7, 5, 3), 0);
    EXPECT_EQ(sample8(image, 2, 1, 0), 255);         // frame pixel (0,0): red
    EXPECT_EQ(sample8(image, 2, 1, 3), 255);
    EXPECT_EQ(sample8(image, 6, 3, 1), 200);         // frame pixel (4,2)
}

TEST(DecodedLayoutDetails, GifTransparentIndexLeavesPixelsClear) {
    const auto input = read_input_image(fixture("gif-transparent.gif"));
    ASSERT_OK(input);
    // Rows 0 and 1 are opaque, row 2 (alpha 64) fell below the threshold.
    EXPECT_EQ(sample8(input->image, 0, 0, 3), 255);
    EXPECT_EQ(sample8(input->image, 0, 1, 3), 255);
    // Only column 0 of each row is checked.
    EXPECT_EQ(sample8(input->image, 0, 2, 3), 0);
}

TEST(DecodedLayoutDetails, AnimatedWebPYieldsItsFirstFrame) {
    // The second frame is the negative; the first is the base picture.
    const auto input = read_input_image(fixture("webp-animated.webp"));
    ASSERT_OK(input);
    // A negative of the first frame would give 0 in the red channel here, so 255 shows the first
    // frame was taken.
    EXPECT_EQ(sample8(input->image, 0, 0, 0), 255);
    EXPECT_EQ(sample8(input->image, 0, 0, 3), 255);
}

// The chosen entry is recognised by the decoded width: 256 for the mixed icon and 32 for the
// bitmap-only one.
TEST(DecodedLayoutDetails, IcoPicksTheLargestEntry) {
    // ico-mixed holds 16, 256 (PNG) and 32; ico-bmp holds 16 and 32 (bitmaps).
    const auto mixed = read_input_image(fixture("ico-mixed.ico"));
    ASSERT_OK(mixed);
    EXPECT_EQ(mixed->image.width, 256u);
    const auto bitmaps = read_input_image(fixture("ico-bmp.ico"));
    ASSERT_OK(bitmaps);
    EXPECT_EQ(bitmaps->image.width, 32u);
    // The picture is opaque red at the top left, translucent at the bottom.
    EXPECT_GT(sample8(bitmaps->image, 0, 0, 0), 200);
    EXPECT_EQ(sample8(bitmaps->image, 0, 0, 3), 255);
    EXPECT_LT(sample8(bitmaps->image, 0, 31, 3), 255);
}

TEST(DecodedLayoutDetails, CmykJpegComesOutInRgb) {
    // The red-to-blue gradient starts red at the top.
    const auto input = read_input_image(fixture("jpeg-cmyk.jpg"));
    ASSERT_OK(input);
    // Lossy JPEG does not give back exact values, so only a strong red and a weak blue are
    // required.
    EXPECT_GT(sample8(input->image, 0, 0, 0), 200);
    EXPECT_LT(sample8(input->image, 0, 0, 2), 60);
}

TEST(DecodedLayoutDetails, TopDownBmpKeepsRowOrder) {
    // Flip a bottom-up 24-bit BMP into a top-down one by hand.
    auto bytes = test::read_file_bytes(fixture("bmp-rgb24.bmp"));
    // Reads the little-endian 32-bit pixel-data offset that the BMP file header stores at bytes 10
    // to 13.
    const std::uint32_t offset = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (bytes[13] << 24);
    // For example, 5 pixels times 3 bytes is 15, and BMP rows are padded to a multiple of 4, which
    // gives 16.
    const std::size_t stride = 16;  // 5 pixels * 3 bytes, padded to 4
    // Copies the headers unchanged, then appends the stored rows in reverse order. A bottom-up
    // file stores the top picture row last, so appending stored rows 2, 1, 0 puts the top row
    // first.
    std::vector<std::uint8_t> flipped(bytes.begin(), bytes.begin() + offset);
    for (int row = 2; row >= 0; --row)
        flipped.insert(flipped.end(), bytes.begin() + offset + row * stride, bytes.begin() + offset + (row + 1) * stride);
    // A negative height in the info header, at file byte 22, marks the rows as stored top-down.
    const std::int32_t height = -3;
    std::memcpy(flipped.data() + 22, &height, 4);
    const auto image = decode_image_bytes(flipped);
    ASSERT_OK(image);
    // The pixels must match BASE_RGB row for row, so the decoder honours the negative height
    // instead of flipping again.
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned c = 0; c < 3; ++c) EXPECT_EQ(sample8(*image, x, y, c), BASE_RGB[y][x][c]);
}

TEST(DecodedLayoutDetails, FarbfeldIsRgba16) {
    // "farbfeld" is followed by a 32-bit big-endian width of 2 and height of 1.
    std::vector<std::uint8_t> bytes = {'f', 'a', 'r', 'b', 'f', 'e', 'l', 'd', 0, 0, 0, 2, 0, 0, 0, 1};
    // Two pixels of four big-endian 16-bit samples each (R, G, B, A): 0x1234, 0xffff, 0x0000,
    // 0x8000, then 0x0102, 0x0304, 0x0506, 0x0708.
    for (std::uint8_t v : {0x12, 0x34, 0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}) bytes.push_back(v);
    const auto image = decode_image_bytes(bytes);
    ASSERT_OK(image);
    EXPECT_EQ(image->layout, PixelLayout::Rgba16);
    // Index 3 is the first pixel's alpha (0x8000) and index 7 is the second pixel's alpha
    // (0x0708). Both show the samples are read big-endian.
    EXPECT_EQ(image->u16()[0], 0x1234);
    EXPECT_EQ(image->u16()[3], 0x8000);
    EXPECT_EQ(image->u16()[7], 0x0708);
}

TEST(DecodedLayoutDetails, UnsupportedSignatureFormatsFailClearly) {
    // Each signature is recognised but refused. The label is the word the error text must contain.
    const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
        {{0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0}, "OpenEXR"},
        {{'#', '?', 'R', 'A', 'D', 'I', 'A', 'N', 'C', 'E', '\n'}, "Radiance HDR"},
        {{'P', '3', ' ', '1', ' ', '1', ' ', '2', '5', '5', ' ', '0', ' ', '0', ' ', '0'}, "P3"},
    };
    for (const auto& [bytes, word] : cases) {
        const auto image = decode_image_bytes(bytes);
        // The error must keep the fixed outer message and also name both the format and "not
        // supported" somewhere in its joined chain.
        ASSERT_FALSE(image) << word;
        EXPECT_EQ(image.error().outermost(), "Failed to decode image");
        EXPECT_NE(image.error().joined().find(word), std::string::npos) << image.error().joined();
        EXPECT_NE(image.error().joined().find("not supported"), std::string::npos) << image.error().joined();
    }
}

// The clean aperture cuts the picture, as for HEIC; the header probe gives
// the same size, also where the aperture overhangs the picture by half a
// pixel (cut at the picture's edge, not rounded up to the aperture's size).
TEST(DecodedLayoutDetails, AvifIsCutToItsCleanAperture) {
    const struct {
        const char* file;
        std::uint32_t width, height;
        // Zero skips the gradient check below.
        std::uint32_t first_row;  // of the 48-row red-to-blue gradient, for the crop
    } cases[] = {{"avif-clap.avif", 31, 21, 3}, {"avif-clap-overhang.avif", 21, 20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto input = read_input_image(fixture(c.file));
        // On failure, prints the whole error chain.
        ASSERT_TRUE(input) << input.error().joined();
        EXPECT_EQ(input->image.width, c.width);
        EXPECT_EQ(input->image.height, c.height);
        // The header probe must report the same cropped size as the full decode.
        const auto probed = probe_image_header(fixture(c.file));
        ASSERT_TRUE(probed);
        EXPECT_EQ(probed->width, c.width);
        EXPECT_EQ(probed->height, c.height);
        // Runs only for the case that gives a crop offset; the overhang case has first_row 0.
        if (c.first_row > 0) {
            // Red falls from 255 to 0 down the 48 stored rows.
            EXPECT_NEAR(test::sample8(input->image, 0, 0, 0), 255.0 * (47 - c.first_row) / 47, 8);
            EXPECT_NEAR(test::sample8(input->image, 0, c.height - 1, 0),
                        255.0 * (47 - (c.first_row + c.height - 1)) / 47, 8);
        }
    }
}

}  // namespace
}  // namespace quorvex::converter
