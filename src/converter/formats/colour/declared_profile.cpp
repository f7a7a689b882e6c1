#include "converter/formats/colour/declared_profile.hpp"

#include <cmath>
#include <optional>

#include "converter/formats/colour/profile_context.hpp"

namespace quorvex::converter::colour {
namespace {

struct Primaries {
    cmsCIExyY white, red, green, blue;
};

constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyY kIlluminantC{0.310, 0.316, 1.0};
constexpr cmsCIExyY kDciWhite{0.314, 0.351, 1.0};
constexpr Primaries kBt709{kD65, {0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};

// H.273 colour primaries; nothing for code points we do not know (XYZ among them).
std::optional<Primaries> cicp_primaries(std::uint16_t code) {
    switch (code) {
        case 1:
        case 2: return kBt709;  // unspecified is read as sRGB's, as browsers do
        case 4: return Primaries{kIlluminantC, {0.67, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.14, 0.08, 1.0}};
        case 5: return Primaries{kD65, {0.64, 0.33, 1.0}, {0.29, 0.60, 1.0}, {0.15, 0.06, 1.0}};
        case 6:
        case 7: return Primaries{kD65, {0.630, 0.340, 1.0}, {0.310, 0.595, 1.0}, {0.155, 0.070, 1.0}};
        case 8: return Primaries{kIlluminantC, {0.681, 0.319, 1.0}, {0.243, 0.692, 1.0}, {0.145, 0.049, 1.0}};
        case 9: return Primaries{kD65, {0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
        case 11: return Primaries{kDciWhite, {0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
        case 12: return Primaries{kD65, {0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
        case 22: return Primaries{kD65, {0.630, 0.340, 1.0}, {0.295, 0.605, 1.0}, {0.155, 0.077, 1.0}};
        default: return std::nullopt;
    }
}

// Decoding exponent of an H.273 transfer; 0 for sRGB's curve, which the
// BT.709 family shares on screens. Nothing for curves left alone (PQ and
// HLG need tone mapping; log and cinema curves are not photos).
std::optional<double> cicp_exponent(std::uint16_t code) {
    switch (code) {
        case 1:
        case 2:
        case 6:
        case 7:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return 0.0;
        case 4: return 2.2;
        case 5: return 2.8;
        case 8: return 1.0;
        default: return std::nullopt;
    }
}

cmsToneCurve* srgb_curve(cmsContext context) {
    const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(context, 4, params);
}

// sRGB's curve for an exponent of 0, else a pure power.
cmsToneCurve* curve_for(cmsContext context, double exponent) {
    return exponent == 0.0 ? srgb_curve(context) : cmsBuildGamma(context, exponent);
}

// An RGB profile of the primaries with one curve for all three channels.
Profile rgb_profile(cmsContext context, const Primaries& p, double exponent) {
    cmsToneCurve* curve = curve_for(context, exponent);
    if (curve == nullptr) return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE primaries{p.red, p.green, p.blue};
    Profile profile(cmsCreateRGBProfileTHR(context, &p.white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return profile;
}

// A grey profile of the curve. Its white is sRGB's grey target's (D50), so
// only the curve moves a level: grey stays grey whatever the primaries.
Profile grey_profile(cmsContext context, double exponent) {
    cmsToneCurve* curve = curve_for(context, exponent);
    if (curve == nullptr) return nullptr;
    Profile profile(cmsCreateGrayProfileTHR(context, cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return profile;
}

bool near(double a, double b) { return std::fabs(a - b) < 0.01; }

bool is_srgb_chromaticities(const Chromaticities& c) {
    return near(c.white_x, kD65.x) && near(c.white_y, kD65.y) && near(c.red_x, 0.64) && near(c.red_y, 0.33) &&
           near(c.green_x, 0.30) && near(c.green_y, 0.60) && near(c.blue_x, 0.15) && near(c.blue_y, 0.06);
}

Profile cicp_profile(const Cicp& cicp, PixelColours pixels, cmsContext context) {
    const auto primaries = cicp_primaries(cicp.primaries);
    const auto exponent = cicp_exponent(cicp.transfer);
    if (!primaries || !exponent) return nullptr;
    if (pixels == PixelColours::Grey) return *exponent == 0.0 ? nullptr : grey_profile(context, *exponent);
    if ((cicp.primaries == 1 || cicp.primaries == 2) && *exponent == 0.0) return nullptr;
    return rgb_profile(context, *primaries, *exponent);
}

Profile png_gamma_profile(const PngGamma& png, PixelColours pixels, cmsContext context) {
    double exponent = 0.0;  // sRGB's curve where no gAMA says otherwise
    if (png.file_gamma) {
        const double g = *png.file_gamma;
        if (!(g > 0.01 && g < 10.0)) return nullptr;  // no picture means that
        exponent = 1.0 / g;
        // Writers that mean sRGB put 1/2.2 beside (or instead of) its chunk.
        if (std::fabs(exponent - 2.2) < 0.05) exponent = 0.0;
    }
    if (pixels == PixelColours::Grey) return exponent == 0.0 ? nullptr : grey_profile(context, exponent);
    Primaries primaries = kBt709;
    if (png.chromaticities) {
        const Chromaticities& c = *png.chromaticities;
        if (!is_srgb_chromaticities(c))
            primaries = {{c.white_x, c.white_y, 1.0}, {c.red_x, c.red_y, 1.0}, {c.green_x, c.green_y, 1.0},
                         {c.blue_x, c.blue_y, 1.0}};
    }
    const bool srgb_primaries = !png.chromaticities || is_srgb_chromaticities(*png.chromaticities);
    if (srgb_primaries && exponent == 0.0) return nullptr;
    return rgb_profile(context, primaries, exponent);
}

}  // namespace

Profile embedded_profile(std::span<const std::uint8_t> icc, cmsContext context) {
    if (!readable_profile_length(icc.size())) return nullptr;
    return Profile(cmsOpenProfileFromMemTHR(context, icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

Profile declared_profile(const SourceColour& colour, PixelColours pixels, cmsContext context) {
    if (Profile embedded = embedded_profile(colour.icc, context)) return embedded;
    if (colour.cicp) return cicp_profile(*colour.cicp, pixels, context);
    if (colour.png) return png_gamma_profile(*colour.png, pixels, context);
    return nullptr;
}

Profile srgb_profile(cmsContext context) { return Profile(cmsCreate_sRGBProfileTHR(context)); }

Profile srgb_grey_profile(cmsContext context) { return grey_profile(context, 0.0); }

}  // namespace quorvex::converter::colour
