#pragma once
// A row sink between a streaming decoder and the next sink that brings each
// band to sRGB before the next one reads it: on the thread that resizes the
// band when the next sink offers to, so the decoding thread is not held up,
// or here while the rows are still in cache.

#include <cstdint>
#include <optional>

#include "converter/formats/colour/source_colour.hpp"
#include "converter/formats/colour/srgb_conversion.hpp"
#include "converter/formats/decode/row_sink.hpp"

namespace quorvex::converter::colour {

class SrgbRows final : public RowSink {
public:
    // `colour` is read when the rows are accepted: the decoder fills it from
    // its header before it offers them.
    SrgbRows(RowSink& next, const SourceColour& colour) : next_(next), colour_(colour) {}

    std::uint32_t accept(PixelLayout layout, Dimensions size) override;
    Result<std::uint8_t*> rows_to_fill(std::uint32_t count) override;
    Status take(std::uint32_t count) override;

    // Whether accept() ran, and then the conversion it prepared (nothing when
    // the pixels stay as they are).
    bool accepted() const { return accepted_; }
    const std::optional<SrgbConversion>& conversion() const { return conversion_; }

private:
    RowSink& next_;
    const SourceColour& colour_;
    std::optional<SrgbConversion> conversion_;
    bool accepted_ = false;
    bool run_by_next_ = false;  // the next sink converts the rows itself
    std::uint32_t width_ = 0;
    std::uint8_t* rows_ = nullptr;
};

// `next` wrapped when given: what a streaming decoder hands its rows to.
class SrgbRowsFor {
public:
    SrgbRowsFor(RowSink* next, const SourceColour& colour) : colour_(colour) {
        if (next != nullptr) rows_.emplace(*next, colour);
    }
    RowSink* sink() { return rows_ ? &*rows_ : nullptr; }
    // Whether rows were handed on converted (an image decoded whole says so itself).
    bool converted() const { return rows_ && rows_->conversion().has_value(); }

    // A picture decoded whole (the next sink refused the rows) brought to
    // sRGB, through the conversion prepared for the rows when there was one.
    void convert_whole(DecodedImage& image) const;

private:
    const SourceColour& colour_;
    std::optional<SrgbRows> rows_;
};

}  // namespace quorvex::converter::colour
