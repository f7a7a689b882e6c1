#pragma once
// The common case made cheap: 8-bit RGB(A) from a matrix-and-curves profile
// (Display P3, Adobe RGB, those built from code points) to sRGB. lcms2 reads
// the profiles and evaluates their curves once into tables; each pixel then
// costs three look-ups, a 3x3 product and one look-up per channel, where
// lcms2's own 8-bit transform costs several times that.

#include <lcms2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex::converter::colour {

class MatrixShaper8 {
public:
    // Nothing unless both are RGB matrix-and-curves profiles.
    static std::optional<MatrixShaper8> build(cmsHPROFILE source, cmsHPROFILE target);

    // `count` pixels of `channels` (3 or 4; the fourth is left as it is).
    void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const;

private:
    // In fixed point with kFraction bits: source level to linear light, and
    // the matrix from source linear light to sRGB's (row-major).
    std::array<std::array<std::int32_t, 256>, 3> linear_{};
    std::array<std::int32_t, 9> matrix_{};
    std::vector<std::uint8_t> encoded_;  // sRGB linear light, one entry a step, to a level
};

}  // namespace quorvex::converter::colour
