#pragma once
// A receiver of a picture's rows in order, so that a decoder never has to
// hold the whole picture when its reader only needs a few rows at a time.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter {

// Work every pixel of the rows needs before anything reads them, done in
// place on `count` packed pixels of the accepted layout.
using PixelStep = std::function<void(std::uint8_t* pixels, std::size_t count)>;

class RowSink {
public:
    virtual ~RowSink() = default;

    // Called once the decoded size and the rows' layout are known. Answers
    // how many rows to hand over at a time, or 0 to have the picture decoded
    // whole as usual. Never throws.
    virtual std::uint32_t accept(PixelLayout layout, Dimensions size) = 0;

    // Where the decoder writes the next `count` rows (at most a band),
    // packed, in the accepted layout (16-bit samples in native byte order).
    // An error ends the decode. Never throws.
    virtual Result<std::uint8_t*> rows_to_fill(std::uint32_t count) = 0;

    // The rows asked for last are written. An error ends the decode. Never
    // throws.
    virtual Status take(std::uint32_t count) = 0;

    // Offered after accept(): the sink may run `step` on the rows itself,
    // off the decoding thread and only on the pixels it reads. Answers
    // whether it will; the rows are then handed over without it.
    virtual bool run_on_rows(PixelStep /*step*/) { return false; }
};

}  // namespace quorvex::converter
