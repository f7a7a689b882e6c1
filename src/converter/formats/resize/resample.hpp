#pragma once
// The resampler behind resize_rgb8 and the RGBA path: interleaved 8-bit
// pixels with 3 or 4 channels, nearest-neighbour or two-pass convolution.

#include <cstddef>
#include <cstdint>

#include "common/error.hpp"
#include "converter/formats/decoded_image.hpp"  // kMaxBufferBytes
#include "converter/formats/resize/scale_window.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::converter::resize_detail {

// Byte size of a width x height x channels 8-bit buffer, or an error when it
// is empty or over kMaxBufferBytes.
Result<std::size_t> checked_buffer_bytes(std::uint32_t width, std::uint32_t height, unsigned channels);

// Resamples the `area` of src (source.width x source.height, tightly packed)
// to window.scaled and writes the window's kept pixels into dst (tightly
// packed). Rows run in parallel on the TBB pool of the calling arena. Never
// throws.
// With `premultiply` (RGBA only) the resampled image is that of the source's
// premultiplied form (colour times alpha / 255, rounded to the nearest 8-bit
// value), computed row by row without copying the source; dst then holds
// premultiplied pixels.
Status resample_u8(const std::uint8_t* src, Dimensions source, unsigned channels, const SourceArea& area,
                   const ScaleWindow& window, std::uint8_t* dst, records::ResizeAlgorithm algorithm,
                   bool premultiply = false);

// The whole of src (sw x sh) resampled into dst (dw x dh).
Status resample_u8(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, unsigned channels, std::uint8_t* dst,
                   std::uint32_t dw, std::uint32_t dh, records::ResizeAlgorithm algorithm, bool premultiply = false);

}  // namespace quorvex::converter::resize_detail
