#pragma once
// Pixels of a declared colour space brought to sRGB through lcms2, at their
// decoded depth and in their layout, before anything else sees them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "converter/formats/colour/source_colour.hpp"
#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter::colour {

class SrgbConversion {
public:
    // For pixels of `layout` from a source that declared `colour`. Nothing
    // when they stay as they are: nothing declared, sRGB or a profile that
    // maps to it within one 8-bit level, a declaration that cannot be read
    // within the memory budget of profile_context, or that does not fit the
    // pixels (an RGB profile on grey ones, a connection space other than XYZ
    // or Lab), or one left alone on purpose (PQ and HLG transfers, which
    // need tone mapping).
    static std::optional<SrgbConversion> prepare(const SourceColour& colour, PixelLayout layout);

    // CMYK pixels (4 x 8 bits, inks stored inverted by Adobe writers) to Rgb8
    // through their profile; nothing when it is no usable CMYK profile.
    static std::optional<SrgbConversion> prepare_cmyk(std::span<const std::uint8_t> icc, bool inverted);

    // `pixels` packed pixels from `in` to `out`; the same buffer for both
    // when the layouts are the same size. Spread over the pool when many.
    void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const;

    std::size_t in_pixel_bytes() const { return in_bytes_; }
    std::size_t out_pixel_bytes() const { return out_bytes_; }

private:
    struct Transform;
    SrgbConversion(std::shared_ptr<Transform> transform, std::size_t in_bytes, std::size_t out_bytes);
    std::shared_ptr<Transform> transform_;
    std::size_t in_bytes_ = 0;
    std::size_t out_bytes_ = 0;
};

// Converts `image` to sRGB in place when `colour` asks for it, and marks it so.
void convert_to_srgb(DecodedImage& image, const SourceColour& colour);

// `image` through a conversion prepared for its layout, in place, and marked
// so. An image of another layout is left as it is.
void convert_in_place(const SrgbConversion& conversion, DecodedImage& image);

}  // namespace quorvex::converter::colour
