// In-place edits of classic TIFF-structured data (EXIF blocks are never
// BigTIFF). Every offset is checked against the data before it is used, and
// directories are reached only by their fixed pointers (IFD0 to the Exif and
// GPS directories, the Exif directory to the Interoperability one, IFD0 to
// IFD1), so a damaged chain cannot make the walk loop.

#include "converter/metadata/exif_rewrite.hpp"

#include <algorithm>
#include <optional>

#include "converter/metadata/exif_orientation.hpp"
#include "converter/metadata/exif_tiff_check.hpp"

namespace quorvex::converter::exif {
namespace {

constexpr std::uint16_t kExifPointer = 0x8769;
constexpr std::uint16_t kGpsPointer = 0x8825;
constexpr std::uint16_t kInteropPointer = 0xA005;
constexpr std::uint16_t kMakerNote = 0x927C;
constexpr std::uint16_t kColorSpace = 0xA001;
constexpr std::uint16_t kPixelXDimension = 0xA002;
constexpr std::uint16_t kPixelYDimension = 0xA003;
constexpr std::uint16_t kInteropIndex = 0x0001;
constexpr std::uint16_t kThumbnailOffset = 0x0201;
constexpr std::uint16_t kThumbnailLength = 0x0202;

constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;
constexpr std::uint16_t kSrgb = 1;
constexpr std::uint64_t kEntryBytes = 12;
constexpr std::uint64_t kHeaderBytes = 8;

// Bytes of one value of a field type; 0 for a type this code does not know.
std::uint64_t type_bytes(std::uint32_t type) {
    switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: case 13: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
    }
}

struct Range {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool overlaps(const Range& other) const { return begin < other.end && other.begin < end; }
};

struct Directory {
    std::uint64_t at = 0;  // offset of the entry count
    std::uint16_t count = 0;
    std::uint64_t entry(std::uint32_t i) const { return at + 2 + i * kEntryBytes; }
    std::uint64_t next_at() const { return entry(count); }
};

class TiffEditor {
public:
    explicit TiffEditor(std::vector<std::uint8_t>& data) : data_(data), big_endian_(data[0] == 'M') {}

    bool holds(std::uint64_t at, std::uint64_t bytes) const {
        return at <= data_.size() && bytes <= data_.size() - at;
    }

