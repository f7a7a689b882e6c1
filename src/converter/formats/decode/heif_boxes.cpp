#include "converter/formats/decode/heif_boxes.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace quorvex::converter::codecs::heif_boxes {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t fourcc(const char (&code)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(code[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(code[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(code[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(code[3])};
}

// libheif refuses images wider or higher than this while it reads the container.
constexpr std::uint32_t kLargestSide = 32768;
// libheif's limit on the extents of one item.
constexpr std::size_t kMostExtents = 32;

// Big-endian fields read from a span; every read checks what is left.
class Cursor {
public:
    explicit Cursor(Bytes bytes) : bytes_(bytes) {}

    bool u8(std::uint8_t& value) { return take(1, value); }
    bool u16(std::uint16_t& value) { return take(2, value); }
    bool u32(std::uint32_t& value) { return take(4, value); }
    bool u64(std::uint64_t& value) { return take(8, value); }
    // A field of 0, 2, 4 or 8 bytes, as iloc declares its sizes.
    bool sized(unsigned size, std::uint64_t& value) {
        value = 0;
        if (size == 0) return true;
        if (size != 2 && size != 4 && size != 8) return false;
        return take(size, value);
    }
    // Version and flags of a full box.
    bool full_header(std::uint8_t& version, std::uint32_t& flags) {
        std::uint32_t word = 0;
        if (!u32(word)) return false;
        version = static_cast<std::uint8_t>(word >> 24);
        flags = word & 0xFFFFFF;
        return true;
    }
    // An item id of 16 bits, or of 32 when `wide`.
    bool item_id(bool wide, std::uint32_t& id) {
        if (wide) return u32(id);
        std::uint16_t narrow = 0;
        if (!u16(narrow)) return false;
        id = narrow;
        return true;
    }
    bool skip(std::size_t count) {
        if (count > left()) return false;
        position_ += count;
        return true;
    }
    std::size_t position() const { return position_; }
    std::size_t left() const { return bytes_.size() - position_; }
    Bytes rest() const { return bytes_.subspan(position_); }

private:
    template <typename T>
    bool take(std::size_t size, T& value) {
        if (size > left()) return false;
        T result = 0;
        for (std::size_t i = 0; i < size; ++i) result = static_cast<T>(result << 8 | bytes_[position_ + i]);
        position_ += size;
        value = result;
        return true;
    }

    Bytes bytes_;
    std::size_t position_ = 0;
};

struct Box {
    std::uint32_t type = 0;
    Bytes body;
    std::uint64_t body_offset = 0;  // in the file
};

// The header of the box at `offset` of `bytes`: its type, header length and
// whole length (nothing for a box running to the end of the file, size 0).
struct BoxHeader {
    std::uint32_t type = 0;
    std::uint64_t header_length = 0;
    std::uint64_t length = 0;
};

enum class HeaderRead { Ok, Short, Bad };

HeaderRead read_box_header(Bytes bytes, std::uint64_t offset, BoxHeader& header) {
    if (offset > bytes.size()) return HeaderRead::Short;
    Cursor cursor(bytes.subspan(static_cast<std::size_t>(offset)));
    std::uint32_t size32 = 0;
    if (!cursor.u32(size32) || !cursor.u32(header.type)) return HeaderRead::Short;
    header.length = size32;
    if (size32 == 1 && !cursor.u64(header.length)) return HeaderRead::Short;
    if (header.type == fourcc("uuid") && !cursor.skip(16)) return HeaderRead::Short;
    header.header_length = cursor.position();
    if (size32 == 0) return HeaderRead::Bad;
    if (header.length < header.header_length) return HeaderRead::Bad;
    return HeaderRead::Ok;
}

// The boxes that fill `body` exactly; false for a box that overruns it.
bool split_boxes(Bytes body, std::uint64_t body_offset, std::vector<Box>& boxes) {
    std::uint64_t offset = 0;
    while (offset < body.size()) {
        BoxHeader header;
        if (read_box_header(body, offset, header) != HeaderRead::Ok) return false;
        if (header.length > body.size() - offset) return false;
        const auto start = static_cast<std::size_t>(offset + header.header_length);
        const auto length = static_cast<std::size_t>(header.length - header.header_length);
        boxes.push_back({header.type, body.subspan(start, length), body_offset + start});
        offset += header.length;
    }
    return true;
}

