#pragma once
// The boxes of a HEIF container's meta box, read into plain records for the
// header reader (heif_boxes): items, references, properties and their
// associations, item locations. Every length and count is checked against
// the bytes that hold it; nothing here decides what the picture is.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace quorvex::converter::codecs::heif_boxes {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t fourcc(const char (&code)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(code[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(code[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(code[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(code[3])};
}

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

struct BoxHeader {
    std::uint32_t type = 0;
    std::uint64_t header_length = 0;
    std::uint64_t length = 0;
};

enum class HeaderRead { Ok, Short, Bad };

// The header of the box at `offset` of `bytes`: Short when the bytes end
// inside it, Bad for a box running to the end of the file (size 0), which a
// header reader never needs to follow, or one shorter than its header.
HeaderRead read_box_header(Bytes bytes, std::uint64_t offset, BoxHeader& header);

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

// The meta box's children; false for anything malformed, duplicated where
// libheif takes one, or missing where it requires it.
bool read_meta(const Box& meta_box, Meta& meta);

}  // namespace quorvex::converter::codecs::heif_boxes
