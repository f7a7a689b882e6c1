/*
 * Tests encode_image on all four output formats by reading what it writes back through the library
 * decoders in decode_back.hpp, then checking size, channel count, pixels and, for JPEG, the raw
 * marker segments. gradient builds the synthetic inputs. scaled and written_tables rebuild the
 * expected quantisation tables with the IJG quality scaling and read the written ones out of the
 * DQT segments. The tests also cover avif_quality_to_quantizer, image_uses_alpha, clamping of
 * every option byte, and the error contexts for empty, oversized and too-tall images.
 */
#include "converter/formats/encode/encode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <tuple>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/formats/encode/decode_back.hpp"
#include "converter/formats/encode/jpeg_segments.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

using records::OutputFormat;

// A smooth gradient with some structure, so lossy encoders have work to do.
DecodedImage gradient(PixelLayout layout, std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255) {
    // The loops below write every channel of every layout used here, so no sample depends on how
    // make_image8 fills memory.
    DecodedImage image = make_image8(layout, w, h);
    const unsigned c = channel_count(layout);
    auto& s = image.u8();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = s.data() + (std::size_t(y) * w + x) * c;
            // Red or grey rises from 0 to 255 across the width; max(1, w-1) avoids dividing by
            // zero when the width is 1. For example, with w=67, x=33 gives 33·255/66 = 127.
            const auto v = static_cast<std::uint8_t>((x * 255) / std::max(1u, w - 1));
            p[0] = v;
            if (c >= 3) {
                p[1] = static_cast<std::uint8_t>((y * 255) / std::max(1u, h - 1));
                // x^y adds a crossing pattern, masked to one byte.
                p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            }
            // The last channel is alpha, so for La8 this is channel 1 and for Rgba8 channel 3.
            if (has_alpha(layout)) p[c - 1] = alpha;
        }
    }
    return image;
}

constexpr std::array ALL_FORMATS{OutputFormat::Avif, OutputFormat::Webp, OutputFormat::Png, OutputFormat::Jpg};

// Fixed points the mapping must hit exactly; the quantizer falls as quality rises, reaching 0 at
// quality 100.
TEST(AvifQuantizer, MapsTheTellingRows) {
    const std::vector<std::pair<float, int>> rows{{1, 252},  {10, 230}, {25, 191}, {50, 159}, {75, 128},
                                                  {80, 121}, {85, 115}, {90, 77},  {95, 38},  {100, 0}};
    for (const auto& [quality, quantizer] : rows) {
        EXPECT_EQ(avif_quality_to_quantizer(quality), quantizer) << "quality " << quality;
    }
}

