#pragma once
// Internal interface of the generic decoders: format detection and one
// decoder per format. Decoders return the codec's own error text; callers add
// the "Failed to decode image" context.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"
#include "converter/formats/image_format.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/row_sink.hpp"

namespace quorvex::converter::codecs {

using Bytes = std::span<const std::uint8_t>;

// How many leading bytes format_from_signature looks at.
inline constexpr std::size_t kSignatureLength = 16;

// The format whose signature the leading bytes carry, if any.
std::optional<ImageFormat> format_from_signature(Bytes head);

// Fails when a width x height image of the given layout would need more than
// kMaxBufferBytes bytes.
Status check_allocation(std::uint64_t width, std::uint64_t height, PixelLayout layout);
// Checks the limit, then allocates the final (uninitialised) pixel buffer once.
Result<DecodedImage> allocate_image(PixelLayout layout, std::uint32_t width, std::uint32_t height);

// For the setjmp-based decoders: allocates the image into the read state, or
// records the failure there (as ours, not the codec's) and answers false.
template <class ReadState>
bool allocate_into(ReadState& state, PixelLayout layout, std::uint32_t width, std::uint32_t height) {
    auto image = allocate_image(layout, width, height);
    if (!image) {
        state.failure = std::move(image.error());
        state.failed_by_us = true;
        return false;
    }
    state.image = std::move(*image);
    return true;
}

// For the setjmp-based decoders that can stream: with a sink, checks the size
// against the limit as allocate_into would and asks the sink for its band
// height (0: decode whole). Records a failure as ours and answers false.
template <class ReadState>
bool offer_rows(ReadState& state, RowSink* sink, PixelLayout layout, Dimensions size, std::uint32_t& band) {
    band = 0;
    if (sink == nullptr) return true;
    if (auto ok = check_allocation(size.width, size.height, layout); !ok) {
        state.failure = std::move(ok.error());
        state.failed_by_us = true;
        return false;
    }
    band = sink->accept(layout, size);
    return true;
}

// Asks the sink where the next `count` rows go; records its failure as ours.
template <class ReadState>
bool rows_to_fill(ReadState& state, RowSink& sink, std::uint32_t count, std::uint8_t*& rows) {
    auto buffer = sink.rows_to_fill(count);
    if (buffer) {
        rows = *buffer;
        return true;
    }
    state.failure = std::move(buffer.error());
    state.failed_by_us = true;
    return false;
}

// Tells the sink its rows are written; records its failure as ours.
template <class ReadState>
bool hand_rows(ReadState& state, RowSink& sink, std::uint32_t count) {
    auto taken = sink.take(count);
    if (taken) return true;
    state.failure = std::move(taken.error());
    state.failed_by_us = true;
    return false;
}

// Decodes `bytes` as `format`; the error carries the codec's text only.
// `smallest` (may be null) lets a decoder that can reduce while decoding do so.
// `rows` (may be null) is offered the rows by the decoders that can stream
// them (JPEG, non-interlaced PNG); when it accepts, the image returned is empty.
Result<DecodedImage> decode_as(ImageFormat format, Bytes bytes, const SmallestNeeded* smallest = nullptr,
                               RowSink* rows = nullptr);

Result<DecodedImage> decode_png(Bytes bytes, RowSink* rows = nullptr);
Result<DecodedImage> decode_jpeg(Bytes bytes, const SmallestNeeded* smallest = nullptr, RowSink* rows = nullptr);
Result<DecodedImage> decode_gif(Bytes bytes);
Result<DecodedImage> decode_webp(Bytes bytes);
Result<DecodedImage> decode_tiff(Bytes bytes);
Result<DecodedImage> decode_bmp(Bytes bytes);
Result<DecodedImage> decode_ico(Bytes bytes);
Result<DecodedImage> decode_avif(Bytes bytes);
Result<DecodedImage> decode_pnm(Bytes bytes);
Result<DecodedImage> decode_farbfeld(Bytes bytes);

// Header-only dimension reads for the probe; no answer on any failure.
std::optional<Dimensions> png_dimensions(Bytes bytes);
std::optional<Dimensions> jpeg_dimensions(Bytes bytes);
std::optional<Dimensions> gif_dimensions(Bytes bytes);
std::optional<Dimensions> webp_dimensions(Bytes bytes);
std::optional<Dimensions> bmp_dimensions(Bytes bytes);
std::optional<Dimensions> ico_dimensions(Bytes bytes);

}  // namespace quorvex::converter::codecs
