// Our RGB to 10-bit YCbCr conversion for AVIF against libavif's own
// (avifImageRGBToYUV on the 8-bit pixels every encoder input is brought to):
// every plane within one code value, on each source layout and on real
// photos, and the same picture quality once encoded.

#include "converter/formats/encode/avif_planes.hpp"

#include <avif/avif.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/decode_back.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/pixel_convert.hpp"
#include "support/corpus.hpp"

namespace quorvex::converter {
namespace {

// Hands the image back to libavif's own destroy call when the owning pointer goes out of scope.
struct AvifImageDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};
using AvifImagePtr = std::unique_ptr<avifImage, AvifImageDeleter>;

// Both conversions are written into images made by this one function (10-bit 4:4:4, BT.601 matrix,
// full range), so any difference between them comes from the conversion itself and not from the
// target's settings.
AvifImagePtr blank_yuv444_10(const DecodedImage& image) {
    AvifImagePtr avif(avifImageCreate(static_cast<int>(image.width), static_cast<int>(image.height), 10,
                                      AVIF_PIXEL_FORMAT_YUV444));
    // The matrix and range set here are the ones libavif's avifImageRGBToYUV reads, so they fix
    // what our planes are compared against.
    avif->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
    avif->yuvRange = AVIF_RANGE_FULL;
    return avif;
}

// Our planes with the memory they borrow, which outlives the image.
struct OurPlanes {
    // Holds the buffers that the image's plane pointers refer to, and is kept beside the image for
    // as long as the image lives.
    encoders::AvifPlaneMemory memory;
    // Declared after memory, so it is destroyed first and its plane pointers never outlive the
    // buffers they point into.
    AvifImagePtr avif;
};

// If writing fails, the expectation records the failure and the returned planes keep
// default-constructed memory.
OurPlanes ours(const DecodedImage& image, bool alpha) {
    OurPlanes planes{{}, blank_yuv444_10(image)};
    // The returned memory is moved into the struct, so the plane pointers the image was given stay
    // backed after this function returns.
    auto memory = encoders::write_avif_planes(image, alpha, planes.avif.get());
    EXPECT_TRUE(memory.has_value());
    if (memory) planes.memory = std::move(*memory);
    return planes;
}

// Follows the path the comparison stands on: the image is first brought to 8-bit RGB or RGBA, then
// libavif converts that into the same kind of blank image.
AvifImagePtr libavifs(const DecodedImage& image, bool alpha) {
    auto avif = blank_yuv444_10(image);
    // Kept as a local so the 8-bit pixels stay alive until avifImageRGBToYUV has read them.
    const DecodedImage eight = alpha ? to_rgba8(image) : to_rgb8(image);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, avif.get());
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    // The pixels field of libavif's RGB struct is non-const, hence the cast; this conversion reads
    // the buffer rather than writing it.
    rgb.pixels = const_cast<std::uint8_t*>(eight.u8().data());
    // Rows are tightly packed, so the stride is the width times 3 or 4 bytes; for example, width
    // 67 in RGB gives 201.
    rgb.rowBytes = image.width * (alpha ? 4 : 3);
    EXPECT_EQ(avifImageRGBToYUV(avif.get(), &rgb), AVIF_RESULT_OK);
    return avif;
}

