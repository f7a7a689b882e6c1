// HEIF/HEIC facts from the head of the file: our own reading of the header
// boxes (heif_boxes), grown from a small first read up to a fixed cap, so a
// photo of many megabytes is answered from its first few kilobytes and the
// headers of the NAL units of its coded items.

#include <algorithm>
#include <new>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/heif_boxes.hpp"
#include "converter/formats/decode/layout_rules.hpp"

namespace quorvex::converter::codecs {
namespace {

using heif_boxes::HeadStatus;

// Most files keep ftyp and meta in their first kilobytes; a meta box with
// hundreds of tiles and thumbnails needs more. Beyond the cap the full
// decode speaks.
constexpr std::uint64_t kHeadCap = 1024 * 1024;

// An HEVC item holds a slice or two per picture; one holding more is left to
// the full decode rather than read unit by unit.
constexpr std::size_t kMostUnitsPerItem = 64;

// The grid's descriptor from the head when it lies there, else its few bytes.
bool grid_agrees(decode_io::FileRanges& file, const decode_io::ByteBuffer& head,
                 const heif_boxes::GridDescriptor& grid) {
    if (grid.offset <= head.size() && grid.length <= head.size() - grid.offset)
        return heif_boxes::grid_descriptor_agrees(
            std::span(head).subspan(static_cast<std::size_t>(grid.offset), grid.length), grid);
    std::uint8_t bytes[64];
    const auto wanted = std::span(bytes).first(std::min<std::size_t>(grid.length, sizeof bytes));
    const auto got = file.read_at(grid.offset, wanted);
    return got && *got == wanted.size() && heif_boxes::grid_descriptor_agrees(wanted, grid);
}

// The header's primary picture, once every picture it declares passed the
// decode limit as the decode holds it; `coded_pixels` gains the largest size
// an item's parameter sets code, and `declared_holds` turns false when an
// item is delivered at another size than its ispe declares.
std::optional<heif_boxes::PrimaryPicture> checked_picture(decode_io::FileRanges& file, std::uint64_t& coded_pixels,
                                                          bool& declared_holds) {
    decode_io::ByteBuffer head;
    if (!decode_io::read_head(file, head, decode_io::kFirstHead) || head.empty()) return std::nullopt;
    for (;;) {
        const auto reading = heif_boxes::read_heif_head(head, file.length(), kHeadCap);
        if (reading.status == HeadStatus::Unsure) return std::nullopt;
        if (reading.status == HeadStatus::NeedsMore) {
            const std::size_t before = head.size();
            const std::uint64_t wanted = std::min(std::max(reading.wanted, std::uint64_t{before} * 4), kHeadCap);
            if (!decode_io::read_head(file, head, wanted) || head.size() == before) return std::nullopt;
            continue;
        }
        const auto& picture = reading.picture;
        if (picture.grid && !grid_agrees(file, head, *picture.grid)) return std::nullopt;
        // The decode refuses a picture over the decode limit before decoding it.
        const PixelLayout layout = heif_layout(picture.has_alpha);
        if (!check_allocation(picture.width, picture.height, layout) ||
            !check_allocation(picture.largest_width, picture.largest_height, layout))
            return std::nullopt;
        // So it does for the parameter sets within an item's coded data. The
        // decode delivers each item at the size its parameter sets code,
        // which its ispe must name for the answer to hold.
        const auto read_file = [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
            const auto got = file.read_at(offset, out);
            return got && *got == out.size();
        };
        for (const auto& item : picture.coded_items) {
            const auto sizes = heif_boxes::coded_item_sps(item.ranges, read_file, kMostUnitsPerItem);
            if (!sizes) return std::nullopt;
            declared_holds = declared_holds && heif_boxes::shows_declared_size(item, *sizes);
            for (const auto& size : *sizes) {
                if (!check_allocation(size.coded.width, size.coded.height, layout)) return std::nullopt;
                coded_pixels = std::max(coded_pixels, std::uint64_t{size.coded.width} * size.coded.height);
            }
        }
        return picture;
    }
}

}  // namespace

std::optional<ImageFacts> heif_header_facts(decode_io::FileRanges& file) {
    std::uint64_t coded_pixels = 0;
    bool declared_holds = true;
    const auto picture = checked_picture(file, coded_pixels, declared_holds);
    if (!picture || !declared_holds) return std::nullopt;
    return facts_of_layout(heif_layout(picture->has_alpha), picture->width, picture->height);
}

std::optional<std::uint64_t> heif_header_largest_pixels(decode_io::FileRanges& file) {
    std::uint64_t largest = 0;
    bool declared_holds = true;  // the pixels held are the coded ones either way
    const auto picture = checked_picture(file, largest, declared_holds);
    if (!picture) return std::nullopt;
    largest = std::max(largest, std::uint64_t{picture->width} * picture->height);
    return std::max(largest, std::uint64_t{picture->largest_width} * picture->largest_height);
}

}  // namespace quorvex::converter::codecs
