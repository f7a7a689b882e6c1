#pragma once
// The two passes of a convolution resize, prepared once and run on bands of
// rows: the one routine behind the whole-picture resizer and the streamed
// one, so that both make the same pixels.
// - vertical first: each output row combines its window of 8-bit source rows
//   into a float row, which the horizontal pass narrows into the output;
// - horizontal first: each source row is narrowed into a float row of output
//   width, and each output row combines its window of those.
// Only the source columns and rows that the kept window reads are touched.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"
#include "converter/formats/resize/axis_weights.hpp"
#include "converter/formats/resize/filters.hpp"
#include "converter/formats/resize/resample_kernels.hpp"
#include "converter/formats/resize/scale_window.hpp"

namespace quorvex::converter::resize_detail {

// Byte counts are formed from u32 sizes and small factors; 128 bits hold
// every such product without overflow.
using Wide = unsigned __int128;

class BandResize {
public:
    // Fails, before any table is allocated, when the output or the weight
    // tables would exceed the buffer limit.
    static Result<BandResize> create(Dimensions source, const SourceArea& area, const ScaleWindow& window,
                                     unsigned channels, const Filter& filter);

    unsigned channels() const { return channels_; }
    Dimensions output() const { return output_; }
    bool vertical_first() const { return vertical_first_; }

    // The source columns read: [first_column, first_column + columns).
    std::uint32_t first_column() const { return first_column_; }
    std::uint32_t columns() const { return columns_; }
    std::size_t column_samples() const { return std::size_t{columns_} * channels_; }
    // The source rows output row y reads: [rows_from(y), rows_from(y) + rows_count(y)).
    std::uint32_t rows_from(std::uint32_t y) const { return vertical_.first[y]; }
    std::uint32_t rows_count(std::uint32_t y) const { return vertical_.count[y]; }
    // The most source rows one output row reads.
    std::uint32_t window_rows() const { return vertical_.taps; }
    // Floats in a narrowed row, with the kernels' padding.
    std::size_t narrowed_floats() const { return std::size_t{output_.width} * channels_ + kRowPad; }
    // Bytes of one thread's scratch.
    Wide scratch_bytes() const { return (Wide{columns_} * channels_ + kRowPad) * sizeof(float); }

    // Per-thread working rows.
    struct Scratch {
        std::vector<float> wide;  // one float row of the columns read, padded
        std::vector<const std::uint8_t*> rows8;
        std::vector<const float*> rows_f;
    };
    Scratch scratch() const {
        return {std::vector<float>(column_samples() + kRowPad, 0.0f),
                std::vector<const std::uint8_t*>(vertical_.taps), std::vector<const float*>(vertical_.taps)};
    }

    // Vertical first: output row y from its source rows. `source(r)` gives
    // source row r as 8-bit pixels from first_column() on.
    template <class SourceRow>
    void make_row(std::uint32_t y, SourceRow&& source, Scratch& s, std::uint8_t* out) const {
        const std::uint32_t from = vertical_.first[y];
        const std::uint32_t n = vertical_.count[y];
        for (std::uint32_t k = 0; k < n; ++k) s.rows8[k] = source(from + k);
        vertical_u8_to_f32(s.rows8.data(), vertical_.of(y), n, column_samples(), s.wide.data());
        horizontal_f32_to_u8(s.wide.data(), channels_, taps(), output_.width, out);
    }

    // Horizontal first: one source row (8-bit pixels from first_column() on)
    // into a narrowed row of narrowed_floats() floats.
    void narrow_row(const std::uint8_t* row, Scratch& s, float* out) const {
        widen_u8_to_f32(row, column_samples(), s.wide.data());
        horizontal_f32_to_f32(s.wide.data(), channels_, taps(), output_.width, out);
    }

    // Horizontal first: output row y from the narrowed rows of its source
    // rows; `narrowed(r)` gives that of source row r.
    template <class NarrowedRow>
    void combine_row(std::uint32_t y, NarrowedRow&& narrowed, Scratch& s, std::uint8_t* out) const {
        const std::uint32_t from = vertical_.first[y];
        const std::uint32_t n = vertical_.count[y];
        for (std::uint32_t k = 0; k < n; ++k) s.rows_f[k] = narrowed(from + k);
        vertical_f32_to_u8(s.rows_f.data(), vertical_.of(y), n, std::size_t{output_.width} * channels_, out);
    }

private:
    BandResize() = default;
    HorizontalTaps taps() const {
        return {horizontal_.first.data(), horizontal_.count.data(), horizontal_.weights.data(),
                horizontal_.taps,         horizontal_.pair_weights.data(), horizontal_.pairs};
    }

    unsigned channels_ = 3;
    Dimensions output_;
    AxisWeights horizontal_;  // windows counted from first_column_
    AxisWeights vertical_;
    std::uint32_t first_column_ = 0;
    std::uint32_t columns_ = 0;
    bool vertical_first_ = true;
};

// The maps of both axes of a resize.
AxisMap horizontal_map(Dimensions source, const SourceArea& area, const ScaleWindow& window);
AxisMap vertical_map(Dimensions source, const SourceArea& area, const ScaleWindow& window);

}  // namespace quorvex::converter::resize_detail
