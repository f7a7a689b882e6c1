#pragma once
// What one scale step makes: which part of which resize, and where the
// picture lies in the pixels it is made from.

#include <algorithm>
#include <cstdint>

#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter {

// The picture's place in its source pixels. Usually the whole source; a JPEG
// decoded reduced in the DCT rounds partial blocks up, so its last pixels
// overhang the picture's edge and the picture is a little smaller than them.
struct SourceArea {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;

    static SourceArea whole(Dimensions size) {
        return {0.0, 0.0, static_cast<double>(size.width), static_cast<double>(size.height)};
    }
    bool operator==(const SourceArea&) const = default;
};

// The picture scaled to `scaled`, of which only the `kept` pixels at
// (left, top) are made: the very pixels of scaling whole and then cropping,
// since each output pixel reads the same source window either way.
struct ScaleWindow {
    Dimensions scaled;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    Dimensions kept;

    static ScaleWindow whole(Dimensions scaled) { return {scaled, 0, 0, scaled}; }

    // The centred crop of the cover rule: at most `output` kept, an odd
    // excess leaving the extra pixel on the right or at the bottom.
    static ScaleWindow centred(Dimensions scaled, Dimensions output) {
        const Dimensions kept{std::min(output.width, scaled.width), std::min(output.height, scaled.height)};
        return {scaled, (scaled.width - kept.width) / 2, (scaled.height - kept.height) / 2, kept};
    }
};

}  // namespace quorvex::converter
