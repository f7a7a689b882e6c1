#include "converter/formats/resize/band_resize.hpp"

#include <algorithm>
#include <string>

#include "converter/formats/resize/resample.hpp"

namespace quorvex::converter::resize_detail {
namespace {

// Work of each order in vector operations: the vertical pass handles a
// whole vector per tap, the horizontal pass one pixel per tap.
bool vertical_first_is_cheaper(std::uint32_t sw, std::uint32_t sh, unsigned channels, std::uint32_t dw,
                               std::uint32_t dh, std::uint32_t kh, std::uint32_t kv) {
    constexpr double lanes = 8.0;
    const double c = channels;
    const double w_in = sw, h_in = sh, w_out = dw, h_out = dh;
    const double vertical_first = h_out * (w_in * c * kv / lanes) + h_out * w_out * kh;
    const double horizontal_first = h_in * (w_in * c / lanes + w_out * kh) + h_out * (w_out * c * kv / lanes);
    return vertical_first <= horizontal_first;
}

// The source samples [begin, end) that an axis's windows read.
std::pair<std::uint32_t, std::uint32_t> span_read(const AxisWeights& axis) {
    std::uint32_t begin = UINT32_MAX;
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < axis.first.size(); ++i) {
        begin = std::min(begin, axis.first[i]);
        end = std::max(end, axis.first[i] + axis.count[i]);
    }
    return {begin, end};
}

}  // namespace

AxisMap horizontal_map(Dimensions source, const SourceArea& area, const ScaleWindow& window) {
    return {source.width, area.left, area.width, window.scaled.width, window.left, window.kept.width};
}

AxisMap vertical_map(Dimensions source, const SourceArea& area, const ScaleWindow& window) {
    return {source.height, area.top, area.height, window.scaled.height, window.top, window.kept.height};
}

Result<BandResize> BandResize::create(Dimensions source, const SourceArea& area, const ScaleWindow& window,
                                      unsigned channels, const Filter& filter) {
    if (source.width == 0 || source.height == 0) return fail("source image has no pixels");
    if (auto bytes = checked_buffer_bytes(window.kept.width, window.kept.height, channels); !bytes)
        return std::unexpected(bytes.error());
    const AxisMap across = horizontal_map(source, area, window);
    const AxisMap down = vertical_map(source, area, window);
    const std::uint32_t kh = max_taps(across, filter);
    const std::uint32_t kv = max_taps(down, filter);
    // The horizontal taps are stored twice: plain and as lane-wide pairs.
    const Wide tables =
        (Wide{window.kept.width} * (Wide{kh} * 5 + 10) + Wide{window.kept.height} * (Wide{kv} + 3)) * sizeof(float);
    if (tables > kMaxBufferBytes) {
        return fail("filter tables for " + std::to_string(source.width) + "x" + std::to_string(source.height) +
                    " to " + std::to_string(window.kept.width) + "x" + std::to_string(window.kept.height) +
                    " exceed the " + std::to_string(kMaxBufferBytes) + "-byte limit");
    }
    BandResize band;
    band.channels_ = channels;
    band.output_ = window.kept;
    band.horizontal_ = make_axis_weights(across, filter);
    band.vertical_ = make_axis_weights(down, filter);
    const auto [column, column_end] = span_read(band.horizontal_);
    band.first_column_ = column;
    band.columns_ = column_end - column;
    shift_windows(band.horizontal_, column);
    expand_pair_weights(band.horizontal_);
    // The order of the whole resize, whatever the window: the two orders
    // round differently, and a window must give the pixels of the whole.
    band.vertical_first_ = vertical_first_is_cheaper(source.width, source.height, channels, window.scaled.width,
                                                     window.scaled.height, kh, kv);
    return band;
}

}  // namespace quorvex::converter::resize_detail
