// Turning decoded pixels by an orientation: row copies for the mirrors and
// the half turn, a tiled transpose for the quarter turns and the diagonals.
// Pixels are moved as opaque blocks of bytes, so every layout turns alike.

#include "converter/formats/orient/orientation.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

namespace quorvex::converter {
namespace {

// Where output pixel (x, y) comes from: without a transpose source (x, y),
// with one source (y, x); then either source axis may run backwards.
struct Geometry {
    bool transpose = false;
    bool reverse_columns = false;  // source x counts down from the right edge
    bool reverse_rows = false;     // source y counts up from the bottom edge
};

constexpr Geometry geometry_of(Orientation orientation) {
    switch (orientation) {
        case Orientation::Upright: return {false, false, false};
        case Orientation::MirrorLeftRight: return {false, true, false};
        case Orientation::Rotate180: return {false, true, true};
        case Orientation::MirrorTopBottom: return {false, false, true};
        case Orientation::Transpose: return {true, false, false};
        case Orientation::RotateClockwise: return {true, false, true};
        case Orientation::Transverse: return {true, true, true};
        case Orientation::RotateCounterClockwise: return {true, true, false};
    }
    return {};
}

// Below this many pixels the pool costs more than it saves.
constexpr std::size_t PARALLEL_PIXELS = std::size_t{1} << 18;
// Side of the transpose's square tiles, in pixels: the source lines one tile
// reads stay in the first-level cache while the tile's rows are written.
constexpr std::uint32_t TILE = 64;
constexpr std::uint32_t ROWS_PER_TASK = 16;

struct Planes {
    const std::uint8_t* src;
    std::uint8_t* dst;
    std::uint32_t width;   // source width
    std::uint32_t height;  // source height
    Geometry geometry;
};

// Output rows [y0, y1) of a turn without transpose: whole source rows, in
// order or reversed.
template <std::size_t N>
void copy_rows(const Planes& p, std::uint32_t y0, std::uint32_t y1) {
    const std::size_t row_bytes = std::size_t{p.width} * N;
    for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* in = p.src + std::size_t{p.geometry.reverse_rows ? p.height - 1 - y : y} * row_bytes;
        std::uint8_t* out = p.dst + std::size_t{y} * row_bytes;
        if (!p.geometry.reverse_columns) {
            std::memcpy(out, in, row_bytes);
            continue;
        }
        const std::uint8_t* from = in + row_bytes;
        for (std::uint32_t x = 0; x < p.width; ++x, out += N) {
            from -= N;
            std::memcpy(out, from, N);
        }
    }
}

// Tile rows [t0, t1) of a transposing turn. The output is height x width;
// output row y reads source column u (from y) down or up the source rows.
template <std::size_t N>
void transpose_tiles(const Planes& p, std::uint32_t t0, std::uint32_t t1) {
    const std::uint32_t out_width = p.height;
    const std::uint32_t out_height = p.width;
    const std::ptrdiff_t step = p.geometry.reverse_rows ? -std::ptrdiff_t{p.width} : std::ptrdiff_t{p.width};
    for (std::uint32_t tile_row = t0; tile_row < t1; ++tile_row) {
        const std::uint32_t y0 = tile_row * TILE;
        const std::uint32_t y1 = std::min(out_height, y0 + TILE);
        for (std::uint32_t x0 = 0; x0 < out_width; x0 += TILE) {
            const std::uint32_t x1 = std::min(out_width, x0 + TILE);
            const std::uint32_t v0 = p.geometry.reverse_rows ? p.height - 1 - x0 : x0;
            for (std::uint32_t y = y0; y < y1; ++y) {
                const std::uint32_t u = p.geometry.reverse_columns ? p.width - 1 - y : y;
                std::ptrdiff_t at = static_cast<std::ptrdiff_t>(std::size_t{v0} * p.width + u);
                std::uint8_t* out = p.dst + (std::size_t{y} * out_width + x0) * N;
                for (std::uint32_t x = x0; x < x1; ++x, at += step, out += N)
                    std::memcpy(out, p.src + static_cast<std::size_t>(at) * N, N);
            }
        }
    }
}

template <std::size_t N>
void turn_pixels(const Planes& p) {
    const bool parallel = std::size_t{p.width} * p.height >= PARALLEL_PIXELS;
    if (!p.geometry.transpose) {
        if (!parallel) return copy_rows<N>(p, 0, p.height);
        tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, p.height, ROWS_PER_TASK),
                          [&](const tbb::blocked_range<std::uint32_t>& r) { copy_rows<N>(p, r.begin(), r.end()); });
        return;
    }
    const std::uint32_t tile_rows = (p.width + TILE - 1) / TILE;
    if (!parallel) return transpose_tiles<N>(p, 0, tile_rows);
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, tile_rows, 1),
                      [&](const tbb::blocked_range<std::uint32_t>& r) { transpose_tiles<N>(p, r.begin(), r.end()); });
}

void turn_by_pixel_size(std::size_t pixel_bytes, const Planes& p) {
    switch (pixel_bytes) {
        case 1: return turn_pixels<1>(p);
        case 2: return turn_pixels<2>(p);
        case 3: return turn_pixels<3>(p);
        case 4: return turn_pixels<4>(p);
        case 6: return turn_pixels<6>(p);
        case 8: return turn_pixels<8>(p);
        case 12: return turn_pixels<12>(p);
        case 16: return turn_pixels<16>(p);
        default: break;  // no layout has another pixel size
    }
}

// An uninitialised buffer of `count` samples of the same type as `samples`.
// (A plain function rather than a generic lambda: one clang release crashes
// on the lambda form.)
template <class Buffer>
Buffer buffer_of(std::size_t count) {
    Buffer buffer;
    buffer.resize(count);
    return buffer;
}

decltype(DecodedImage::samples) sized_like(const decltype(DecodedImage::samples)& samples, std::size_t count) {
    if (std::holds_alternative<Samples16>(samples)) return buffer_of<Samples16>(count);
    if (std::holds_alternative<Samples32F>(samples)) return buffer_of<Samples32F>(count);
    return buffer_of<Samples8>(count);
}

}  // namespace

DecodedImage turn_image(const DecodedImage& image, Orientation orientation) {
    const Dimensions size = turned_size({image.width, image.height}, orientation);
    DecodedImage turned;
    turned.layout = image.layout;
    turned.width = size.width;
    turned.height = size.height;
    turned.samples = sized_like(image.samples, image.sample_count());
    turned.converted_to_srgb = image.converted_to_srgb;
    if (image.pixel_count() == 0) return turned;

    const auto* src = std::visit([](const auto& v) { return reinterpret_cast<const std::uint8_t*>(v.data()); },
                                 image.samples);
    auto* dst = std::visit([](auto& v) { return reinterpret_cast<std::uint8_t*>(v.data()); }, turned.samples);
    const std::size_t pixel_bytes = channel_count(image.layout) * bytes_per_sample(image.layout);
    turn_by_pixel_size(pixel_bytes, {src, dst, image.width, image.height, geometry_of(orientation)});
    return turned;
}

}  // namespace quorvex::converter
