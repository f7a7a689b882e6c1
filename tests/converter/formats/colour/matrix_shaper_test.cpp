// The table transforms of matrix-and-curves profiles stay within one 8-bit
// level of lcms2's exact transform, and 16-bit pixels within two 16-bit
// steps (saturated colours that sRGB clips included), in place or not, whole
// or in pieces of any length, leaving alpha as it was.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "converter/formats/colour/matrix_shaper.hpp"

namespace quorvex::converter::colour {
namespace {

// Describes a made-up RGB profile by its white point, its primaries in xyY, and one tone curve
// shared by all three channels.
struct ProfileCase {
    const char* name;
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    double gamma;  // 0: sRGB's curve
};

// The primaries get wider from case to case. The last case reaches colours that sRGB cannot hold,
// so clipping is exercised.
const ProfileCase kProfiles[] = {
    {"Display P3", {0.3127, 0.3290, 1.0}, {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}}, 0.0},
    {"Adobe RGB", {0.3127, 0.3290, 1.0}, {{0.640, 0.330, 1.0}, {0.210, 0.710, 1.0}, {0.150, 0.060, 1.0}}, 2.2},
    {"BT.2020 gamma 1.8", {0.3127, 0.3290, 1.0}, {{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}},
     1.8},
};

cmsHPROFILE make_profile(const ProfileCase& c) {
    // The five parameters of lcms2's parametric curve type 4 give sRGB's curve: exponent 2.4, the
    // power segment's scale and offset, the linear slope 1/12.92 and the breakpoint 0.04045.
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = c.gamma == 0.0 ? cmsBuildParametricToneCurve(nullptr, 4, srgb) : cmsBuildGamma(nullptr, c.gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&c.white, &c.primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

// Every level of each primary and of grey, then random colours, with
// random alpha where there is a fourth channel.
std::vector<std::uint8_t> sample_pixels(unsigned channels, std::size_t random_count) {
    std::vector<std::uint8_t> pixels;
    // A fixed seed, so the same pixels are tested on every run.
    std::mt19937 random(7);
    const auto push = [&](unsigned r, unsigned g, unsigned b) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                     static_cast<std::uint8_t>(b)});
        // Alpha is drawn inside push, between the colour draws, and only when there is a fourth
        // channel.
        if (channels == 4) pixels.push_back(static_cast<std::uint8_t>(random()));
    };
    // 256 levels times four pixels give 1024 fixed pixels ahead of the random ones.
    for (unsigned v = 0; v < 256; ++v) push(v, v, v), push(v, 0, 0), push(0, v, 0), push(0, 0, v);
    for (std::size_t i = 0; i < random_count; ++i) push(random() & 0xFF, random() & 0xFF, random() & 0xFF);
    return pixels;
}

// lcms2's transform on 16 bits, unoptimised: the reference the tables follow.
cmsHTRANSFORM exact_transform(cmsHPROFILE source, cmsHPROFILE srgb) {
    // cmsFLAGS_NOOPTIMIZE makes lcms2 evaluate the full pipeline instead of building its own
    // tables. The intent and black-point compensation are the settings the shaper's tables are
    // compared against.
    return cmsCreateTransform(source, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                              cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
}

TEST(MatrixShaper, GivesLcmsLevelsWithinOne) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    for (const ProfileCase& profile_case : kProfiles) {
        cmsHPROFILE source = make_profile(profile_case);
        const auto shaper = MatrixShaper8::build(source, srgb);
        ASSERT_TRUE(shaper) << profile_case.name;
        cmsHTRANSFORM exact = exact_transform(source, srgb);
        ASSERT_NE(exact, nullptr);
        for (const unsigned channels : {3u, 4u}) {
            SCOPED_TRACE(std::string(profile_case.name) + ", " + std::to_string(channels) + " channels");
            const std::vector<std::uint8_t> in = sample_pixels(channels, 100000);
            const std::size_t count = in.size() / channels;

            std::vector<std::uint8_t> whole(in.size());
            shaper->convert(in.data(), whole.data(), count, channels);
            std::vector<std::uint8_t> in_place = in;
            shaper->convert(in_place.data(), in_place.data(), count, channels);
            // Converting in place must give the same bytes as converting into a separate buffer.
            EXPECT_EQ(in_place, whole);
            // In pieces of every length up to eight, as rows of any width come.
            std::vector<std::uint8_t> pieces(in.size());
            // Piece lengths cycle 1, 2, ..., 8, then back to 1, since length % 8 + 1 turns 8 into
            // 1. So pieces start at 0, 1, 3, 6, and so on, and the last piece is cut to what
            // remains.
            for (std::size_t at = 0, length = 1; at < count; at += length, length = length % 8 + 1) {
                const std::size_t n = std::min(length, count - at);
                shaper->convert(in.data() + at * channels, pieces.data() + at * channels, n, channels);
            }
            EXPECT_EQ(pieces, whole);

            int worst = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* pixel = in.data() + i * channels;
                // Widening by 257 turns 8-bit level 255 into 65535, so the exact transform sees
                // the same colour.
                const std::uint16_t wide[3] = {static_cast<std::uint16_t>(pixel[0] * 257),
                                               static_cast<std::uint16_t>(pixel[1] * 257),
                                               static_cast<std::uint16_t>(pixel[2] * 257)};
                std::uint16_t expected[3];
                cmsDoTransform(exact, wide, expected, 1);
                for (unsigned c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int{whole[i * channels + c]} - (expected[c] + 128) / 257));
                if (channels == 4) {
                    // Alpha must be copied through unchanged.
                    ASSERT_EQ(whole[i * 4 + 3], pixel[3]) << "alpha of pixel " << i;
                }
            }
            // The largest gap over every pixel and channel is at most one 8-bit level.
            EXPECT_LE(worst, 1);
        }
        cmsDeleteTransform(exact);
        cmsCloseProfile(source);
    }
    cmsCloseProfile(srgb);
}

