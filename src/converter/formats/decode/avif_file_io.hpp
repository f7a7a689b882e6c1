#pragma once
// libavif reading a file through our ranges, so that it never opens the path
// itself: a parse of the container reads only the boxes it needs.

#include <avif/avif.h>

#include <cstdint>
#include <vector>

#include "converter/formats/decode/file_ranges.hpp"

namespace quorvex::converter::codecs {

// The avifIO that libavif calls back, with the file and the buffer that
// holds the last range read (valid until the next read). Must outlive the
// decoder it is given to.
struct AvifFileIO {
    avifIO io{};
    decode_io::FileRanges* file = nullptr;
    std::vector<std::uint8_t> buffer;

    explicit AvifFileIO(decode_io::FileRanges& ranges);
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
