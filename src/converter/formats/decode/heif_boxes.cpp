/*
 * Reads a HEIF file's boxes, ftyp and then the top-level boxes up to meta, to tell without
 * decoding the primary picture's size after its transformations, the largest picture any property
 * declares, whether it has alpha, its grid descriptor and where each coded item's data lies,
 * answering nothing wherever the container would be refused. read_heif_head works on a growing
 * head: it reports NeedsMore with the byte count wanted until meta is whole, then picture_of
 * checks locations, references and properties. read_heif_bytes runs the same over a whole file in
 * memory and then holds the grid descriptor and each coded item's SPS sizes to what the container
 * declares. declared_sizes lists every size a file declares.
 */
#include "converter/formats/decode/heif_boxes.hpp"

#include <algorithm>
#include <string_view>

#include "converter/formats/decode/heif_hevc_sps.hpp"
#include "converter/formats/decode/heif_meta.hpp"

namespace quorvex::converter::codecs::heif_boxes {
namespace {

// libheif refuses images wider or higher than this while it reads the container.
constexpr std::uint32_t kLargestSide = 32768;

// Every item's data lies inside the file (or idat), as libheif checks when
// it reads the container: a file cut short gets no answer.
bool locations_inside(const Meta& meta, std::uint64_t file_length) {
    // Each check subtracts before it adds, so no sum can wrap. Example: limit 1000, base 900,
    // offset 50, length 60: start is 950 and 60 exceeds the 50 left, so false.
    for (const auto& [id, location] : meta.locations) {
        // Method 1 extents are measured against the idat body; with no idat the limit is 0.
        const std::uint64_t limit = location.method == 1 ? (meta.idat ? meta.idat->body.size() : 0) : file_length;
        for (const Extent& extent : location.extents) {
            if (location.base > limit || extent.offset > limit - location.base) return false;
            const std::uint64_t start = location.base + extent.offset;
            if (extent.length > limit - start) return false;
        }
    }
    return true;
}

// Null when the id names no item.
const Item* find_item(const Meta& meta, std::uint32_t id) {
    const auto found = meta.items.find(id);
    return found == meta.items.end() ? nullptr : &found->second;
}

// Any other type counts as an image, unknown ones too.
bool is_image_type(std::uint32_t type) {
    return type != fourcc("Exif") && type != fourcc("mime") && type != fourcc("uri ");
}

// The properties associated with an item, in order.
std::vector<std::pair<const Box*, bool>> properties_of(const Meta& meta, std::uint32_t id) {
    // Association indices are 1-based into meta.properties; the bool carries the essential flag.
    std::vector<std::pair<const Box*, bool>> properties;
    const auto found = meta.associations.find(id);
    if (found == meta.associations.end()) return properties;
    for (const Association& association : found->second)
        properties.emplace_back(&meta.properties[association.index - 1u], association.essential);
    return properties;
}

// When an item has several properties of the type, the last one wins.
const Box* property_of(const Meta& meta, std::uint32_t id, std::uint32_t type) {
    const Box* last = nullptr;
    for (const auto& [property, essential] : properties_of(meta, id))
        if (property->type == type) last = property;
    return last;
}

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A full box header, then 32-bit width and height; a zero side or one above kLargestSide gives
// nothing.
std::optional<Size> read_ispe(const Box& ispe) {
    Cursor cursor(ispe.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    Size size;
    if (!cursor.full_header(version, flags) || !cursor.u32(size.width) || !cursor.u32(size.height)) return std::nullopt;
    if (size.width == 0 || size.height == 0 || size.width > kLargestSide || size.height > kLargestSide)
        return std::nullopt;
    return size;
}

// The aux type of an auxC property, up to its terminating zero.
std::optional<std::string_view> aux_type(const Box& auxc) {
    Cursor cursor(auxc.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!cursor.full_header(version, flags)) return std::nullopt;
    const Bytes text = cursor.rest();
    const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    // Without a terminating zero there is no type.
    if (end == text.end()) return std::nullopt;
    // The view points into the box body and lives only as long as it.
    return std::string_view(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(end - text.begin()));
}

bool is_alpha_type(std::string_view type) {
    return type == "urn:mpeg:avc:2015:auxid:1" || type == "urn:mpeg:hevc:2015:auxid:1" ||
           type == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
}

// A fraction as libheif's crop computes with it: terms combined without
// reducing, rounded by integer division (towards zero). The rounding of a
// negative value depends on that unreduced form, so the steps below are the
// decode's own, in its order.
struct Fraction {
    std::int64_t n = 0;
    std::int64_t d = 1;
};

// Example: 1/2 + 1/3 gives 5/6, and 1/2 + 2/4 gives 8/8, left unreduced.
Fraction plus(Fraction a, Fraction b) {
    return a.d == b.d ? Fraction{a.n + b.n, a.d} : Fraction{a.n * b.d + b.n * a.d, a.d * b.d};
}
Fraction minus(Fraction a, Fraction b) {
    return a.d == b.d ? Fraction{a.n - b.n, a.d} : Fraction{a.n * b.d - b.n * a.d, a.d * b.d};
}
Fraction plus(Fraction a, std::int64_t v) { return {a.n + v * a.d, a.d}; }
Fraction halved(Fraction a) { return {a.n, a.d * 2}; }
std::int64_t rounded_down(Fraction a) { return a.n / a.d; }
// Adds half the denominator before dividing; example: 3/2 becomes (3 + 1)/2 = 2.
std::int64_t rounded(Fraction a) { return (a.n + a.d / 2) / a.d; }

// One side of the picture cropped to a clean aperture as the decode crops
// it: the first kept index is offset + (extent - 1)/2 - (aperture - 1)/2,
// rounded down across and to the nearest down the picture; the last is that
// index plus aperture - 1, rounded to the nearest; both are then kept inside
// the picture, which must keep two indices or more. Only small fractions are
// answered, well inside the decode's 32-bit arithmetic, and apertures no
// larger than the picture: the decode holds the aperture's own size to its
// limit too.
bool crop_axis(std::uint32_t aperture_n, std::uint32_t aperture_d, std::uint32_t offset_n_bits,
               std::uint32_t offset_d, bool across, std::uint32_t& extent) {
    // Worked across, extent 100, aperture 50/1, offset 0/1: centre is 99/2, start is 99/2 - 49/2 =
    // 50/2, so first is 25; last is 49 + 25 = 74, leaving an extent of 50.
    constexpr std::int64_t kMostDenominator = 64, kMostNumerator = 1 << 20;
    const std::int64_t an = aperture_n, ad = aperture_d, od = offset_d;
    const std::int64_t on = static_cast<std::int32_t>(offset_n_bits);  // the offset is signed
    if (ad < 1 || ad > kMostDenominator || od < 1 || od > kMostDenominator) return false;
    if (an < 1 || an > kMostNumerator || on < -kMostNumerator || on > kMostNumerator) return false;
    if (an > ad * std::int64_t{extent}) return false;
    const Fraction aperture_less_one = plus(Fraction{an, ad}, -1);
    const Fraction centre = plus(Fraction{on, od}, Fraction{std::int64_t{extent} - 1, 2});
    const Fraction start = minus(centre, halved(aperture_less_one));
    std::int64_t first = across ? rounded_down(start) : rounded(start);
    std::int64_t last = rounded(plus(aperture_less_one, first));
    // Clamped after rounding, so an aperture shifted partly outside still keeps the overlap.
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, std::int64_t{extent} - 1);
    if (first >= last) return false;
    extent = static_cast<std::uint32_t>(last - first + 1);
    return true;
}

// Eight 32-bit fields: the width uses fields 0, 1, 4 and 5, the height 2, 3, 6 and 7; a short body
// gives false.
bool crop_to_aperture(const Box& clap, Size& size) {
    Cursor cursor(clap.body);
    std::uint32_t fields[8] = {};
    for (auto& field : fields)
        if (!cursor.u32(field)) return false;
    return crop_axis(fields[0], fields[1], fields[4], fields[5], true, size.width) &&
           crop_axis(fields[2], fields[3], fields[6], fields[7], false, size.height);
}

// The primary item's size after its transformations, in property order.
std::optional<Size> transformed_size(const Meta& meta, std::uint32_t id) {
    // ispe must come first and only once; irot, imir or clap before it, or a second ispe, gives
    // nothing, as does no ispe at all.
    std::optional<Size> size;
    for (const auto& [property, essential] : properties_of(meta, id)) {
        switch (property->type) {
            case fourcc("ispe"):
                if (size || !(size = read_ispe(*property))) return std::nullopt;
                break;
            case fourcc("irot"):
                if (!size || property->body.empty()) return std::nullopt;
                // When bit 0 of the first byte is set, width and height swap.
                if (property->body[0] & 1) std::swap(size->width, size->height);
                break;
            case fourcc("imir"):
                if (!size || property->body.empty()) return std::nullopt;
                // Mirroring needs an ispe and a non-empty body but leaves the size as it is.
                break;
            case fourcc("clap"):
                if (!size || !crop_to_aperture(*property, *size)) return std::nullopt;
                break;
            case fourcc("hvcC"):
            case fourcc("pixi"):
            case fourcc("colr"):
            case fourcc("pasp"):
                break;
            // Non-essential properties of other types are passed over.
            default:
                // Something the decode must obey that this reader does not know.
                if (essential) return std::nullopt;
        }
    }
    return size;
}

// A coded HEVC image the decode can start on: its configuration and its data.
bool is_coded_image(const Meta& meta, std::uint32_t id) {
    // The item must also not be protected.
    const Item* item = find_item(meta, id);
    const auto location = meta.locations.find(id);
    return item && item->type == fourcc("hvc1") && !item->protected_item && property_of(meta, id, fourcc("hvcC")) &&
           location != meta.locations.end() && !location->second.extents.empty();
}

// Where an item's data lies in the file, its extents in order; nothing for
// data in an idat the meta box does not hold.
std::optional<std::vector<FileRange>> file_ranges_of(const Meta& meta, std::uint32_t id) {
    const auto found = meta.locations.find(id);
    // No location gives an empty list, unlike the nothing returned for an idat that is absent.
    if (found == meta.locations.end()) return std::vector<FileRange>{};
    const Location& location = found->second;
    if (location.method == 1 && !meta.idat) return std::nullopt;
    // Example: idat body at 500, base 0, an extent at 10 of length 20: the range is 510 to 530.
    const std::uint64_t base = (location.method == 1 ? meta.idat->body_offset : 0) + location.base;
    std::vector<FileRange> ranges;
    for (const Extent& extent : location.extents) ranges.push_back({base + extent.offset, extent.length});
    return ranges;
}

struct ReferenceFacts {
    bool primary_alpha = false;
    // An alpha auxiliary image pointing at an item other than the primary.
    bool other_alpha = false;
    // The primary's dimg targets, in reference order.
    std::vector<std::uint32_t> tiles;
};

// Thumbnails, auxiliary images and the grid's tiles, each checked as libheif
// checks them while it reads the container.
std::optional<ReferenceFacts> read_reference_facts(const Meta& meta) {
    ReferenceFacts facts;
    bool primary_tiles = false;
    for (const Reference& reference : meta.references) {
        const Item* from = find_item(meta, reference.from);
        // A reference from an unknown item refuses the file; one from a non-image item is skipped.
        if (!from) return std::nullopt;
        if (!is_image_type(from->type)) continue;
        const bool single = reference.to.size() == 1;
        // to is used only by the cases that require a single target.
        const std::uint32_t to = single ? reference.to.front() : 0;
        switch (reference.type) {
            case fourcc("thmb"): {
                if (!single || to == reference.from || !find_item(meta, to) || reference.from == meta.primary)
                    return std::nullopt;
                // libheif refuses a thumbnail that is not smaller than its image.
                const Box* thumb = property_of(meta, reference.from, fourcc("ispe"));
                const Box* master = property_of(meta, to, fourcc("ispe"));
                const auto thumb_size = thumb ? read_ispe(*thumb) : std::nullopt;
                const auto master_size = master ? read_ispe(*master) : std::nullopt;
                // Example: a 160x120 thumbnail of a 160x1000 image is refused, since the widths
                // are equal.
                if (!thumb_size || !master_size || thumb_size->width >= master_size->width ||
                    thumb_size->height >= master_size->height)
                    return std::nullopt;
                break;
            }
            case fourcc("auxl"): {
                const Box* auxc = property_of(meta, reference.from, fourcc("auxC"));
                const auto type = auxc ? aux_type(*auxc) : std::nullopt;
                if (!type || !single || to == reference.from || !find_item(meta, to) || reference.from == meta.primary)
                    return std::nullopt;
                // Auxiliary images of other types pass without further checks.
                if (!is_alpha_type(*type)) break;
                if (to != meta.primary) {
                    facts.other_alpha = true;
                } else {
                    // The alpha image: coded, or a grid of coded tiles like its image.
                    if (from->type != fourcc("grid") && !is_coded_image(meta, reference.from)) return std::nullopt;
                    facts.primary_alpha = true;
                }
                break;
            }
            case fourcc("dimg"):
                // Only the primary's dimg counts; a second one, or one without targets, refuses.
                if (reference.from != meta.primary) break;
                if (primary_tiles || reference.to.empty()) return std::nullopt;
                primary_tiles = true;
                facts.tiles = reference.to;
                break;
            default: break;
        }
    }
    return facts;
}

std::optional<PrimaryPicture> picture_of(const Meta& meta, std::uint64_t file_length) {
    if (!locations_inside(meta, file_length)) return std::nullopt;
    const Item* primary = find_item(meta, meta.primary);
    if (!primary || primary->hidden || primary->protected_item) return std::nullopt;
    const bool grid = primary->type == fourcc("grid");
    if (!grid && !is_coded_image(meta, meta.primary)) return std::nullopt;
    // libheif refuses images beyond its size limit wherever they are.
    Size largest;
    // Compared by pixel count; on a tie the earlier size stays.
    const auto consider = [&](Size size) {
        if (std::uint64_t{size.width} * size.height > std::uint64_t{largest.width} * largest.height) largest = size;
    };
    // Every ispe and hvcC in the file counts, not only the primary's, and one bad ispe anywhere
    // refuses.
    for (const Box& property : meta.properties) {
        if (property.type == fourcc("hvcC")) {
            for (const CodedSize& coded : hvcc_coded_sizes(property.body)) consider({coded.width, coded.height});
            continue;
        }
        if (property.type != fourcc("ispe")) continue;
        const auto size = read_ispe(property);
        if (!size) return std::nullopt;
        consider(*size);
    }

    const auto references = read_reference_facts(meta);
    if (!references) return std::nullopt;
    const auto size = transformed_size(meta, meta.primary);
    if (!size) return std::nullopt;
    // grid and coded_items are filled in below.
    PrimaryPicture picture{size->width,    size->height, largest.width, largest.height, references->primary_alpha,
                           std::nullopt, {}};
    // Every hvc1 item is listed, tiles, thumbnails and auxiliary images alike.
    for (const auto& [id, item] : meta.items) {
        if (item.type != fourcc("hvc1")) continue;
        auto ranges = file_ranges_of(meta, id);
        if (!ranges) return std::nullopt;
        CodedItem coded{std::move(*ranges), std::nullopt, {}};
        if (const Box* ispe = property_of(meta, id, fourcc("ispe"))) {
            const auto declared = read_ispe(*ispe);
            if (!declared) return std::nullopt;
            coded.declared = CodedSize{declared->width, declared->height};
        }
        // configured holds the sizes hvcC's SPS declares; those in the data are checked by
        // read_heif_bytes.
        if (const Box* hvcc = property_of(meta, id, fourcc("hvcC"))) coded.configured = hvcc_sps_sizes(hvcc->body);
        picture.coded_items.push_back(std::move(coded));
    }
    if (!grid) return picture;

    // A grid's alpha may come from its tiles; not answered here. Each tile
    // declares its size, which its coded picture is then held to.
    if (references->other_alpha || references->tiles.empty()) return std::nullopt;
    for (const std::uint32_t tile : references->tiles)
        if (!is_coded_image(meta, tile) || !property_of(meta, tile, fourcc("ispe"))) return std::nullopt;
    const auto location = meta.locations.find(meta.primary);
    // The grid's own data must be one extent of 8 to 64 bytes.
    if (location == meta.locations.end() || location->second.extents.size() != 1) return std::nullopt;
    const Extent& extent = location->second.extents.front();
    if (extent.length < 8 || extent.length > 64) return std::nullopt;
    // transformed_size already held the primary to exactly one valid ispe, so this lookup and its
    // read both succeed.
    const auto base_size = read_ispe(*property_of(meta, meta.primary, fourcc("ispe")));
    std::uint64_t offset = location->second.base + extent.offset;
    // A method-1 extent of 8 bytes or more passed locations_inside only with an idat, so meta.idat
    // is present here.
    if (location->second.method == 1) offset += meta.idat->body_offset;
    // The tile count is later compared with rows times columns by grid_descriptor_agrees.
    picture.grid = GridDescriptor{offset, static_cast<std::uint32_t>(extent.length), base_size->width,
                                  base_size->height, static_cast<std::uint32_t>(references->tiles.size())};
    return picture;
}

// Only the compatible brands after the major brand and minor version are searched.
bool compatible_brand(Bytes ftyp_body) {
    Cursor cursor(ftyp_body);
    std::uint32_t major = 0, minor = 0, brand = 0;
    if (!cursor.u32(major) || !cursor.u32(minor)) return false;
    while (cursor.u32(brand))
        if (brand == fourcc("heic") || brand == fourcc("heix") || brand == fourcc("mif1")) return true;
    return false;
}

}  // namespace

// cap bounds how far the head may be asked to grow; file_length bounds every box end.
HeadReading read_heif_head(std::span<const std::uint8_t> head, std::uint64_t file_length, std::uint64_t cap) {
    HeadReading reading;
    // Asks for more only when end lies within both cap and the file and beyond what head holds;
    // otherwise the reading is returned as it stands.
    const auto need = [&](std::uint64_t end) {
        if (end <= cap && end <= file_length && end > head.size()) {
            reading.status = HeadStatus::NeedsMore;
            reading.wanted = end;
        }
        return reading;
    };
    // ftyp first, then the top-level boxes up to meta (mdat skipped unread).
    std::uint64_t offset = 0;
    bool first = true;
    for (;;) {
        BoxHeader header;
        const HeaderRead read = read_box_header(head, offset, header);
        // A cut-off header asks for 32 bytes past its start, clipped to the file. Example: a
        // 16384-byte head and an mdat ending at 2,000,000 in a longer file: if the header there
        // reads Short, wanted becomes 2,000,032 when cap allows it.
        if (read == HeaderRead::Short) return need(std::min(offset + 32, file_length));
        // A bad header or a box running past the file ends the reading as it stands.
        if (read == HeaderRead::Bad || header.length > file_length || offset > file_length - header.length)
            return reading;
        const std::uint64_t end = offset + header.length;
        const auto start = static_cast<std::size_t>(offset + header.header_length);
        if (first) {
            // The file must open with ftyp, read whole before any later box.
            if (header.type != fourcc("ftyp")) return reading;
            if (end > head.size()) return need(end);
            if (!compatible_brand(head.subspan(start, static_cast<std::size_t>(end) - start))) return reading;
        }
        first = false;
        if (header.type == fourcc("meta")) {
            if (end > head.size()) return need(end);
            // start is the body's offset in the file, which idat locations later add.
            const Box meta_box{header.type, head.subspan(start, static_cast<std::size_t>(end) - start), start};
            Meta meta;
            if (!read_meta(meta_box, meta)) return reading;
            const auto picture = picture_of(meta, file_length);
            if (!picture) return reading;
            reading.status = HeadStatus::Complete;
            reading.picture = *picture;
            return reading;
        }
        // Bodies of other boxes, mdat included, are skipped without being read.
        offset = end;
    }
}

bool grid_descriptor_agrees(std::span<const std::uint8_t> bytes, const GridDescriptor& grid) {
    Cursor cursor(bytes);
    std::uint8_t version = 0, flags = 0, rows = 0, columns = 0;
    // Version must be 0; rows and columns are stored less one.
    if (!cursor.u8(version) || !cursor.u8(flags) || !cursor.u8(rows) || !cursor.u8(columns) || version != 0)
        return false;
    std::uint32_t width = 0, height = 0;
    if (flags & 1) {
        if (!cursor.u32(width) || !cursor.u32(height)) return false;
    } else {
        std::uint16_t narrow_width = 0, narrow_height = 0;
        if (!cursor.u16(narrow_width) || !cursor.u16(narrow_height)) return false;
        width = narrow_width, height = narrow_height;
    }
    // Example: stored rows 1 and columns 2 make 2 x 3 = 6 tiles.
    const std::uint32_t tiles = (std::uint32_t{rows} + 1) * (std::uint32_t{columns} + 1);
    return width == grid.width && height == grid.height && tiles == grid.tiles;
}

namespace {

// The first extent of an item's bytes, in the file or in idat: enough for
// the few fields at the start of a grid's or an overlay's data.
std::optional<Bytes> item_data(const Meta& meta, std::uint32_t id, Bytes file) {
    const auto found = meta.locations.find(id);
    if (found == meta.locations.end() || found->second.extents.empty()) return std::nullopt;
    const Location& location = found->second;
    // With no idat the holder is empty, so any method-1 extent fails the bounds checks.
    const Bytes holder = location.method == 1 ? (meta.idat ? meta.idat->body : Bytes{}) : file;
    const Extent& extent = location.extents.front();
    if (location.base > holder.size() || extent.offset > holder.size() - location.base) return std::nullopt;
    const std::uint64_t start = location.base + extent.offset;
    if (extent.length > holder.size() - start) return std::nullopt;
    return holder.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(extent.length));
}

// The output size a grid (after rows and columns) or an overlay (after its
// fill colour) declares: 16-bit fields, or 32-bit ones when flag 1 is set.
std::optional<DeclaredSize> derived_output(Bytes data, bool overlay) {
    Cursor cursor(data);
    std::uint8_t version = 0, flags = 0;
    if (!cursor.u8(version) || !cursor.u8(flags)) return std::nullopt;
    // Two bytes for a grid, eight for an overlay.
    if (!cursor.skip(overlay ? 8 : 2)) return std::nullopt;
    DeclaredSize size;
    if (flags & 1) {
        if (!cursor.u32(size.width) || !cursor.u32(size.height)) return std::nullopt;
    } else {
        std::uint16_t width = 0, height = 0;
        if (!cursor.u16(width) || !cursor.u16(height)) return std::nullopt;
        size = {width, height};
    }
    return size;
}

}  // namespace