struct Item {
    std::uint32_t type = 0;  // 0 when the entry does not say (infe before version 2)
    bool hidden = false;
    bool protected_item = false;
};

struct Reference {
    std::uint32_t type = 0;
    std::uint32_t from = 0;
    std::vector<std::uint32_t> to;
};

struct Association {
    std::uint16_t index = 0;  // into the properties, from 1
    bool essential = false;
};

struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Location {
    std::uint8_t method = 0;  // 0: in the file, 1: in idat
    std::uint64_t base = 0;
    std::vector<Extent> extents;
};

struct Meta {
    std::uint32_t primary = 0;
    std::map<std::uint32_t, Item> items;
    std::vector<Reference> references;
    std::vector<Box> properties;
    std::map<std::uint32_t, std::vector<Association>> associations;
    std::map<std::uint32_t, Location> locations;
    std::optional<Box> idat;
};

// The one box of `type` among `boxes`; false when there are several, or
// none and it is required.
bool only_box(const std::vector<Box>& boxes, std::uint32_t type, bool required, std::optional<Box>& found) {
    for (const Box& box : boxes) {
        if (box.type != type) continue;
        if (found) return false;
        found = box;
    }
    return found || !required;
}

bool read_handler(const Box& hdlr) {
    Cursor cursor(hdlr.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0, pre_defined = 0, handler = 0;
    return cursor.full_header(version, flags) && cursor.u32(pre_defined) && cursor.u32(handler) &&
           handler == fourcc("pict");
}

bool read_primary(const Box& pitm, Meta& meta) {
    Cursor cursor(pitm.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    return cursor.full_header(version, flags) && cursor.item_id(version != 0, meta.primary);
}

bool read_item_infos(const Box& iinf, Meta& meta) {
    Cursor cursor(iinf.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0, count = 0;
    if (!cursor.full_header(version, flags) || !cursor.item_id(version != 0, count)) return false;
    std::vector<Box> entries;
    if (!split_boxes(cursor.rest(), iinf.body_offset + cursor.position(), entries)) return false;
    for (const Box& entry : entries) {
        if (entry.type != fourcc("infe")) continue;
        Cursor fields(entry.body);
        std::uint8_t infe_version = 0;
        std::uint32_t infe_flags = 0, id = 0;
        std::uint16_t protection = 0;
        Item item;
        if (!fields.full_header(infe_version, infe_flags)) return false;
        if (infe_version >= 2) {
            if (!fields.item_id(infe_version > 2, id) || !fields.u16(protection) || !fields.u32(item.type))
                return false;
        } else if (!fields.item_id(false, id) || !fields.u16(protection)) {
            return false;
        }
        item.hidden = (infe_flags & 1) != 0;
        item.protected_item = protection != 0;
        if (!meta.items.emplace(id, item).second) return false;
    }
    return true;
}

bool read_references(const Box& iref, Meta& meta) {
    Cursor cursor(iref.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!cursor.full_header(version, flags)) return false;
    std::vector<Box> boxes;
    if (!split_boxes(cursor.rest(), iref.body_offset + cursor.position(), boxes)) return false;
    for (const Box& box : boxes) {
        Cursor fields(box.body);
        Reference reference{box.type, 0, {}};
        std::uint16_t count = 0;
        if (!fields.item_id(version != 0, reference.from) || !fields.u16(count)) return false;
        // Only as many ids as the box holds, before making room for them.
        if (std::size_t{count} * (version != 0 ? 4 : 2) > fields.left()) return false;
        reference.to.resize(count);
        for (auto& to : reference.to)
            if (!fields.item_id(version != 0, to)) return false;
        meta.references.push_back(std::move(reference));
    }
    return true;
}

bool read_associations(const Box& ipma, Meta& meta) {
    Cursor cursor(ipma.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0, count = 0;
    if (!cursor.full_header(version, flags) || !cursor.u32(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        std::uint8_t associations = 0;
        if (!cursor.item_id(version >= 1, id) || !cursor.u8(associations)) return false;
        std::vector<Association> list;
        for (unsigned a = 0; a < associations; ++a) {
            Association association;
            if (flags & 1) {
                std::uint16_t word = 0;
                if (!cursor.u16(word)) return false;
                association = {static_cast<std::uint16_t>(word & 0x7FFF), (word & 0x8000) != 0};
            } else {
                std::uint8_t byte = 0;
                if (!cursor.u8(byte)) return false;
                association = {static_cast<std::uint16_t>(byte & 0x7F), (byte & 0x80) != 0};
            }
            // libheif refuses an association with no property or one beyond them.
            if (association.index == 0 || association.index > meta.properties.size()) return false;
            list.push_back(association);
        }
        if (!meta.associations.emplace(id, std::move(list)).second) return false;
    }
    return true;
}

bool read_properties(const Box& iprp, Meta& meta) {
    std::vector<Box> children;
    if (!split_boxes(iprp.body, iprp.body_offset, children)) return false;
    std::optional<Box> ipco, ipma;
    if (!only_box(children, fourcc("ipco"), true, ipco) || !only_box(children, fourcc("ipma"), true, ipma))
        return false;
    return split_boxes(ipco->body, ipco->body_offset, meta.properties) && read_associations(*ipma, meta);
}

bool read_locations(const Box& iloc, Meta& meta) {
    Cursor cursor(iloc.body);
    std::uint8_t version = 0, sizes = 0, more_sizes = 0;
    std::uint32_t flags = 0, count = 0;
    if (!cursor.full_header(version, flags) || version > 2) return false;
    if (!cursor.u8(sizes) || !cursor.u8(more_sizes) || !cursor.item_id(version == 2, count)) return false;
    const unsigned offset_size = sizes >> 4, length_size = sizes & 15, base_size = more_sizes >> 4;
    const unsigned index_size = version >= 1 ? (more_sizes & 15) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        Location location;
        if (!cursor.item_id(version == 2, id)) return false;
        if (version >= 1) {
            std::uint16_t method = 0;
            if (!cursor.u16(method)) return false;
            location.method = static_cast<std::uint8_t>(method & 15);
        }
        std::uint16_t data_reference = 0, extents = 0;
        if (!cursor.u16(data_reference) || !cursor.sized(base_size, location.base) || !cursor.u16(extents))
            return false;
        // Data in another file or in another item: not read here.
        if (data_reference != 0 || location.method > 1 || extents > kMostExtents) return false;
        for (unsigned e = 0; e < extents; ++e) {
            std::uint64_t index = 0;
            Extent extent;
            if (!cursor.sized(index_size, index) || !cursor.sized(offset_size, extent.offset) ||
                !cursor.sized(length_size, extent.length))
                return false;
            location.extents.push_back(extent);
        }
        if (!meta.locations.emplace(id, std::move(location)).second) return false;
    }
    return true;
}

bool read_meta(const Box& meta_box, Meta& meta) {
    Cursor cursor(meta_box.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!cursor.full_header(version, flags) || version != 0) return false;
    std::vector<Box> children;
    if (!split_boxes(cursor.rest(), meta_box.body_offset + cursor.position(), children)) return false;
    std::optional<Box> hdlr, pitm, iinf, iref, iprp, iloc;
    if (!only_box(children, fourcc("hdlr"), true, hdlr) || !only_box(children, fourcc("pitm"), true, pitm) ||
        !only_box(children, fourcc("iinf"), true, iinf) || !only_box(children, fourcc("iref"), false, iref) ||
        !only_box(children, fourcc("iprp"), true, iprp) || !only_box(children, fourcc("iloc"), true, iloc) ||
        !only_box(children, fourcc("idat"), false, meta.idat))
        return false;
    return read_handler(*hdlr) && read_primary(*pitm, meta) && read_item_infos(*iinf, meta) &&
           (!iref || read_references(*iref, meta)) && read_properties(*iprp, meta) && read_locations(*iloc, meta);
}

// Every item's data lies inside the file (or idat), as libheif checks when
// it reads the container: a file cut short gets no answer.
bool locations_inside(const Meta& meta, std::uint64_t file_length) {
    for (const auto& [id, location] : meta.locations) {
        const std::uint64_t limit = location.method == 1 ? (meta.idat ? meta.idat->body.size() : 0) : file_length;
        for (const Extent& extent : location.extents) {
            if (location.base > limit || extent.offset > limit - location.base) return false;
            const std::uint64_t start = location.base + extent.offset;
            if (extent.length > limit - start) return false;
        }
    }
    return true;
}

const Item* find_item(const Meta& meta, std::uint32_t id) {
    const auto found = meta.items.find(id);
    return found == meta.items.end() ? nullptr : &found->second;
}

bool is_image_type(std::uint32_t type) {
    return type != fourcc("Exif") && type != fourcc("mime") && type != fourcc("uri ");
}

// The properties associated with an item, in order.
std::vector<std::pair<const Box*, bool>> properties_of(const Meta& meta, std::uint32_t id) {
    std::vector<std::pair<const Box*, bool>> properties;
    const auto found = meta.associations.find(id);
    if (found == meta.associations.end()) return properties;
    for (const Association& association : found->second)
        properties.emplace_back(&meta.properties[association.index - 1u], association.essential);
    return properties;
}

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
    if (end == text.end()) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(end - text.begin()));
}

bool is_alpha_type(std::string_view type) {
    return type == "urn:mpeg:avc:2015:auxid:1" || type == "urn:mpeg:hevc:2015:auxid:1" ||
           type == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
}

// Cropping as libheif crops to a clean aperture: left and right are
// floor(offset + (width - 1)/2 ∓ (aperture - 1)/2), and so on. Only plain
// apertures are answered: small fractions, inside the picture, and giving
// the size libheif also reports for the image before decoding it.
bool crop_to_aperture(const Box& clap, Size& size) {
    Cursor cursor(clap.body);
    std::uint32_t fields[8] = {};
    for (auto& field : fields)
        if (!cursor.u32(field)) return false;
    constexpr std::int64_t kMostDenominator = 64, kMostNumerator = 1 << 20;
    const auto axis = [&](std::uint32_t aperture_n, std::uint32_t aperture_d, std::uint32_t offset_n_bits,
                          std::uint32_t offset_d, std::uint32_t& extent) {
        const std::int64_t an = aperture_n, ad = aperture_d, od = offset_d;
        const std::int64_t on = static_cast<std::int32_t>(offset_n_bits);
        if (ad < 1 || ad > kMostDenominator || od < 1 || od > kMostDenominator) return false;
        if (an < 1 || an > kMostNumerator || on < -kMostNumerator || on > kMostNumerator) return false;
        // Both ends over the common denominator 2·od·ad.
        const std::int64_t denominator = 2 * od * ad;
        const std::int64_t centre = 2 * on * ad + (std::int64_t{extent} - 1) * od * ad;
        const std::int64_t half = (an - ad) * od;
        const std::int64_t low = centre - half, high = centre + half;
        if (low < 0 || high < low) return false;
        const std::int64_t first = low / denominator, last = high / denominator;
        if (last > std::int64_t{extent} - 1 || first >= last) return false;
        const std::int64_t cropped = last - first + 1;
        if (cropped != (an + ad / 2) / ad) return false;
        extent = static_cast<std::uint32_t>(cropped);
        return true;
    };
    return axis(fields[0], fields[1], fields[4], fields[5], size.width) &&
           axis(fields[2], fields[3], fields[6], fields[7], size.height);
}

// The primary item's size after its transformations, in property order.
std::optional<Size> transformed_size(const Meta& meta, std::uint32_t id) {
    std::optional<Size> size;
    for (const auto& [property, essential] : properties_of(meta, id)) {
        switch (property->type) {
            case fourcc("ispe"):
                if (size || !(size = read_ispe(*property))) return std::nullopt;
                break;
            case fourcc("irot"):
                if (!size || property->body.empty()) return std::nullopt;
                if (property->body[0] & 1) std::swap(size->width, size->height);
                break;
            case fourcc("imir"):
                if (!size || property->body.empty()) return std::nullopt;
                break;
            case fourcc("clap"):
                if (!size || !crop_to_aperture(*property, *size)) return std::nullopt;
                break;
            case fourcc("hvcC"):
            case fourcc("pixi"):
            case fourcc("colr"):
            case fourcc("pasp"):
                break;
            default:
                // Something the decode must obey that this reader does not know.
                if (essential) return std::nullopt;
        }
    }
    return size;
}

// A coded HEVC image the decode can start on: its configuration and its data.
bool is_coded_image(const Meta& meta, std::uint32_t id) {
    const Item* item = find_item(meta, id);
    const auto location = meta.locations.find(id);
    return item && item->type == fourcc("hvc1") && !item->protected_item && property_of(meta, id, fourcc("hvcC")) &&
           location != meta.locations.end() && !location->second.extents.empty();
}

struct ReferenceFacts {
    bool primary_alpha = false;
    bool other_alpha = false;
    std::vector<std::uint32_t> tiles;
};

// Thumbnails, auxiliary images and the grid's tiles, each checked as libheif
// checks them while it reads the container.
std::optional<ReferenceFacts> read_reference_facts(const Meta& meta) {
    ReferenceFacts facts;
    bool primary_tiles = false;
    for (const Reference& reference : meta.references) {
        const Item* from = find_item(meta, reference.from);
        if (!from) return std::nullopt;
        if (!is_image_type(from->type)) continue;
        const bool single = reference.to.size() == 1;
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
    for (const Box& property : meta.properties)
        if (property.type == fourcc("ispe") && !read_ispe(property)) return std::nullopt;

    const auto references = read_reference_facts(meta);
    if (!references) return std::nullopt;
    const auto size = transformed_size(meta, meta.primary);
    if (!size) return std::nullopt;
    PrimaryPicture picture{size->width, size->height, references->primary_alpha, std::nullopt};
    if (!grid) return picture;

    // A grid's alpha may come from its tiles; not answered here.
    if (references->other_alpha || references->tiles.empty()) return std::nullopt;
    for (const std::uint32_t tile : references->tiles)
        if (!is_coded_image(meta, tile)) return std::nullopt;
    const auto location = meta.locations.find(meta.primary);
    if (location == meta.locations.end() || location->second.extents.size() != 1) return std::nullopt;
    const Extent& extent = location->second.extents.front();
    if (extent.length < 8 || extent.length > 64) return std::nullopt;
    const auto base_size = read_ispe(*property_of(meta, meta.primary, fourcc("ispe")));
    std::uint64_t offset = location->second.base + extent.offset;
    if (location->second.method == 1) offset += meta.idat->body_offset;
    picture.grid = GridDescriptor{offset, static_cast<std::uint32_t>(extent.length), base_size->width,
                                  base_size->height, static_cast<std::uint32_t>(references->tiles.size())};
    return picture;
}

bool compatible_brand(Bytes ftyp_body) {
    Cursor cursor(ftyp_body);
    std::uint32_t major = 0, minor = 0, brand = 0;
    if (!cursor.u32(major) || !cursor.u32(minor)) return false;
    while (cursor.u32(brand))
        if (brand == fourcc("heic") || brand == fourcc("heix") || brand == fourcc("mif1")) return true;
    return false;
}

}  // namespace

HeadReading read_heif_head(std::span<const std::uint8_t> head, std::uint64_t file_length, std::uint64_t cap) {
    HeadReading reading;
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
        if (read == HeaderRead::Short) return need(std::min(offset + 32, file_length));
        if (read == HeaderRead::Bad || header.length > file_length || offset > file_length - header.length)
            return reading;
        const std::uint64_t end = offset + header.length;
        const auto start = static_cast<std::size_t>(offset + header.header_length);
        if (first) {
            if (header.type != fourcc("ftyp")) return reading;
            if (end > head.size()) return need(end);
            if (!compatible_brand(head.subspan(start, static_cast<std::size_t>(end) - start))) return reading;
        }
        first = false;
        if (header.type == fourcc("meta")) {
            if (end > head.size()) return need(end);
            const Box meta_box{header.type, head.subspan(start, static_cast<std::size_t>(end) - start), start};
            Meta meta;
            if (!read_meta(meta_box, meta)) return reading;
            const auto picture = picture_of(meta, file_length);
            if (!picture) return reading;
            reading.status = HeadStatus::Complete;
            reading.picture = *picture;
            return reading;
        }
        offset = end;
    }
}

bool grid_descriptor_agrees(std::span<const std::uint8_t> bytes, const GridDescriptor& grid) {
    Cursor cursor(bytes);
    std::uint8_t version = 0, flags = 0, rows = 0, columns = 0;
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
    const std::uint32_t tiles = (std::uint32_t{rows} + 1) * (std::uint32_t{columns} + 1);
    return width == grid.width && height == grid.height && tiles == grid.tiles;
}

std::optional<PrimaryPicture> read_heif_bytes(std::span<const std::uint8_t> file) {
    const HeadReading reading = read_heif_head(file, file.size(), file.size());
    if (reading.status != HeadStatus::Complete) return std::nullopt;
    if (const auto& grid = reading.picture.grid) {
        if (grid->offset > file.size() || grid->length > file.size() - grid->offset) return std::nullopt;
        if (!grid_descriptor_agrees(file.subspan(static_cast<std::size_t>(grid->offset), grid->length), *grid))
            return std::nullopt;
    }
    return reading.picture;
}

}  // namespace quorvex::converter::codecs::heif_boxes
