#pragma once
// The eight EXIF orientations written out pixel by pixel, as the tag's
// definition states them, to check the engine's turn against.

#include <cstdint>
#include <cstring>
#include <utility>
#include <variant>

#include "converter/formats/decoded_image.hpp"

namespace quorvex::test {

// The stored position of upright pixel (x, y) of a w x h stored picture.
inline std::pair<std::uint32_t, std::uint32_t> stored_position(unsigned tag, std::uint32_t x, std::uint32_t y,
                                                               std::uint32_t w, std::uint32_t h) {
    switch (tag) {
        case 2: return {w - 1 - x, y};          // mirrored left to right
        case 3: return {w - 1 - x, h - 1 - y};  // half turn
        case 4: return {x, h - 1 - y};          // mirrored top to bottom
        case 5: return {y, x};                  // stored row 0 is the left column, column 0 the top row
        case 6: return {y, h - 1 - x};          // stored row 0 is the right column, column 0 the top row
        case 7: return {w - 1 - y, h - 1 - x};  // stored row 0 is the right column, column 0 the bottom row
        case 8: return {w - 1 - y, x};          // stored row 0 is the left column, column 0 the bottom row
        default: return {x, y};
    }
}

inline converter::DecodedImage reference_turn(const converter::DecodedImage& stored, unsigned tag) {
    const bool swap = tag >= 5;
    converter::DecodedImage out = stored;
    out.width = swap ? stored.height : stored.width;
    out.height = swap ? stored.width : stored.height;
    const std::size_t pixel = converter::channel_count(stored.layout) * converter::bytes_per_sample(stored.layout);
    const auto* in = std::visit([](const auto& v) { return reinterpret_cast<const std::uint8_t*>(v.data()); },
                                stored.samples);
    auto* dst = std::visit([](auto& v) { return reinterpret_cast<std::uint8_t*>(v.data()); }, out.samples);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const auto [sx, sy] = stored_position(tag, x, y, stored.width, stored.height);
            std::memcpy(dst + (std::size_t{y} * out.width + x) * pixel,
                        in + (std::size_t{sy} * stored.width + sx) * pixel, pixel);
        }
    }
    return out;
}

}  // namespace quorvex::test
