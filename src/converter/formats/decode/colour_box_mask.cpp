/*
 * Walks the file's boxes to the first meta box, then its iprp, then that box's ipco and ipma
 * children, reading only box headers and entering only boxes longer than colour::kLongestProfile.
 * Each colr property whose body exceeds that limit plus its 4-byte colour type is recorded with
 * its offsets and its 1-based index among the ipco properties. Once something is recorded, the
 * ipma tables are scanned for associations to those indices marked essential. ColourBoxMask::read
 * then serves byte ranges with those type bytes reading 'free', those essential bits cleared and
 * the hidden bodies never read, while ZeroedPages gives zero-filled anonymous mappings.
 */
#include "converter/formats/decode/colour_box_mask.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "converter/formats/colour/profile_context.hpp"

namespace quorvex::converter::codecs {
namespace {

// One box found by walk: at is its first byte, body_at follows the 8- or 16-byte header, and end
// is exclusive.
struct Header {
    std::uint32_t type = 0;
    std::uint64_t at = 0;
    std::uint64_t body_at = 0;
    std::uint64_t end = 0;
};

// Packs four characters big-endian, the same order in which be() reads a box's type field, so the
// two can be compared.
constexpr std::uint32_t fourcc(const char (&text)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(text[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(text[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(text[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(text[3])};
}

// Big-endian value of the bytes; callers pass 4 or 8 of them.
std::uint64_t be(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t b : bytes) value = value << 8 | b;
    return value;
}

// No container holds more boxes at one level than this; past it the walk
// stops, hiding what it found so far.
constexpr int kMostBoxes = 65536;

// Only a box longer than a profile can hold one that is too long to read.
bool may_hold_long_profile(const Header& box) { return box.end - box.body_at > colour::kLongestProfile; }

// A colr box's body is its colour type, then the profile.
bool holds_long_profile(const Header& colr) { return colr.end - colr.body_at > colour::kLongestProfile + 4; }

// The boxes of [from, to), each handed to `visit` until it returns false.
template <typename Visit>
void walk(const BoxReadAt& read, std::uint64_t from, std::uint64_t to, Visit&& visit) {
    // Stops at the box cap or once fewer than 8 bytes remain for a header.
    for (int count = 0; from < to && to - from >= 8 && count < kMostBoxes; ++count) {
        std::uint8_t head[16];
        if (!read(from, std::span(head, 8))) return;
        Header box{static_cast<std::uint32_t>(be(std::span(head + 4, 4))), from, from + 8, 0};
        std::uint64_t length = be(std::span(head, 4));
        // A size of 1 means a 64-bit size follows the type, and the body starts at 16.
        if (length == 1) {
            if (to - from < 16 || !read(from + 8, std::span(head + 8, 8))) return;
            length = be(std::span(head + 8, 8));
            box.body_at = from + 16;
        } else if (length == 0) {
            // A size of 0 means the box runs to the end of the enclosing range.
            length = to - from;
        }
        // A size shorter than its own header or past the enclosing end stops the walk; because
        // every accepted box is at least 8 bytes long, from always advances.
        if (length < box.body_at - from || length > to - from) return;
        box.end = from + length;
        if (!visit(box)) return;
        from = box.end;
    }
}

}  // namespace

// Compares offset with the size before checking the length, so offset + length is never computed
// and cannot overflow.
BoxReadAt read_from_memory(std::span<const std::uint8_t> file) {
    return [file](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (offset > file.size() || out.size() > file.size() - offset) return false;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    };
}

ColourBoxMask ColourBoxMask::of(const BoxReadAt& read, std::uint64_t file_length) {
    ColourBoxMask mask;
    std::vector<std::uint32_t> hidden_indices;  // in ipco, from 1
    std::vector<Header> associations;
    // Any visitor that returns false ends its walk, so only the first meta box is looked at, and a
    // short one ends the search there.
    walk(read, 0, file_length, [&](const Header& meta) {
        if (meta.type != fourcc("meta")) return true;
        if (!may_hold_long_profile(meta)) return false;
        // meta is a full box: 4 bytes of version and flags before its children.
        walk(read, meta.body_at + 4, meta.end, [&](const Header& iprp) {
            if (iprp.type != fourcc("iprp")) return true;
            if (!may_hold_long_profile(iprp)) return false;
            walk(read, iprp.body_at, iprp.end, [&](const Header& child) {
                // ipma boxes are kept whether they come before or after ipco, since flags are
                // marked only after the walk.
                if (child.type == fourcc("ipma")) associations.push_back(child);
                if (child.type != fourcc("ipco") || !may_hold_long_profile(child)) return true;
                std::uint32_t index = 0;
                walk(read, child.body_at, child.end, [&](const Header& property) {
                    // Counts every property, from 1, the numbering that ipma entries use.
                    ++index;
                    if (property.type == fourcc("colr") && holds_long_profile(property)) {
                        // The type bytes sit right after the 32-bit size field, even in a box with
                        // a 64-bit size.
                        mask.hidden_.push_back({property.at + 4, property.body_at, property.end});
                        hidden_indices.push_back(index);
                    }
                    return true;
                });
                return true;
            });
            // Only the first iprp is examined.
            return false;
        });
        return false;
    });
    // The association tables are read only when some box is hidden.
    if (!mask.hidden_.empty())
        for (const Header& ipma : associations) mask.mark_essential_flags(read, ipma.body_at, ipma.end, hidden_indices);
    return mask;
}

void ColourBoxMask::mark_essential_flags(const BoxReadAt& read, std::uint64_t from, std::uint64_t to,
                                         const std::vector<std::uint32_t>& indices) {
    // An association table that long is no real file's; its flags stay.
    constexpr std::uint64_t kLongestTable = std::uint64_t{16} << 20;
    // Needs at least version, flags and the 4-byte entry count.
    if (to - from < 8 || to - from > kLongestTable) return;
    std::vector<std::uint8_t> body(static_cast<std::size_t>(to - from));
    if (!read(from, body)) return;
    const std::uint8_t version = body[0];
    // Flag bit 0 selects 2-byte associations with 15-bit indices; otherwise each is 1 byte with a
    // 7-bit index, and the top bit is the essential flag.
    const bool wide = (body[3] & 1) != 0;
    const std::uint64_t entries = be(std::span(body).subspan(4, 4));
    std::size_t at = 8;
    for (std::uint64_t e = 0; e < entries; ++e) {
        // Skips the item ID: 16 bits in version 0, 32 bits otherwise.
        at += version < 1 ? 2 : 4;  // item
        if (at >= body.size()) return;
        const std::uint8_t count = body[at++];
        for (std::uint8_t a = 0; a < count; ++a) {
            const std::size_t width = wide ? 2 : 1;
            if (at + width > body.size()) return;
            const std::uint32_t index =
                static_cast<std::uint32_t>(be(std::span(body).subspan(at, width))) & (wide ? 0x7FFFu : 0x7Fu);
            // For example, a 1-byte association 0x83 is essential and names property 3; if 3 is
            // hidden, this byte's file offset is recorded.
            if ((body[at] & 0x80) && std::find(indices.begin(), indices.end(), index) != indices.end())
                essential_flags_.push_back(from + at);
            at += width;
        }
    }
}

// True when [offset, offset + size) overlaps a hidden box anywhere from its type bytes to its end,
// or contains a recorded flag byte.
bool ColourBoxMask::touches(std::uint64_t offset, std::uint64_t size) const {
    return std::any_of(hidden_.begin(), hidden_.end(),
                       [&](const Hidden& box) { return box.type_at < offset + size && offset < box.end; }) ||
           std::any_of(essential_flags_.begin(), essential_flags_.end(),
                       [&](std::uint64_t flag) { return flag >= offset && flag - offset < size; });
}

bool ColourBoxMask::read(const BoxReadAt& read, std::uint64_t offset, std::span<std::uint8_t> out,
                         bool clear_bodies) const {
    const std::uint64_t end = offset + out.size();
    const auto part = [&](std::uint64_t from, std::uint64_t to) { return out.subspan(from - offset, to - from); };
    // Relies on hidden_ being in file order and disjoint, as the walk collects it.
    std::uint64_t at = offset;  // the boxes lie in file order, none inside another
    for (const Hidden& box : hidden_) {
        // Skips boxes that end before the current position or whose body starts after the range.
        if (box.end <= at || box.body_at >= end) continue;
        const std::uint64_t body_from = std::max(box.body_at, at);
        // Reads the gap before the hidden body; the body itself is never read.
        if (at < body_from && !read(at, part(at, body_from))) return false;
        const std::uint64_t body_to = std::min(box.end, end);
        // Without clear_bodies, the body keeps whatever out already holds, such as the zeros of
        // ZeroedPages.
        if (clear_bodies) std::fill_n(part(body_from, body_to).begin(), body_to - body_from, std::uint8_t{0});
        at = body_to;
    }
    // Reads what remains after the last hidden body.
    if (at < end && !read(at, part(at, end))) return false;
    static constexpr std::uint8_t kFree[4] = {'f', 'r', 'e', 'e'};
    // Overwrites only those type bytes that fall inside the range, so a range that starts or ends
    // partway through a type still gets its part of 'free'.
    for (const Hidden& box : hidden_)
        for (std::uint64_t i = 0; i < 4; ++i)
            if (box.type_at + i >= offset && box.type_at + i < end) out[box.type_at + i - offset] = kFree[i];
    for (const std::uint64_t flag : essential_flags_)
        if (flag >= offset && flag < end) out[flag - offset] &= 0x7F;
    return true;
}

// A length of 0 or a failed mapping leaves the object empty. Anonymous pages read as zero, and
// MAP_NORESERVE reserves no swap for them.
ZeroedPages::ZeroedPages(std::size_t length) {
    if (length == 0) return;
    void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) return;
    data_ = static_cast<std::uint8_t*>(pages);
    length_ = length;
}

// Leaves the source empty, so the mapping is unmapped just once.
ZeroedPages::ZeroedPages(ZeroedPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), length_(std::exchange(other.length_, 0)) {}

ZeroedPages::~ZeroedPages() {
    if (data_) ::munmap(data_, length_);
}

}  // namespace quorvex::converter::codecs
