#pragma once
// libavif reading a file through us, so that it never opens the path itself
// and never sees a colr box too long to read (ColourBoxMask): a parse of the
// container reads only the boxes it needs.

#include <avif/avif.h>

#include <cstdint>
#include <span>
#include <vector>

#include "converter/formats/decode/colour_box_mask.hpp"
#include "converter/formats/decode/file_ranges.hpp"

namespace quorvex::converter::codecs {

// The avifIO that libavif calls back. Must outlive the decoder it is given to.
struct AvifFileIO {
    avifIO io{};
    BoxReadAt read;
    // The whole file when it is in memory: reads point into it, and stay valid.
    std::span<const std::uint8_t> whole;
    ColourBoxMask mask;
    // The last range read from a file not in memory (valid until the next read).
    std::vector<std::uint8_t> buffer;
    // Ranges read through the mask, each kept as long as the decoder.
    std::vector<ZeroedPages> masked;

    explicit AvifFileIO(decode_io::FileRanges& ranges);
    explicit AvifFileIO(std::span<const std::uint8_t> bytes);
    AvifFileIO(const AvifFileIO&) = delete;
    AvifFileIO& operator=(const AvifFileIO&) = delete;
};

// A decoder whose destruction comes with its owner's.
struct AvifDecoderOwner {
    avifDecoder* decoder = avifDecoderCreate();
    AvifDecoderOwner() = default;
    AvifDecoderOwner(const AvifDecoderOwner&) = delete;
    AvifDecoderOwner& operator=(const AvifDecoderOwner&) = delete;
    ~AvifDecoderOwner() {
        if (decoder) avifDecoderDestroy(decoder);
    }
};

}  // namespace quorvex::converter::codecs