// Alpha counts only when a value is still below 255 once reduced to 8 bits: 65534/257 rounds to
// 255, while 65000 gives about 252.9, and floats above 1.0 count as 1.0.
TEST(ImageUsesAlpha, FollowsLayoutAndEightBitAlpha) {
    // Each builder makes a one-row image, with the width equal to the sample count divided by the
    // channel count.
    const auto f32 = [](std::vector<float> v) {
        return DecodedImage{PixelLayout::Rgba32F, static_cast<std::uint32_t>(v.size() / 4), 1,
                            Samples32F(v.begin(), v.end())};
    };
    const auto u16 = [](PixelLayout layout, std::vector<std::uint16_t> v) {
        return DecodedImage{layout, static_cast<std::uint32_t>(v.size() / channel_count(layout)), 1,
                            Samples16(v.begin(), v.end())};
    };
    const auto u8 = [](PixelLayout layout, std::vector<std::uint8_t> v) {
        return DecodedImage{layout, static_cast<std::uint32_t>(v.size() / channel_count(layout)), 1,
                            Samples8(v.begin(), v.end())};
    };
    struct Case {
        const char* name;
        DecodedImage image;
        bool expected;
    };
    const std::vector<Case> cases{
        {"Rgb8 never", u8(PixelLayout::Rgb8, {1, 2, 3}), false},
        {"L16 never", u16(PixelLayout::L16, {7}), false},
        {"Rgba8 opaque", u8(PixelLayout::Rgba8, {1, 2, 3, 255, 4, 5, 6, 255}), false},
        {"Rgba8 last pixel translucent", u8(PixelLayout::Rgba8, {1, 2, 3, 255, 4, 5, 6, 254}), true},
        {"La8 one translucent", u8(PixelLayout::La8, {9, 255, 9, 10}), true},
        {"Rgba16 65534 rounds to 255", u16(PixelLayout::Rgba16, {0, 0, 0, 65534}), false},
        {"Rgba16 65000 is translucent", u16(PixelLayout::Rgba16, {0, 0, 0, 65000}), true},
        {"La16 opaque", u16(PixelLayout::La16, {5, 65535}), false},
        {"Rgba32F all 1.0", f32({0.1f, 0.2f, 0.3f, 1.0f, 0, 0, 0, 1.0f}), false},
        {"Rgba32F above 1.0 clamps", f32({0, 0, 0, 3.0f}), false},
        {"Rgba32F one 0.5", f32({0, 0, 0, 1.0f, 0, 0, 0, 0.5f}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(image_uses_alpha(c.image), c.expected) << c.name;
}

TEST(EncodeImage, EveryFormatDecodesBackToItsSize) {
    // A 67 × 31 image is odd on both sides, so no side is a whole number of blocks.
    const auto image = gradient(PixelLayout::Rgb8, 67, 31);
    for (const auto format : ALL_FORMATS) {
        SCOPED_TRACE(records::extension_of(format));
        const auto bytes = encode_image(image, format, 80, 10, false);
        ASSERT_OK(bytes);
        const auto back = test::decode_output(format, *bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->width, 67u);
        EXPECT_EQ(back->height, 31u);
        EXPECT_EQ(back->channels, 3u);
    }
}

TEST(EncodeImage, AlphaReachesTheFileOnlyWhenSomePixelIsTranslucent) {
    struct Case {
        const char* name;
        DecodedImage image;
        unsigned channels;  // for AVIF, WebP and PNG; JPEG is always 3
    };
    auto one_translucent = gradient(PixelLayout::La8, 16, 16, 255);
    // Sets the alpha of pixel 40 (row 2, column 8) in the two-channel image to 100.
    one_translucent.u8()[2 * 40 + 1] = 100;
    const std::vector<Case> cases{
        {"opaque RGBA", gradient(PixelLayout::Rgba8, 16, 16, 255), 3},
        {"translucent RGBA", gradient(PixelLayout::Rgba8, 16, 16, 128), 4},
        {"grey with one translucent pixel", std::move(one_translucent), 4},
    };
    for (const auto& c : cases) {
        for (const auto format : ALL_FORMATS) {
            SCOPED_TRACE(std::string(c.name) + " as " + records::extension_of(format));
            const auto bytes = encode_image(c.image, format, 90, 10, false);
            ASSERT_OK(bytes);
            const auto back = test::decode_output(format, *bytes);
            ASSERT_TRUE(back.has_value());
            // JPEG is expected to have 3 channels whatever the input.
            EXPECT_EQ(back->channels, format == OutputFormat::Jpg ? 3u : c.channels);
        }
    }
}

TEST(EncodeImage, GreyWithAlphaIsWrittenAsColourPng) {
    // The greys are 0, 85, 170 and 255 with alpha 200; each grey must come back in R, G and B,
    // with alpha kept.
    auto image = gradient(PixelLayout::La8, 4, 1, 200);
    const auto bytes = encode_image(image, OutputFormat::Png, 80, 4, false);
    ASSERT_TRUE(bytes.has_value());
    const auto back = test::decode_png(*bytes);
    ASSERT_TRUE(back.has_value());
    for (unsigned x = 0; x < 4; ++x) {
        const std::uint8_t grey = image.u8()[x * 2];
        EXPECT_EQ(back->rgba[x * 4 + 0], grey);
        EXPECT_EQ(back->rgba[x * 4 + 1], grey);
        EXPECT_EQ(back->rgba[x * 4 + 2], grey);
        EXPECT_EQ(back->rgba[x * 4 + 3], 200);
    }
}

// Byte-identical output shows quality below 1 acts as 1 and above 100 acts as 100, and speed below
// 1 acts as 1 and above 10 acts as 10.
TEST(EncodeImage, AvifClampsQualityAndSpeed) {
    const auto image = gradient(PixelLayout::Rgb8, 48, 32);
    const auto encode = [&](int quality, int speed) {
        auto bytes = encode_image(image, OutputFormat::Avif, static_cast<std::uint8_t>(quality),
                                  static_cast<std::uint8_t>(speed), false);
        EXPECT_TRUE(bytes.has_value());
        return bytes.value_or(Bytes{});
    };
    EXPECT_EQ(encode(0, 10), encode(1, 10));
    EXPECT_EQ(encode(200, 10), encode(100, 10));
    EXPECT_EQ(encode(255, 10), encode(100, 10));
    EXPECT_EQ(encode(50, 0), encode(50, 1));
    EXPECT_EQ(encode(50, 50), encode(50, 10));
    // Quality does reach the encoder.
    EXPECT_LT(encode(1, 10).size(), encode(100, 10).size());
}

TEST(EncodeImage, WebpQualityRules) {
    const auto image = gradient(PixelLayout::Rgb8, 64, 48);
    const auto encode = [&](int quality, bool lossless) {
        auto bytes = encode_image(image, OutputFormat::Webp, static_cast<std::uint8_t>(quality), 4, lossless);
        EXPECT_TRUE(bytes.has_value());
        return bytes.value_or(Bytes{});
    };
    // Lossless ignores quality, lossy quality above 100 acts as 100, and quality 0 still yields a
    // readable file that differs from 100.
    EXPECT_EQ(encode(10, true), encode(100, true));
    EXPECT_EQ(encode(150, false), encode(100, false));
    EXPECT_NE(encode(0, false), encode(100, false));
    const auto lowest = encode(0, false);
    EXPECT_TRUE(test::decode_webp(lowest).has_value());
    // Lossless keeps every pixel.
    const auto back = test::decode_webp(encode(10, true));
    ASSERT_TRUE(back.has_value());
    for (std::size_t i = 0; i < image.pixel_count(); ++i) {
        // Only the red channel is compared: index i×3 in the RGB source against i×4 in the RGBA
        // result.
        ASSERT_EQ(back->rgba[i * 4], image.u8()[i * 3]) << i;
    }
}

TEST(EncodeImage, PngIgnoresEveryOption) {
    const auto image = gradient(PixelLayout::Rgb8, 40, 40);
    const auto reference = encode_image(image, OutputFormat::Png, 80, 4, false);
    ASSERT_TRUE(reference.has_value());
    for (const auto& [quality, speed, lossless] :
         std::vector<std::tuple<int, int, bool>>{{0, 0, false}, {1, 10, true}, {100, 255, false}, {255, 1, true}}) {
        EXPECT_EQ(encode_image(image, OutputFormat::Png, quality, speed, lossless), *reference);
    }
    // Lossless round trip.
    const auto back = test::decode_png(*reference);
    ASSERT_TRUE(back.has_value());
    // The blue channel is compared, at offset 2 in both layouts.
    for (std::size_t i = 0; i < image.pixel_count(); ++i) ASSERT_EQ(back->rgba[i * 4 + 2], image.u8()[i * 3 + 2]);
}

// The Annex K tables in natural (row-major) order.
constexpr std::array<int, 64> LUMA{16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                   14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                   18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> CHROMA{17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// ZIGZAG[i] is the natural-order index of the i-th stored coefficient; for example, i=2 is index
// 8, row 1 column 0.
constexpr std::array<int, 64> ZIGZAG{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Applies the IJG quality scaling. For q=10, s=500, so the 16 at LUMA[0] becomes (8000+50)/100 =
// 80. For q=50, s=100 and the table is unchanged. For q=100, s=0 and every entry clamps up to 1. q
// must be at least 1, since q=0 would divide by zero.
std::array<int, 64> scaled(const std::array<int, 64>& table, int q) {
    const int s = q < 50 ? 5000 / q : 200 - 2 * q;
    std::array<int, 64> out{};
    for (int i = 0; i < 64; ++i) out[i] = std::clamp((table[i] * s + 50) / 100, 1, 255);
    return out;
}

// Table id -> 64 entries in natural order, from every DQT segment.
std::map<int, std::array<int, 64>> written_tables(const Bytes& jpeg) {
    std::map<int, std::array<int, 64>> tables;
    for (const auto& segment : test::jpeg_segments(jpeg)) {
        if (segment.marker != 0xDB) continue;
        std::size_t pos = 0;
        // Each table takes 65 bytes: one byte with the precision in the high nibble and the id in
        // the low nibble, then 64 entries in zigzag order. The loop reads several tables per
        // segment and stops when fewer than 65 bytes remain.
        while (pos + 65 <= segment.payload.size()) {
            const int precision = segment.payload[pos] >> 4;
            EXPECT_EQ(precision, 0) << "baseline tables are 8-bit";
            std::array<int, 64> table{};
            for (int i = 0; i < 64; ++i) table[ZIGZAG[i]] = segment.payload[pos + 1 + i];
            tables[segment.payload[pos] & 0x0F] = table;
            pos += 65;
        }
    }
    return tables;
}

TEST(EncodeImage, JpegQuantisationTablesFollowQuality) {
    const auto image = gradient(PixelLayout::Rgb8, 16, 16);
    for (const int quality : {1, 50, 100}) {
        SCOPED_TRACE(quality);
        const auto bytes = encode_image(image, OutputFormat::Jpg, static_cast<std::uint8_t>(quality), 4, false);
        ASSERT_TRUE(bytes.has_value());
        const auto tables = written_tables(*bytes);
        // Exactly two tables are expected: id 0 for luma and id 1 for chroma.
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(tables.at(0), scaled(LUMA, quality));
        EXPECT_EQ(tables.at(1), scaled(CHROMA, quality));
    }
    // Quality 50 must write Annex K unchanged, and quality 100 must write all ones.
    const auto q50 = written_tables(*encode_image(image, OutputFormat::Jpg, 50, 4, false));
    EXPECT_EQ(q50.at(0), LUMA);
    const auto q100 = written_tables(*encode_image(image, OutputFormat::Jpg, 100, 4, false));
    EXPECT_TRUE(std::all_of(q100.at(0).begin(), q100.at(0).end(), [](int v) { return v == 1; }));
    // Quality 0 must encode as 1, and 255 as 100.
    EXPECT_EQ(encode_image(image, OutputFormat::Jpg, 0, 4, false), encode_image(image, OutputFormat::Jpg, 1, 4, false).value());
    EXPECT_EQ(encode_image(image, OutputFormat::Jpg, 255, 4, false).value(),
              encode_image(image, OutputFormat::Jpg, 100, 4, false).value());
}

TEST(EncodeImage, JpegFileLayout) {
    // Every alpha is 0, so this checks that alpha is dropped and the frame still has three
    // components.
    const auto bytes = encode_image(gradient(PixelLayout::Rgba8, 20, 10, 0), OutputFormat::Jpg, 80, 4, false);
    ASSERT_TRUE(bytes.has_value());
    const auto segments = test::jpeg_segments(*bytes);
    std::vector<std::uint8_t> markers;
    for (const auto& s : segments) markers.push_back(s.marker);
    // SOI, JFIF, two tables, baseline frame, four Huffman tables, scan.
    EXPECT_EQ(markers, (std::vector<std::uint8_t>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
    const auto& app0 = segments[1].payload;
    ASSERT_EQ(app0.size(), 14u);
    // The APP0 payload starts with the 5-byte identifier including its terminating zero.
    EXPECT_EQ(std::string(app0.begin(), app0.begin() + 5), std::string("JFIF\0", 5));
    EXPECT_EQ(app0[5], 1);   // version 1.2
    EXPECT_EQ(app0[6], 2);
    EXPECT_EQ(app0[7], 0);   // density unit
    EXPECT_EQ(app0[9], 1);   // x density 1
    EXPECT_EQ(app0[11], 1);  // y density 1
    EXPECT_EQ(app0[12], 0);  // no thumbnail
    EXPECT_EQ(app0[13], 0);
    const auto& sof = segments[4].payload;
    // The SOF payload is the precision, height (2 bytes), width (2 bytes) and component count,
    // then 3 bytes per component: 6 + 9 = 15. Height 10 comes before width 20.
    ASSERT_EQ(sof.size(), 15u);
    EXPECT_EQ(sof[0], 8);
    EXPECT_EQ((sof[1] << 8) | sof[2], 10);
    EXPECT_EQ((sof[3] << 8) | sof[4], 20);
    ASSERT_EQ(sof[5], 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(sof[6 + c * 3], c + 1);            // component id
        EXPECT_EQ(sof[7 + c * 3], 0x11);             // 1x1 sampling
        EXPECT_EQ(sof[8 + c * 3], c == 0 ? 0 : 1);  // quantisation table
    }
    // The colours under fully transparent pixels survive (no compositing).
    const auto back = test::decode_jpeg(*bytes);
    ASSERT_TRUE(back.has_value());
    // The red channel at row 5, column 19 is 255 in the source while its alpha is 0, so a value
    // above 200 shows the colour was kept and not replaced.
    EXPECT_GT(back->rgba[(5 * 20 + 19) * 4], 200);
}

TEST(EncodeImage, OversizedAndEmptyImagesFailWithoutCrashing) {
    // A width of 20000 is beyond WebP's limit of 16383 per side, while PNG and AVIF must still
    // accept it.
    const auto wide = gradient(PixelLayout::Rgb8, 20000, 100);
    const auto webp = encode_image(wide, OutputFormat::Webp, 80, 4, false);
    ASSERT_FALSE(webp.has_value());
    EXPECT_NE(webp.error().joined().find("libwebp error"), std::string::npos) << webp.error().joined();
    EXPECT_TRUE(encode_image(wide, OutputFormat::Png, 80, 4, false).has_value());
    EXPECT_TRUE(encode_image(wide, OutputFormat::Avif, 80, 10, false).has_value());

    const std::vector<std::pair<OutputFormat, std::string>> contexts{{OutputFormat::Avif, "AVIF encoding failed"},
                                                                     {OutputFormat::Webp, "WebP encoding failed"},
                                                                     {OutputFormat::Png, "PNG encoding failed"},
                                                                     {OutputFormat::Jpg, "JPEG encoding failed"}};
    for (const auto& [format, context] : contexts) {
        for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {0, 5}, {5, 0}}) {
            // Each zero-sized image, with no samples, must fail with the format's own outermost
            // error context.
            DecodedImage empty{PixelLayout::Rgba8, w, h, Samples8{}};
            const auto result = encode_image(empty, format, 80, 4, false);
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().outermost(), context);
        }
    }
}

TEST(EncodeImage, JpegRefusesSidesAbove65535) {
    // 65536 does not fit the two-byte height field of the SOF segment checked above.
    DecodedImage tall{PixelLayout::L8, 1, 65536, Samples8(65536, 0)};
    const auto result = encode_image(tall, OutputFormat::Jpg, 80, 4, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().outermost(), "JPEG encoding failed");
}

TEST(EncodeImage, AnyOptionValueEncodesEveryLayout) {
    // Every layout through every encoder at the extremes of the option bytes.
    std::vector<DecodedImage> images;
    images.push_back(DecodedImage{PixelLayout::L16, 3, 2, Samples16{0, 1000, 65535, 30000, 2, 7}});
    // The float samples include values outside 0 to 1, namely 2.0 and -1.
    images.push_back(DecodedImage{PixelLayout::Rgba32F, 1, 2, Samples32F{0.2f, 0.4f, 2.0f, 0.5f, -1, 0, 1, 1}});
    images.push_back(gradient(PixelLayout::La8, 5, 3, 10));
    for (const auto& image : images) {
        for (const auto format : ALL_FORMATS) {
            // Each value is used as both quality and speed, and lossless is on for the odd values
            // 1, 101 and 255.
            for (const int value : {0, 1, 100, 101, 255}) {
                const auto v = static_cast<std::uint8_t>(value);
                const auto bytes = encode_image(image, format, v, v, value & 1);
                ASSERT_TRUE(bytes.has_value()) << records::extension_of(format) << " " << value;
                const auto back = test::decode_output(format, *bytes);
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(back->width, image.width);
                EXPECT_EQ(back->height, image.height);
            }
        }
    }
}

}  // namespace
}  // namespace quorvex::converter
