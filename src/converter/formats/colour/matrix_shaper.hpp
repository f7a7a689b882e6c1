#pragma once
// The common case made cheap and exact: RGB(A) from a matrix-and-curves
// profile (Display P3, Adobe RGB, those built from code points) to sRGB.
// lcms2 reads the profiles and evaluates their curves once into tables.
// 8-bit pixels then cost three look-ups of packed sums and one look-up per
// channel; 16-bit ones are worked in floats, where lcms2's own 16-bit
// transform resamples the profiles into a grid that blurs the clipping of
// colours outside sRGB (by up to 18 levels).

#include <lcms2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex::converter::colour {

class MatrixShaper8 {
public:
    // Nothing unless both are RGB matrix-and-curves profiles. Relative
    // colorimetric with black-point compensation, as lcms2 converts.
    static std::optional<MatrixShaper8> build(cmsHPROFILE source, cmsHPROFILE target);

    // `count` pixels of `channels` (3 or 4; the fourth is left as it is).
    void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const;

    // Whether black-point compensation moves the source's black. Otherwise
    // lcms2's own 8-bit transform gives these levels within one; with it,
    // lcms2's resampling strays further from the exact transform.
    bool black_moved() const { return black_moved_; }

private:
    // For each source channel and level, its share of the three sRGB
    // channels' linear light, in fixed point with a bias that keeps each
    // share positive, one per 21-bit field: the three sums of a pixel come
    // from two additions.
    std::array<std::array<std::uint64_t, 256>, 3> shares_{};
    std::vector<std::uint8_t> encoded_;  // a summed field, a quarter step at a time, to a level
    bool black_moved_ = false;
};

class MatrixShaper16 {
public:
    // As MatrixShaper8::build.
    static std::optional<MatrixShaper16> build(cmsHPROFILE source, cmsHPROFILE target);

    // `count` pixels of `channels` (3 or 4) 16-bit samples in native order;
    // the buffers need not be aligned.
    void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const;

private:
    std::array<std::vector<float>, 3> linear_;  // each level of each channel to linear light
    std::array<float, 9> matrix_{};             // source linear light to sRGB's, row-major
    std::array<float, 3> offset_{};             // added after it (black-point compensation)
    std::vector<float> encoded_;                // sRGB linear light at even steps to its encoding
};

}  // namespace quorvex::converter::colour
