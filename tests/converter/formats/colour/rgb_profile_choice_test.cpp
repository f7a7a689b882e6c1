// Which RGB profiles are converted, and how: one that keeps every 8-bit level
// within one of itself is left alone, whatever it is called (a raised black
// that black-point compensation takes back down included); any other comes
// out within one 8-bit level of lcms2's exact transform, black-point
// compensation included, at 8 and at 16 bits.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "converter/formats/colour/srgb_conversion.hpp"
#include "support/rgb_profiles.hpp"

namespace quorvex::converter::colour {
namespace {

const cmsCIExyYTRIPLE kSrgbPrimaries{{0.640, 0.330, 1.0}, {0.300, 0.600, 1.0}, {0.150, 0.060, 1.0}};

// sRGB's curve, its black raised to `black` in linear light.
cmsToneCurve* srgb_curve_raised(double black) {
    // Parametric type 5 follows Y = (aX+b)^g + e above d and Y = cX + f below it; e and f both
    // equal black, so both segments lift by the same amount and an input of 0 gives `black`, e.g.
    // 0.002 for the second case below.
    const cmsFloat64Number params[7] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045, black, black};
    return cmsBuildParametricToneCurve(nullptr, 5, params);
}

// The curve passed in is freed here after the profile is built, so each call needs its own freshly
// built curve; one pointer serves all three channels.
cmsHPROFILE open_profile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

// `converted` says whether prepare is expected to return a conversion for this profile, rather
// than leave the pixels alone.
struct ProfileCase {
    const char* name;
    cmsHPROFILE profile;  // closed by the test
    bool converted;
};

// Every call builds new profiles, because each case's profile is saved and closed inside the test
// loop.
std::vector<ProfileCase> profile_cases() {
    return {
        {"lcms2's sRGB", cmsCreate_sRGBProfile(), false},
        {"sRGB, black raised by 0.002", open_profile(kSrgbPrimaries, srgb_curve_raised(0.002)), false},
        {"sRGB primaries, gamma 2.2", open_profile(kSrgbPrimaries, cmsBuildGamma(nullptr, 2.2)), true},
        {"Display P3", test::open_rgb_profile(test::kDisplayP3), true},
        {"Display P3, black raised by 0.01", open_profile(test::kDisplayP3.primaries, srgb_curve_raised(0.01)), true},
        {"sRGB, black raised by 0.05", open_profile(kSrgbPrimaries, srgb_curve_raised(0.05)), true},
    };
}

// Every level of grey and of each primary, then random colours, in 16-bit
// units of whole 8-bit levels.
std::vector<std::uint16_t> sample_colours() {
    std::vector<std::uint16_t> samples;
    // Multiplying by 257 spreads a level over the whole 16-bit range: 255 becomes 65535 and 128
    // becomes 32896.
    const auto push = [&](unsigned r, unsigned g, unsigned b) {
        samples.insert(samples.end(), {static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
                                       static_cast<std::uint16_t>(b * 257)});
    };
    // 256 levels times four ramps gives 1024 colours; the 20000 random colours below bring the
    // total to 21024 pixels, or 63072 samples.
    for (unsigned v = 0; v < 256; ++v) push(v, v, v), push(v, 0, 0), push(0, v, 0), push(0, 0, v);
    // A fixed seed draws the same random colours on every run, so a failure can be reproduced.
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) push(random() & 0xFF, random() & 0xFF, random() & 0xFF);
    return samples;
}

TEST(RgbProfileChoice, LeavesSrgbAloneAndConvertsTheRestAsLcmsDoes) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const std::vector<std::uint16_t> samples = sample_colours();
    const std::size_t count = samples.size() / 3;
    for (const ProfileCase& c : profile_cases()) {
        SCOPED_TRACE(c.name);
        SourceColour colour;
        // From here on the case's profile is reached only through these bytes, which are what
        // prepare reads.
        colour.icc = test::saved_and_closed(c.profile);
        const auto rgb8 = SrgbConversion::prepare(colour, PixelLayout::Rgb8);
        const auto rgb16 = SrgbConversion::prepare(colour, PixelLayout::Rgb16);
        ASSERT_EQ(rgb8.has_value(), c.converted);
        ASSERT_EQ(rgb16.has_value(), c.converted);
        // A case that is left alone has no conversion to compare, so it only checks that prepare
        // returned nothing at 8 and at 16 bits.
        if (!c.converted) continue;

        // The reference opens the very bytes the converter saw, not the original handle, so both
        // sides read the same saved profile.
        cmsHPROFILE source = cmsOpenProfileFromMem(colour.icc.data(), static_cast<cmsUInt32Number>(colour.icc.size()));
        // No cache and no optimisation make this the exact transform the tolerance is measured
        // against, and black-point compensation matches what the conversion is expected to apply.
        cmsHTRANSFORM exact = cmsCreateTransform(source, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(exact, nullptr);
        std::vector<std::uint16_t> expected(samples.size());
        cmsDoTransform(exact, samples.data(), expected.data(), static_cast<cmsUInt32Number>(count));
        cmsDeleteTransform(exact);
        cmsCloseProfile(source);

        std::vector<std::uint8_t> narrow(samples.size());
        // Shifting right by 8 recovers the 8-bit level, because every sample is a level times 257:
        // 200 × 257 = 51400, and 51400 >> 8 = 200.
        std::transform(samples.begin(), samples.end(), narrow.begin(), [](std::uint16_t v) { return v >> 8; });
        rgb8->convert(narrow.data(), narrow.data(), count);
        std::vector<std::uint16_t> wide = samples;
        // The 16-bit buffer is handed over as bytes and converted in place; `count` is in pixels,
        // not samples.
        rgb16->convert(reinterpret_cast<const std::uint8_t*>(wide.data()), reinterpret_cast<std::uint8_t*>(wide.data()),
                       count);
        int worst8 = 0;
        int worst16 = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Adding 128 before dividing by 257 rounds to the nearest 8-bit level: (51400 + 128) /
            // 257 = 200.
            worst8 = std::max(worst8, std::abs(int{narrow[i]} - (expected[i] + 128) / 257));
            worst16 = std::max(worst16, std::abs(int{wide[i]} - int{expected[i]}));
        }
        EXPECT_LE(worst8, 1) << "8-bit levels";
        EXPECT_LE(worst16, 257) << "16-bit steps, 257 an 8-bit level";
    }
    // The one sRGB profile is shared by every case's reference transform, so it is closed only
    // after the loop.
    cmsCloseProfile(srgb);
}

}  // namespace
}  // namespace quorvex::converter::colour