std::optional<std::vector<DeclaredSize>> declared_sizes(std::span<const std::uint8_t> file) {
    std::uint64_t offset = 0;
    BoxHeader header;
    // Walks top-level boxes until meta; a bad header, a box past the end, or no meta gives
    // nothing.
    for (;; offset += header.length) {
        if (read_box_header(file, offset, header) != HeaderRead::Ok || header.length > file.size() - offset)
            return std::nullopt;
        if (header.type == fourcc("meta")) break;
    }
    const auto start = static_cast<std::size_t>(offset + header.header_length);
    const Box meta_box{header.type, file.subspan(start, static_cast<std::size_t>(header.length - header.header_length)),
                       start};
    Meta meta;
    if (!read_meta(meta_box, meta)) return std::nullopt;

    std::vector<DeclaredSize> sizes;
    for (const Box& property : meta.properties) {
        if (property.type == fourcc("hvcC")) {
            for (const CodedSize& coded : hvcc_coded_sizes(property.body)) sizes.push_back({coded.width, coded.height});
            continue;
        }
        if (property.type != fourcc("ispe")) continue;
        Cursor cursor(property.body);
        std::uint8_t version = 0;
        std::uint32_t flags = 0;
        DeclaredSize size;
        // Unlike read_ispe, neither zero nor the side limit is refused here, and a short ispe is
        // skipped instead of failing.
        if (cursor.full_header(version, flags) && cursor.u32(size.width) && cursor.u32(size.height))
            sizes.push_back(size);
    }
    // Copies from the in-memory file; a range past its end gives false.
    const auto read_file = [file](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (offset > file.size() || out.size() > file.size() - offset) return false;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    };
    for (const auto& [id, item] : meta.items) {
        if (item.type != fourcc("hvc1")) continue;
        // Data libheif cannot read whole is never decoded.
        const auto ranges = file_ranges_of(meta, id);
        // An item whose data cannot be read contributes nothing; it does not refuse the file.
        const auto coded = ranges ? coded_item_sizes(*ranges, read_file, SIZE_MAX) : std::nullopt;
        if (!coded) continue;
        for (const CodedSize& size : *coded) sizes.push_back({size.width, size.height});
    }
    for (const auto& [id, item] : meta.items) {
        const bool grid = item.type == fourcc("grid"), overlay = item.type == fourcc("iovl");
        if (!grid && !overlay) continue;
        const auto data = item_data(meta, id, file);
        const auto size = data ? derived_output(*data, overlay) : std::nullopt;
        // A grid or overlay whose size cannot be read refuses the whole list.
        if (!size) return std::nullopt;
        sizes.push_back(*size);
    }
    return sizes;
}

