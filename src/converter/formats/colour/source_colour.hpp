#pragma once
// What a source file declares about the colour space of its pixels, as its
// decoder found it. Nothing declared means sRGB.

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex::converter::colour {

// Code points of ITU-T H.273, as nclx boxes and AV1 headers carry them.
struct Cicp {
    std::uint16_t primaries = 2;  // 2: unspecified
    std::uint16_t transfer = 2;
};

// CIE xy chromaticities of a PNG cHRM chunk.
struct Chromaticities {
    double white_x = 0, white_y = 0;
    double red_x = 0, red_y = 0;
    double green_x = 0, green_y = 0;
    double blue_x = 0, blue_y = 0;
};

// A PNG's gAMA and cHRM, when it has neither iCCP nor sRGB.
struct PngGamma {
    std::optional<double> file_gamma;  // the encoding exponent, 1/2.2 for most
    std::optional<Chromaticities> chromaticities;
};

struct SourceColour {
    std::vector<std::uint8_t> icc;  // an embedded profile; it outranks the rest
    std::optional<Cicp> cicp;
    std::optional<PngGamma> png;

    bool declared() const { return !icc.empty() || cicp || png; }
};

}  // namespace quorvex::converter::colour
