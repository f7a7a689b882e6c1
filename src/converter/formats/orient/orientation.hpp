#pragma once
// How a stored picture is turned to show upright: the eight values of the
// EXIF orientation tag, and the turn itself.

#include <cstdint>

#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter {

// Named after what a viewer does to the stored pixels to show the picture.
enum class Orientation : std::uint8_t {
    Upright = 1,         // as stored
    MirrorLeftRight = 2,
    Rotate180 = 3,
    MirrorTopBottom = 4,
    Transpose = 5,       // mirrored across the top-left to bottom-right diagonal
    RotateClockwise = 6,
    Transverse = 7,      // mirrored across the top-right to bottom-left diagonal
    RotateCounterClockwise = 8,
};

// The tag's value as an orientation; values outside 1..8 mean upright.
constexpr Orientation orientation_from_tag(unsigned value) noexcept {
    return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::Upright;
}

// Orientations 5 to 8 exchange width and height.
constexpr bool swaps_sides(Orientation orientation) noexcept {
    return static_cast<unsigned>(orientation) >= 5;
}

// The size of the picture once turned (and, the exchange being its own
// inverse, the stored size of a turned one).
constexpr Dimensions turned_size(Dimensions size, Orientation orientation) noexcept {
    return swaps_sides(orientation) ? Dimensions{size.height, size.width} : size;
}

// A new image of the same layout holding `image` turned; the source is only
// read. Large images are turned on the shared worker pool.
DecodedImage turn_image(const DecodedImage& image, Orientation orientation);

}  // namespace quorvex::converter