TEST(MatrixShaper16, FollowsLcmsExactTransformOnSixteenBits) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    for (const ProfileCase& profile_case : kProfiles) {
        cmsHPROFILE source = make_profile(profile_case);
        const auto shaper = MatrixShaper16::build(source, srgb);
        ASSERT_TRUE(shaper) << profile_case.name;
        cmsHTRANSFORM exact = exact_transform(source, srgb);
        ASSERT_NE(exact, nullptr);
        for (const unsigned channels : {3u, 4u}) {
            SCOPED_TRACE(std::string(profile_case.name) + ", " + std::to_string(channels) + " channels");
            // Every 8-bit level of grey and each primary, then random
            // colours, a third of their channels at an end of the range.
            std::vector<std::uint16_t> in;
            std::mt19937 random(13);
            const auto push = [&](unsigned r, unsigned g, unsigned b) {
                in.insert(in.end(), {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(g),
                                     static_cast<std::uint16_t>(b)});
                if (channels == 4) in.push_back(static_cast<std::uint16_t>(random()));
            };
            // Steps of 257 hit the 16-bit value of each 8-bit level: 0, 257, and so on up to
            // 65535, 256 values in all.
            for (unsigned v = 0; v < 65536; v += 257) push(v, v, v), push(v, 0, 0), push(0, v, 0), push(0, 0, v);
            // One draw in three gives 0 or 65535, so colours at the ends of the range, which sRGB
            // clips, come up often. The other draws are uniform over 0..65535.
            const auto sample = [&] { return random() % 3 == 0 ? (random() % 2) * 65535u : random() % 65536u; };
            for (int i = 0; i < 50000; ++i) push(sample(), sample(), sample());
            const std::size_t count = in.size() / channels;

            std::vector<std::uint16_t> out(in.size());
            // convert takes byte pointers, so the 16-bit buffers are passed through
            // reinterpret_cast. The count is in pixels.
            shaper->convert(reinterpret_cast<const std::uint8_t*>(in.data()), reinterpret_cast<std::uint8_t*>(out.data()),
                            count, channels);
            std::vector<std::uint16_t> in_place = in;
            shaper->convert(reinterpret_cast<const std::uint8_t*>(in_place.data()),
                            reinterpret_cast<std::uint8_t*>(in_place.data()), count, channels);
            EXPECT_EQ(in_place, out);

            int worst = 0;
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t expected[3];
                // The exact transform reads the first three samples of each pixel straight from
                // the 16-bit input.
                cmsDoTransform(exact, in.data() + i * channels, expected, 1);
                for (unsigned c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int{out[i * channels + c]} - int{expected[c]}));
                if (channels == 4) {
                    ASSERT_EQ(out[i * 4 + 3], in[i * 4 + 3]) << "alpha of pixel " << i;
                }
            }
            // At most two 16-bit steps apart, against one 8-bit level being 257 steps.
            EXPECT_LE(worst, 2) << "in 16-bit units, of 257 a level";
        }
        // The transform and profiles are released for each case. sRGB is released once, after the
        // loop.
        cmsDeleteTransform(exact);
        cmsCloseProfile(source);
    }
    cmsCloseProfile(srgb);
}

}  // namespace
}  // namespace quorvex::converter::colour
