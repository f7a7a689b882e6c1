#pragma once
// Image facts read from the header of a file, through ranges read on demand:
// the whole-file probe's parts per container, shared with the tests that
// count how much of a file a probe reads. Each answers exactly the facts that
// the full decode gives, or nothing.

#include <optional>

#include "converter/formats/decode/file_ranges.hpp"
#include "converter/formats/decode/probe.hpp"

namespace quorvex::converter {

// Every format the probe covers, chosen by content as decode_image_bytes
// chooses it.
std::optional<ImageFacts> probe_file_ranges(decode_io::FileRanges& file);
// probe_source_shape over the same ranges.
SourceShape probe_source_shape(decode_io::FileRanges& file);

namespace codecs {

// libavif's parse of the container (no AV1 payload).
std::optional<ImageFacts> avif_header_facts(decode_io::FileRanges& file);
// Our reading of the header boxes before the media data (heif_boxes).
std::optional<ImageFacts> heif_header_facts(decode_io::FileRanges& file);
// The largest picture that the decode of the same file holds: a grid's or
// an overlay's canvas, a tile coded larger than its ispe, or the primary.
std::optional<std::uint64_t> heif_header_largest_pixels(decode_io::FileRanges& file);
// libtiff's reading of the header and the first directory.
std::optional<ImageFacts> tiff_header_facts(decode_io::FileRanges& file);

}  // namespace codecs
}  // namespace quorvex::converter
