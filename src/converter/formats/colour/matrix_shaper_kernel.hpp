#pragma once
// The vector loop of MatrixShaper8::convert, built for each instruction set
// the resize kernels are and chosen at run time.

#include <cstddef>
#include <cstdint>

namespace quorvex::converter::colour::shaper_detail {

// Bits after the point of linear light and of the matrix weights.
inline constexpr int kFraction = 14;

// What the loop reads: per channel, a level's linear light; the matrix, row
// by row; the encoding table, readable 3 bytes past its last step.
struct ShaperTables {
    const std::int32_t* linear[3];
    const std::int32_t* matrix;
    const std::uint8_t* encoded;
    std::int32_t encode_steps;
};

// Converts whole vectors of pixels from the start, giving the same levels as
// the plain loop, and answers how many it did; the caller does the rest. The
// same buffer may be given for `in` and `out`.
std::size_t convert_vectors(const ShaperTables& tables, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                            unsigned channels);

}  // namespace quorvex::converter::colour::shaper_detail