std::optional<std::vector<CodedSize>> coded_item_sizes(const std::vector<FileRange>& ranges,
                                                       const CodedDataReader& read_file, std::size_t most_units) {
    const auto sizes = coded_item_sps(ranges, read_file, most_units);
    // The SPS sizes are reduced to coded sizes by coded_of.
    return sizes ? std::optional(coded_of(*sizes)) : std::nullopt;
}

bool shows_declared_size(const CodedItem& item, std::span<const SpsSizes> in_data) {
    // An item with ispe but no SPS size from hvcC or its data fails; otherwise every output size
    // must equal the declared one.
    if (!item.declared) return true;
    if (item.configured.empty() && in_data.empty()) return false;
    const auto shows = [&item](const SpsSizes& sps) { return sps.output == item.declared; };
    return std::ranges::all_of(item.configured, shows) && std::ranges::all_of(in_data, shows);
}

std::optional<std::vector<SpsSizes>> coded_item_sps(const std::vector<FileRange>& ranges,
                                                    const CodedDataReader& read_file, std::size_t most_units) {
    std::uint64_t length = 0;
    for (const FileRange& range : ranges) {
        // The total length is checked against wrapping before the ranges are joined.
        if (range.length > UINT64_MAX - length) return std::nullopt;
        length += range.length;
    }
    // Reads across the joints of the ranges.
    const auto read = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        // Example: ranges {100, 10} and {500, 20}, reading 5 bytes at offset 8: 2 bytes come from
        // 108, then 3 from 500.
        for (const FileRange& range : ranges) {
            if (out.empty()) break;
            if (offset >= range.length) {
                offset -= range.length;
                continue;
            }
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), range.length - offset));
            if (!read_file(range.offset + offset, out.first(count))) return false;
            out = out.subspan(count);
            offset = 0;
        }
        // True only when every requested byte was read; a read past the total length fails.
        return out.empty();
    };
    return coded_data_sps_sizes(length, read, most_units);
}

std::optional<PrimaryPicture> read_heif_bytes(std::span<const std::uint8_t> file) {
    // With head and cap both the whole file, need never asks for more, so the status is Complete
    // or not.
    const HeadReading reading = read_heif_head(file, file.size(), file.size());
    if (reading.status != HeadStatus::Complete) return std::nullopt;
    if (const auto& grid = reading.picture.grid) {
        // The grid's range is checked against the file before its descriptor is compared.
        if (grid->offset > file.size() || grid->length > file.size() - grid->offset) return std::nullopt;
        if (!grid_descriptor_agrees(file.subspan(static_cast<std::size_t>(grid->offset), grid->length), *grid))
            return std::nullopt;
    }
    const auto read_file = [file](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (offset > file.size() || out.size() > file.size() - offset) return false;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    };
    for (const CodedItem& item : reading.picture.coded_items) {
        const auto in_data = coded_item_sps(item.ranges, read_file, SIZE_MAX);
        // Every coded item's data must read and show its declared size, or nothing is answered.
        if (!in_data || !shows_declared_size(item, *in_data)) return std::nullopt;
    }
    return reading.picture;
}

}  // namespace quorvex::converter::codecs::heif_boxes
