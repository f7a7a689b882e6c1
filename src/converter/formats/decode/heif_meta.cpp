/*
 * Reads a HEIF meta box into a Meta record by splitting its body into child boxes, requiring
 * exactly one hdlr, pitm, iinf, iprp and iloc and at most one iref and idat, then reading each
 * child in turn. Every field comes through a Cursor that refuses to read past its span. Nested
 * lists of boxes (iinf entries, iref references, iprp children, ipco properties) are split again,
 * and each child carries its body's offset in the file. Any short field, overrunning box,
 * duplicate id or unsupported location ends the read with false, and the Meta may be left partly
 * filled.
 */
#include "converter/formats/decode/heif_meta.hpp"

namespace quorvex::converter::codecs::heif_boxes {

// header_length is where the cursor stops: 8 for a plain header, 16 with a 64-bit size (size32 of
// 1), and 16 more for a uuid type, so up to 32.
HeaderRead read_box_header(Bytes bytes, std::uint64_t offset, BoxHeader& header) {
    if (offset > bytes.size()) return HeaderRead::Short;
    Cursor cursor(bytes.subspan(static_cast<std::size_t>(offset)));
    std::uint32_t size32 = 0;
    if (!cursor.u32(size32) || !cursor.u32(header.type)) return HeaderRead::Short;
    header.length = size32;
    if (size32 == 1 && !cursor.u64(header.length)) return HeaderRead::Short;
    if (header.type == fourcc("uuid") && !cursor.skip(16)) return HeaderRead::Short;
    header.header_length = cursor.position();
    // Size 0 and a length below the header are judged only after the whole header was read, so a
    // header cut short reports Short even when its size is 0.
    if (size32 == 0) return HeaderRead::Bad;
    if (header.length < header.header_length) return HeaderRead::Bad;
    return HeaderRead::Ok;
}

namespace {

// libheif's limit on the extents of one item.
constexpr std::size_t kMostExtents = 32;

// The boxes that fill `body` exactly; false for a box that overruns it.
bool split_boxes(Bytes body, std::uint64_t body_offset, std::vector<Box>& boxes) {
    std::uint64_t offset = 0;
    while (offset < body.size()) {
        BoxHeader header;
        if (read_box_header(body, offset, header) != HeaderRead::Ok) return false;
        // read_box_header has already ensured length >= header_length, so the subtraction below
        // cannot wrap; this check keeps the box inside body. For example, a 20-byte body holding a
        // 12-byte box leaves 8 bytes, enough for one more box with an 8-byte header and an empty
        // body.
        if (header.length > body.size() - offset) return false;
        const auto start = static_cast<std::size_t>(offset + header.header_length);
        const auto length = static_cast<std::size_t>(header.length - header.header_length);
        // The child's file offset is the parent body's offset plus the child body's start, so
        // nested splits keep positions in the file.
        boxes.push_back({header.type, body.subspan(start, length), body_offset + start});
        offset += header.length;
    }
    return true;
}

// The one box of `type` among `boxes`; false when there are several, or
// none and it is required.
bool only_box(const std::vector<Box>& boxes, std::uint32_t type, bool required, std::optional<Box>& found) {
    // found must start empty; a value already in it counts as an earlier match and fails the first
    // find.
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
    // pre_defined is read and passed over; only a handler of pict is accepted.
    return cursor.full_header(version, flags) && cursor.u32(pre_defined) && cursor.u32(handler) &&
           handler == fourcc("pict");
}

bool read_primary(const Box& pitm, Meta& meta) {
    Cursor cursor(pitm.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    // A pitm of version 0 holds a 16-bit id; any other version holds a 32-bit one.
    return cursor.full_header(version, flags) && cursor.item_id(version != 0, meta.primary);
}

bool read_item_infos(const Box& iinf, Meta& meta) {
    Cursor cursor(iinf.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0, count = 0;
    if (!cursor.full_header(version, flags) || !cursor.item_id(version != 0, count)) return false;
    std::vector<Box> entries;
    // Entries are taken from the boxes actually present after the count; boxes other than infe are
    // passed over.
    if (!split_boxes(cursor.rest(), iinf.body_offset + cursor.position(), entries)) return false;
    for (const Box& entry : entries) {
        if (entry.type != fourcc("infe")) continue;
        Cursor fields(entry.body);
        std::uint8_t infe_version = 0;
        std::uint32_t infe_flags = 0, id = 0;
        std::uint16_t protection = 0;
        Item item;
        if (!fields.full_header(infe_version, infe_flags)) return false;
        // Version 2 holds a 16-bit id and version 3 or above a 32-bit one, both followed by the
        // item type; before version 2 there is no type, so item.type stays 0.
        if (infe_version >= 2) {
            if (!fields.item_id(infe_version > 2, id) || !fields.u16(protection) || !fields.u32(item.type))
                return false;
        } else if (!fields.item_id(false, id) || !fields.u16(protection)) {
            return false;
        }
        item.hidden = (infe_flags & 1) != 0;
        item.protected_item = protection != 0;
        // A second entry for the same item id fails the whole read.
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
            // With flag bit 0 set each association is a 16-bit word with a 15-bit index; otherwise
            // it is one byte with a 7-bit index, e.g. 0x83 gives index 3, essential.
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
        // A second ipma entry for the same item id fails.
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
    // The && order splits ipco into properties before read_associations runs, which the index
    // check there needs.
    return split_boxes(ipco->body, ipco->body_offset, meta.properties) && read_associations(*ipma, meta);
}

bool read_locations(const Box& iloc, Meta& meta) {
    Cursor cursor(iloc.body);
    std::uint8_t version = 0, sizes = 0, more_sizes = 0;
    std::uint32_t flags = 0, count = 0;
    if (!cursor.full_header(version, flags) || version > 2) return false;
    if (!cursor.u8(sizes) || !cursor.u8(more_sizes) || !cursor.item_id(version == 2, count)) return false;
    // Each size is a nibble, e.g. 0x44 means 4-byte offsets and 4-byte lengths; Cursor::sized
    // accepts only 0, 2, 4 or 8.
    const unsigned offset_size = sizes >> 4, length_size = sizes & 15, base_size = more_sizes >> 4;
    const unsigned index_size = version >= 1 ? (more_sizes & 15) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        Location location;
        if (!cursor.item_id(version == 2, id)) return false;
        if (version >= 1) {
            std::uint16_t method = 0;
            if (!cursor.u16(method)) return false;
            // Only the low four bits of the 16-bit field are kept as the construction method.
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
            // The extent index is read only to step over it; with index_size 0 nothing is
            // consumed.
            if (!cursor.sized(index_size, index) || !cursor.sized(offset_size, extent.offset) ||
                !cursor.sized(length_size, extent.length))
                return false;
            location.extents.push_back(extent);
        }
        // A second location for the same item id fails.
        if (!meta.locations.emplace(id, std::move(location)).second) return false;
    }
    return true;
}

}  // namespace

bool read_meta(const Box& meta_box, Meta& meta) {
    Cursor cursor(meta_box.body);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    // Only a meta box of version 0 is read.
    if (!cursor.full_header(version, flags) || version != 0) return false;
    std::vector<Box> children;
    if (!split_boxes(cursor.rest(), meta_box.body_offset + cursor.position(), children)) return false;
    std::optional<Box> hdlr, pitm, iinf, iref, iprp, iloc;
    if (!only_box(children, fourcc("hdlr"), true, hdlr) || !only_box(children, fourcc("pitm"), true, pitm) ||
        !only_box(children, fourcc("iinf"), true, iinf) || !only_box(children, fourcc("iref"), false, iref) ||
        !only_box(children, fourcc("iprp"), true, iprp) || !only_box(children, fourcc("iloc"), true, iloc) ||
        !only_box(children, fourcc("idat"), false, meta.idat))
        return false;
    // The calls run left to right and stop at the first failure; iref is read only when present.
    return read_handler(*hdlr) && read_primary(*pitm, meta) && read_item_infos(*iinf, meta) &&
           (!iref || read_references(*iref, meta)) && read_properties(*iprp, meta) && read_locations(*iloc, meta);
}

}  // namespace quorvex::converter::codecs::heif_boxes
