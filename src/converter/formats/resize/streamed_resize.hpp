#pragma once
// Resizing rows as they arrive from a decoder, keeping only the rows the
// filter window still needs: the same passes, in the same order and with the
// same numbers, as resize_rgb8 and resize_rgba8 on the whole picture.

#include <cstdint>
#include <memory>

#include "common/error.hpp"
#include "converter/formats/decode/row_sink.hpp"
#include "converter/formats/decoded_image.hpp"
#include "converter/formats/resize/scale_window.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::converter {

class StreamedResize {
public:
    // A resize of the `area` of a source of `layout` to window.scaled, of
    // which the window's kept pixels are made, with a convolution filter.
    // Fails, before anything large is allocated, where the whole-picture
    // resize would fail or could not be matched (nearest-neighbour), so the
    // caller can take that path instead and report its errors.
    static Result<StreamedResize> create(PixelLayout layout, Dimensions source, const SourceArea& area,
                                         const ScaleWindow& window, records::ResizeAlgorithm algorithm);
    // The whole source to `target`.
    static Result<StreamedResize> create(PixelLayout layout, Dimensions source, Dimensions target,
                                         records::ResizeAlgorithm algorithm);

    StreamedResize(StreamedResize&&) noexcept;
    StreamedResize& operator=(StreamedResize&&) noexcept;
    ~StreamedResize();

    // How many source rows to push at a time (the last push may hold fewer).
    std::uint32_t band_rows() const;

    // `step` runs on each pushed row, on the resizing thread, before
    // anything reads it, and only on the columns the resize reads. Set it
    // before the first push.
    void run_on_rows(PixelStep step);

    // Where the next `count` source rows (at most a band) go, packed, in the
    // source layout.
    Result<std::uint8_t*> rows_to_fill(std::uint32_t count);

    // The rows asked for last are written. The output rows they complete are
    // made on a resizing thread while the caller fills the next band.
    Status push(std::uint32_t count);

    // The resized picture once every source row was pushed: Rgb8, or Rgba8
    // for a source with alpha (premultiplied while resampling, divided back).
    Result<DecodedImage> finish();

private:
    struct State;
    explicit StreamedResize(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quorvex::converter