// The largest difference between two images' planes, or -1 when a plane is
// present in one and not the other.
int largest_difference(const avifImage& a, const avifImage& b) {
    // Planes 0 to 2 are Y, Cb and Cr and plane 3 is alpha; every sample is read as 16 bits because
    // both images are 10-bit.
    int worst = 0;
    for (int plane = 0; plane < 4; ++plane) {
        const std::uint8_t* pa = plane == 3 ? a.alphaPlane : a.yuvPlanes[plane];
        const std::uint8_t* pb = plane == 3 ? b.alphaPlane : b.yuvPlanes[plane];
        // A plane present on one side only ends the comparison at once with -1.
        if ((pa == nullptr) != (pb == nullptr)) return -1;
        // Both sides without the plane, as for alpha when it is off, counts as a match.
        if (pa == nullptr) continue;
        // The two images may have different row strides, so each image's rows are located by its
        // own stride.
        const std::uint32_t sa = plane == 3 ? a.alphaRowBytes : a.yuvRowBytes[plane];
        const std::uint32_t sb = plane == 3 ? b.alphaRowBytes : b.yuvRowBytes[plane];
        // Width and height come from a; with 4:4:4 the chroma planes are full size, so the same
        // bounds hold for every plane.
        for (std::uint32_t y = 0; y < a.height; ++y) {
            const auto* ra = reinterpret_cast<const std::uint16_t*>(pa + std::size_t{sa} * y);
            const auto* rb = reinterpret_cast<const std::uint16_t*>(pb + std::size_t{sb} * y);
            // The subtraction happens after promotion to int, so it cannot wrap; for example, 512
            // against 513 gives 1.
            for (std::uint32_t x = 0; x < a.width; ++x) worst = std::max(worst, std::abs(ra[x] - rb[x]));
        }
    }
    return worst;
}

// Every 8-bit value in every channel, with a width that leaves a partial
// vector at the end of each row.
template <class Sample>
DecodedImage ramp(PixelLayout layout, Sample (*from8)(unsigned)) {
    // A width of 67 is odd, so it leaves a remainder for any vector width of two or more samples.
    constexpr std::uint32_t w = 67, h = 13;
    const unsigned c = channel_count(layout);
    std::vector<Sample> samples(std::size_t{w} * h * c);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const unsigned channel = static_cast<unsigned>(i % c);
        // Each sample's value is (i*37 + channel*101) mod 256; for example, with three channels,
        // i=1 is channel 1 and gets 138.
        samples[i] = from8(static_cast<unsigned>((i * 37 + channel * 101) % 256));
    }
    DecodedImage image{layout, w, h, {}};
    // The sample size picks the storage: 1 byte gives Samples8, 2 bytes give Samples16, and
    // anything else is taken as float.
    if constexpr (sizeof(Sample) == 1) {
        image.samples = Samples8(samples.begin(), samples.end());
    } else if constexpr (sizeof(Sample) == 2) {
        image.samples = Samples16(samples.begin(), samples.end());
    } else {
        image.samples = Samples32F(samples.begin(), samples.end());
    }
    return image;
}

std::uint8_t as8(unsigned v) { return static_cast<std::uint8_t>(v); }
// Off the exact 8-bit points, so the bringing down to 8 bits is exercised.
std::uint16_t as16(unsigned v) { return static_cast<std::uint16_t>(v * 257 + (v % 7) * 31); }
// Nudges each value slightly above or below v/255, so float input also falls off the exact 8-bit
// points; for example, v=3 gives 3/255 + 0.0013.
float asf(unsigned v) { return static_cast<float>(v) / 255.0f + (v % 3 == 0 ? 0.0013f : -0.0009f); }

TEST(AvifPlanes, MatchLibavifOnEveryLayout) {
    struct Case {
        const char* name;
        DecodedImage image;
        bool alpha;
    };
    // The grey layouts check the expansion to colour, and "Rgba8 alpha unused" passes false for an
    // RGBA image, so both sides must leave out the alpha plane.
    const std::vector<Case> cases{
        {"L8", ramp(PixelLayout::L8, as8), false},          {"La8", ramp(PixelLayout::La8, as8), true},
        {"Rgb8", ramp(PixelLayout::Rgb8, as8), false},      {"Rgba8", ramp(PixelLayout::Rgba8, as8), true},
        {"Rgba8 alpha unused", ramp(PixelLayout::Rgba8, as8), false},
        {"L16", ramp(PixelLayout::L16, as16), false},       {"La16", ramp(PixelLayout::La16, as16), true},
        {"Rgb16", ramp(PixelLayout::Rgb16, as16), false},   {"Rgba16", ramp(PixelLayout::Rgba16, as16), true},
        {"Rgb32F", ramp(PixelLayout::Rgb32F, asf), false},  {"Rgba32F", ramp(PixelLayout::Rgba32F, asf), true},
    };
    for (const auto& c : cases) {
        // The temporary returned by ours lives until the end of the full expression, so its plane
        // memory outlives the comparison.
        const int difference = largest_difference(*ours(c.image, c.alpha).avif, *libavifs(c.image, c.alpha));
        // A -1 fails here, so a missing plane is reported apart from a difference that is too
        // large.
        EXPECT_GE(difference, 0) << c.name << ": the alpha plane is present in one only";
        EXPECT_LE(difference, 1) << c.name;
    }
}