    // Only for ranges holds() has accepted.
    std::uint32_t get(std::uint64_t at, unsigned bytes) const {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < bytes; ++i)
            value |= std::uint32_t{data_[at + (big_endian_ ? bytes - 1 - i : i)]} << (8 * i);
        return value;
    }
    void put(std::uint64_t at, unsigned bytes, std::uint32_t value) {
        for (unsigned i = 0; i < bytes; ++i)
            data_[at + (big_endian_ ? bytes - 1 - i : i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    // The directory at `offset` when its count and entries lie in the data.
    std::optional<Directory> directory_at(std::uint64_t offset) const {
        if (offset < kHeaderBytes || !holds(offset, 2)) return std::nullopt;
        const Directory dir{offset, static_cast<std::uint16_t>(get(offset, 2))};
        if (!holds(dir.entry(0), dir.count * kEntryBytes)) return std::nullopt;
        return dir;
    }

    std::optional<std::uint64_t> find(const Directory& dir, std::uint16_t tag) const {
        for (std::uint32_t i = 0; i < dir.count; ++i)
            if (get(dir.entry(i), 2) == tag) return dir.entry(i);
        return std::nullopt;
    }

    // The value of a one-value SHORT, LONG or IFD entry.
    std::optional<std::uint32_t> number(const Directory& dir, std::uint16_t tag) const {
        const auto entry = find(dir, tag);
        if (!entry || get(*entry + 4, 4) != 1) return std::nullopt;
        const auto type = get(*entry + 2, 2);
        if (type == kTypeShort) return get(*entry + 8, 2);
        if (type == kTypeLong || type == kTypeIfd) return get(*entry + 8, 4);
        return std::nullopt;
    }

    std::optional<Directory> pointed_to(const Directory& dir, std::uint16_t pointer_tag) const {
        const auto offset = number(dir, pointer_tag);
        return offset ? directory_at(*offset) : std::nullopt;
    }

    // The entry becomes one number held in the entry itself: SHORT while it
    // fits, LONG when it does not or was LONG already.
    void set_number(std::uint64_t entry, std::uint32_t value) {
        const std::uint16_t type = value <= 0xFFFF && get(entry + 2, 2) != kTypeLong ? kTypeShort : kTypeLong;
        put(entry + 2, 2, type);
        put(entry + 4, 4, 1);
        put(entry + 8, 4, 0);
        put(entry + 8, type == kTypeShort ? 2 : 4, value);
    }

    // The entry becomes a text of up to three characters held in the entry.
    void set_short_text(std::uint64_t entry, const char (&text)[4]) {
        put(entry + 2, 2, kTypeAscii);
        put(entry + 4, 4, 4);
        std::copy_n(text, 4, data_.begin() + static_cast<std::ptrdiff_t>(entry + 8));
    }

    // The directory's table (with its next pointer when present) and the
    // values it keeps outside its entries.
    void add_extent(const Directory& dir, std::vector<Range>& out) const {
        const std::uint64_t next = dir.next_at();
        out.push_back({dir.at, holds(next, 4) ? next + 4 : next});
        for (std::uint32_t i = 0; i < dir.count; ++i) {
            const std::uint64_t entry = dir.entry(i);
            const std::uint64_t bytes = type_bytes(get(entry + 2, 2)) * get(entry + 4, 4);
            if (bytes <= 4) continue;
            const std::uint64_t offset = get(entry + 8, 4);
            if (holds(offset, bytes)) out.push_back({offset, offset + bytes});
        }
    }

    void clear(const Range& range) {
        std::fill(data_.begin() + static_cast<std::ptrdiff_t>(range.begin),
                  data_.begin() + static_cast<std::ptrdiff_t>(range.end), std::uint8_t{0});
    }

    // Whether a 4-byte word at an even distance from the start of `range`,
    // in either byte order, read as an offset from the block's start or
    // from the range's, lands in `target`.
    bool may_point_into(const Range& range, const Range& target) const {
        for (std::uint64_t at = range.begin; at + 4 <= range.end; at += 2) {
            const std::uint32_t be = std::uint32_t{data_[at]} << 24 | std::uint32_t{data_[at + 1]} << 16 |
                                     std::uint32_t{data_[at + 2]} << 8 | data_[at + 3];
            const std::uint32_t le = std::uint32_t{data_[at + 3]} << 24 | std::uint32_t{data_[at + 2]} << 16 |
                                     std::uint32_t{data_[at + 1]} << 8 | data_[at];
            for (const std::uint64_t value : {std::uint64_t{be}, std::uint64_t{le}})
                for (const std::uint64_t offset : {value, range.begin + value})
                    if (offset >= target.begin && offset < target.end) return true;
        }
        return false;
    }

    std::uint64_t size() const { return data_.size(); }
    void cut_at(std::uint64_t size) { data_.resize(static_cast<std::size_t>(size)); }

private:
    std::vector<std::uint8_t>& data_;
    bool big_endian_;
};

Range table_of(const Directory& dir) { return {dir.at, dir.next_at() + 4}; }

bool overlaps_any(const Range& range, const std::vector<Range>& others) {
    return std::any_of(others.begin(), others.end(), [&](const Range& other) { return range.overlaps(other); });
}

// Where the block may end once `dropped` is gone: the start of the dropped
// ranges that reach its end, one byte of word padding between them allowed.
std::uint64_t end_without(std::vector<Range> dropped, std::uint64_t size) {
    std::sort(dropped.begin(), dropped.end(), [](const Range& a, const Range& b) { return a.end > b.end; });
    std::uint64_t end = size;
    for (const Range& range : dropped) {
        if (range.end + 1 < end) break;
        end = std::min(end, range.begin);
    }
    return end;
}

// A maker note's own directories are the camera maker's, which we do not
// read; it may hold offsets into the block (a preview that is the
// thumbnail, say). Whether any word of it may point into `cut`.
bool maker_note_may_point_into(const TiffEditor& editor, const std::optional<Directory>& exif, const Range& cut) {
    if (!exif) return false;
    const auto entry = editor.find(*exif, kMakerNote);
    if (!entry) return false;
    const std::uint64_t bytes = type_bytes(editor.get(*entry + 2, 2)) * editor.get(*entry + 4, 4);
    if (bytes <= 4) return false;
    const std::uint64_t offset = editor.get(*entry + 8, 4);
    return editor.holds(offset, bytes) && editor.may_point_into({offset, offset + bytes}, cut);
}

// Unlinks IFD1 (the thumbnail's directory) and what may follow it. Its
// table, values and thumbnail are cleared, and cut off where they end the
// block, unless they share bytes with what stays, or a maker note may point
// into what would be cut: no offset is left pointing past the block's end.
void drop_thumbnail(TiffEditor& editor, const Directory& ifd0, const std::vector<Directory>& kept_directories,
                    const std::optional<Directory>& exif) {
    const std::uint64_t link = ifd0.next_at();
    if (!editor.holds(link, 4)) return;
    const std::uint32_t next = editor.get(link, 4);
    if (next == 0) return;
    editor.put(link, 4, 0);

    const auto ifd1 = editor.directory_at(next);
    if (!ifd1) return;
    std::vector<Range> kept{{0, kHeaderBytes}};
    for (const Directory& dir : kept_directories) editor.add_extent(dir, kept);
    std::vector<Range> dropped;
    editor.add_extent(*ifd1, dropped);
    const auto offset = editor.number(*ifd1, kThumbnailOffset);
    const auto length = editor.number(*ifd1, kThumbnailLength);
    if (offset && length && *length > 0 && editor.holds(*offset, *length))
        dropped.push_back({*offset, std::uint64_t{*offset} + *length});
    for (const Range& range : dropped)
        if (overlaps_any(range, kept)) return;

    for (const Range& range : dropped) editor.clear(range);
    std::uint64_t kept_end = 0;
    for (const Range& range : kept) kept_end = std::max(kept_end, range.end);
    const std::uint64_t end = std::max(end_without(dropped, editor.size()), kept_end);
    if (end < editor.size() && !maker_note_may_point_into(editor, exif, {end, editor.size()})) editor.cut_at(end);
}

}  // namespace

std::vector<std::uint8_t> rewritten_for(std::span<const std::uint8_t> tiff, const WrittenPicture& written) {
    std::vector<std::uint8_t> out = with_upright_orientation(tiff);
    if (!looks_like_tiff(out)) return {};
    TiffEditor editor(out);
    const auto ifd0 = editor.directory_at(editor.get(4, 4));
    if (!ifd0) return {};

    // A directory whose table overlaps one already found is damaged: it is
    // neither edited nor trusted.
    std::vector<Directory> directories{*ifd0};
    const auto distinct = [&](std::optional<Directory> dir) -> std::optional<Directory> {
        if (!dir) return std::nullopt;
        for (const Directory& known : directories)
            if (table_of(*dir).overlaps(table_of(known))) return std::nullopt;
        directories.push_back(*dir);
        return dir;
    };
    const auto exif = distinct(editor.pointed_to(*ifd0, kExifPointer));
    distinct(editor.pointed_to(*ifd0, kGpsPointer));
    const auto interop = exif ? distinct(editor.pointed_to(*exif, kInteropPointer)) : std::nullopt;

    if (exif && written.converted_to_srgb) {
        if (const auto entry = editor.find(*exif, kColorSpace)) editor.set_number(*entry, kSrgb);
    }
    if (interop && written.converted_to_srgb) {
        if (const auto entry = editor.find(*interop, kInteropIndex)) editor.set_short_text(*entry, "R98");
    }
    if (exif && written.width != 0 && written.height != 0) {
        if (const auto entry = editor.find(*exif, kPixelXDimension)) editor.set_number(*entry, written.width);
        if (const auto entry = editor.find(*exif, kPixelYDimension)) editor.set_number(*entry, written.height);
    }
    if (written.turned) drop_thumbnail(editor, *ifd0, directories, exif);
    return out;
}

}  // namespace quorvex::converter::exif
