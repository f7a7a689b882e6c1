#pragma once
// Our own reading of a HEIF container's header boxes (ftyp, then meta with
// its item information, references, locations and properties), for the
// image facts of the primary item without handing the file to libheif,
// which would read every item's coded bytes. It reads only what lies before
// the end of the meta box and answers only where it is sure that libheif
// reads the same picture; anything else is "unsure" and the full decode
// speaks.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "converter/formats/decode/heif_hevc_sps.hpp"

namespace quorvex::converter::codecs::heif_boxes {

// A grid's own description of its output (8 or 12 bytes, held with the
// item's data), which libheif's decode takes its size from: the reader asks
// for it separately, and answers only when it agrees with the grid's ispe.
struct GridDescriptor {
    std::uint64_t offset = 0;  // in the file
    std::uint32_t length = 0;
    std::uint32_t width = 0;   // as ispe states it
    std::uint32_t height = 0;
    std::uint32_t tiles = 0;   // the grid's dimg references
};

// A stretch of the file.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// An HEVC item: where its coded data lies, its extents in order (the
// parameter sets in it count as those of hvcC do), the size its ispe
// declares, if any, and the sizes its hvcC's parameter sets give.
struct CodedItem {
    std::vector<FileRange> ranges;
    std::optional<CodedSize> declared;
    std::vector<SpsSizes> configured;
};

// The primary item as the decode delivers it: its size after the container's
// crop, rotation and mirroring, and whether an alpha image belongs to it.
struct PrimaryPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The largest picture any ispe of the file states (the primary's before
    // its crop, a tile's, ...) or any hvcC's parameter sets code: the decode
    // holds each to its limit.
    std::uint32_t largest_width = 0;
    std::uint32_t largest_height = 0;
    bool has_alpha = false;
    std::optional<GridDescriptor> grid;
    // Every HEVC item of the file.
    std::vector<CodedItem> coded_items;
};

enum class HeadStatus {
    Complete,   // `picture` is the answer (a grid's descriptor still to check)
    NeedsMore,  // the meta box ends beyond the bytes given: read `wanted` bytes
    Unsure,     // no answer
};

struct HeadReading {
    HeadStatus status = HeadStatus::Unsure;
    std::uint64_t wanted = 0;
    PrimaryPicture picture;
};

// Reads the boxes in `head`, the first bytes of a file of `file_length`
// bytes. Asks for at most `cap` bytes; a meta box ending beyond is unsure.
HeadReading read_heif_head(std::span<const std::uint8_t> head, std::uint64_t file_length, std::uint64_t cap);

// Whether a grid descriptor's bytes give the size and tile count expected.
bool grid_descriptor_agrees(std::span<const std::uint8_t> bytes, const GridDescriptor& grid);

// The sizes of every SPS in an HEVC item's data held in `ranges` of a file
// that `read_file` reads, the ranges joined as libheif joins them.
std::optional<std::vector<SpsSizes>> coded_item_sps(const std::vector<FileRange>& ranges,
                                                    const CodedDataReader& read_file, std::size_t most_units);
std::optional<std::vector<CodedSize>> coded_item_sizes(const std::vector<FileRange>& ranges,
                                                       const CodedDataReader& read_file, std::size_t most_units);

// Whether the decode delivers an item at the size its ispe declares: every
// parameter set, of hvcC and `in_data`, gives a picture of that size, and
// there is one. An item declaring no size is not held to one.
bool shows_declared_size(const CodedItem& item, std::span<const SpsSizes> in_data);

// The whole reading for a file held in memory: the primary picture, or
// nothing when the reader is unsure.
std::optional<PrimaryPicture> read_heif_bytes(std::span<const std::uint8_t> file);

// A picture size a file declares: the spatial extent of an image item, the
// coded size of an HEVC item's parameter sets, which its decoder allocates
// whatever the extent says, or the output a grid or overlay item's own data
// gives, which libheif allocates as it decodes whatever the primary item's
// size.
struct DeclaredSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Every size the image items of a file held in memory declare, so that a
// decode can be refused before libheif allocates them; nothing when the
// header boxes cannot be read.
std::optional<std::vector<DeclaredSize>> declared_sizes(std::span<const std::uint8_t> file);

}  // namespace quorvex::converter::codecs::heif_boxes