std::filesystem::path corpus() { return test::corpus_dir(); }

// A photo, a picture with real transparency, a 16-bit PNG and grey ones, as
// their decoders hand them over.
TEST(AvifPlanes, MatchLibavifOnCorpusPictures) {
    // The test is skipped when the corpus manifest is absent from the corpus directory.
    if (!std::filesystem::exists(corpus() / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << corpus();
    for (const char* file : {"photos/storm.jpg", "alpha/wizard.png", "edge/imagemagick-16bit.png",
                             "alpha/stripes-gray-alpha.png", "edge/objects-gray.jpg"}) {
        auto input = read_input_image(corpus() / file);
        ASSERT_TRUE(input.has_value()) << file;
        // Both sides are given the same alpha choice, taken from whether any pixel is translucent.
        const bool alpha = image_uses_alpha(input->image);
        const int difference = largest_difference(*ours(input->image, alpha).avif, *libavifs(input->image, alpha));
        EXPECT_GE(difference, 0) << file;
        EXPECT_LE(difference, 1) << file;
    }
}

// Compares the colour channels only, skipping every fourth byte (alpha). The reference is brought
// to RGBA8 so its indices line up with the decoded buffer. For example, a mean squared error of 1
// gives 10·log10(65025), about 48.1 dB.
double psnr(const DecodedImage& reference, const test::Decoded& decoded) {
    const DecodedImage rgba = to_rgba8(reference);
    double squares = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < decoded.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(rgba.u8()[i]) - decoded.rgba[i];
        squares += d * d;
        ++count;
    }
    return 10 * std::log10(255.0 * 255.0 / (squares / double(count)));
}

// The same encoder settings over libavif's conversion, for the comparison.
std::vector<std::uint8_t> encode_through_libavif(const DecodedImage& image, int quantizer, int speed) {
    // The photo is converted without alpha.
    auto avif = libavifs(image, false);
    avifEncoder* encoder = avifEncoderCreate();
    encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
    encoder->speed = speed;
    // Setting the minimum and maximum quantizer to the same value takes rate control out of the
    // comparison.
    encoder->minQuantizer = encoder->maxQuantizer = quantizer;
    encoder->maxThreads = 4;
    avifRWData output = AVIF_DATA_EMPTY;
    EXPECT_EQ(avifEncoderWrite(encoder, avif.get(), &output), AVIF_RESULT_OK);
    // The bytes are copied out before libavif frees its output buffer.
    std::vector<std::uint8_t> bytes(output.data, output.data + output.size);
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    return bytes;
}

TEST(AvifPlanes, EncodedPhotoIsAsGoodAsThroughLibavif) {
    if (!std::filesystem::exists(corpus() / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << corpus();
    auto input = read_input_image(corpus() / "photos/storm.jpg");
    ASSERT_TRUE(input.has_value());
    // Quality 80 is libavif's quantizer 30 of 63.
    auto bytes = encode_image(input->image, records::OutputFormat::Avif, 80, 10, false);
    ASSERT_TRUE(bytes.has_value());
    const auto reference = encode_through_libavif(input->image, 30, 10);
    const auto ours_back = test::decode_avif(*bytes);
    const auto theirs_back = test::decode_avif(reference);
    ASSERT_TRUE(ours_back && theirs_back);
    // Our encode must come within 0.02 dB of libavif's PSNR and within 1% of its file size.
    EXPECT_NEAR(psnr(input->image, *ours_back), psnr(input->image, *theirs_back), 0.02);
    EXPECT_NEAR(double(bytes->size()), double(reference.size()), 0.01 * double(reference.size()));
}

}  // namespace
}  // namespace quorvex::converter
