#pragma once
// The lcms2 profile a source's declaration stands for.

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <span>

#include "converter/formats/colour/source_colour.hpp"

namespace quorvex::converter::colour {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// What the pixels a declaration is applied to are.
enum class PixelColours { Grey, Rgb };

// An embedded profile as lcms2 reads it in `context`; nothing when it is
// empty, longer than any real profile (kLongestProfile), or unreadable.
Profile embedded_profile(std::span<const std::uint8_t> icc, cmsContext context);

// The embedded profile when there is one, else one built from the code
// points or from gAMA/cHRM for `pixels` (a grey one keeps only the curve).
// Nothing when the declaration says sRGB in another way (BT.709 or
// unspecified code points, a PNG gamma of 1/2.2 with sRGB's chromaticities)
// or cannot be used (a profile lcms2 refuses, a PQ or HLG transfer, unknown
// code points). Everything is made in `context`.
// A profile that cannot be used is passed over, as if it were absent.
Profile declared_profile(const SourceColour& colour, PixelColours pixels, cmsContext context);

// sRGB's own profile for RGB pixels, and a grey one with sRGB's curve.
Profile srgb_profile(cmsContext context);
Profile srgb_grey_profile(cmsContext context);

}  // namespace quorvex::converter::colour
