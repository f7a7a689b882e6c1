#include "converter/formats/decode/heif_hevc_sps.hpp"

#include <algorithm>

#include "converter/formats/decode/heif_meta.hpp"

namespace quorvex::converter::codecs::heif_boxes {
namespace {

constexpr unsigned kSpsType = 33;
// Every field up to the conformance window lies within this many bytes of an
// SPS, even with seven sub-layers, the longest exp-Golomb codes and an
// emulation-prevention byte after every second byte.
constexpr std::uint64_t kSpsHead = 512;

// The NAL unit's payload without its emulation-prevention bytes (a 3 after
// two zero bytes), which the bit fields are read from.
std::vector<std::uint8_t> payload_of(Bytes nal) {
    std::vector<std::uint8_t> payload;
    payload.reserve(nal.size());
    unsigned zeros = 0;
    for (const std::uint8_t byte : nal.subspan(2)) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        payload.push_back(byte);
    }
    return payload;
}

// Most significant bit first; every read fails past the end.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool bits(unsigned count, std::uint32_t& value) {
        if (count > 32 || count > bytes_.size() * 8 - position_) return false;
        value = 0;
        for (unsigned i = 0; i < count; ++i, ++position_)
            value = value << 1 | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1u);
        return true;
    }
    bool skip(std::size_t count) {
        if (count > bytes_.size() * 8 - position_) return false;
        position_ += count;
        return true;
    }
    // An unsigned exp-Golomb value; up to 31 leading zeros, so it fits.
    bool ue(std::uint32_t& value) {
        unsigned zeros = 0;
        for (std::uint32_t bit = 0;; ++zeros) {
            if (zeros > 31 || !bits(1, bit)) return false;
            if (bit) break;
        }
        std::uint32_t suffix = 0;
        if (!bits(zeros, suffix)) return false;
        value = static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + suffix);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// profile_tier_level with its profile present: the general part (88 bits of
// profile, 8 of level), then what each further sub-layer carries.
bool skip_profile_tier_level(BitReader& reader, std::uint32_t sub_layers_minus1) {
    if (!reader.skip(96)) return false;
    bool profile_present[8] = {}, level_present[8] = {};
    std::uint32_t flag = 0;
    for (std::uint32_t i = 0; i < sub_layers_minus1; ++i) {
        if (!reader.bits(1, flag)) return false;
        profile_present[i] = flag != 0;
        if (!reader.bits(1, flag)) return false;
        level_present[i] = flag != 0;
    }
    if (sub_layers_minus1 > 0 && !reader.skip(2 * (8 - sub_layers_minus1))) return false;
    for (std::uint32_t i = 0; i < sub_layers_minus1; ++i) {
        if (profile_present[i] && !reader.skip(88)) return false;
        if (level_present[i] && !reader.skip(8)) return false;
    }
    return true;
}

// The conformance window's edges count in chroma samples: two luma samples
// across for 4:2:0 and 4:2:2, two down for 4:2:0; one for 4:4:4, grey and
// separately coded colour planes.
struct ChromaStep {
    std::uint32_t across = 1;
    std::uint32_t down = 1;
};

ChromaStep chroma_step(std::uint32_t chroma_format, bool separate_planes) {
    if (separate_planes) return {};
    if (chroma_format == 1) return {2, 2};
    if (chroma_format == 2) return {2, 1};
    return {};
}

// The coded size less the window; nothing when the window leaves nothing.
std::optional<CodedSize> cropped_by_window(BitReader& reader, CodedSize coded, ChromaStep step) {
    std::uint32_t windowed = 0;
    if (!reader.bits(1, windowed)) return std::nullopt;
    if (windowed == 0) return coded;
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    if (!reader.ue(left) || !reader.ue(right) || !reader.ue(top) || !reader.ue(bottom)) return std::nullopt;
    const std::uint64_t across = (std::uint64_t{left} + right) * step.across;
    const std::uint64_t down = (std::uint64_t{top} + bottom) * step.down;
    if (across >= coded.width || down >= coded.height) return std::nullopt;
    return CodedSize{static_cast<std::uint32_t>(coded.width - across), static_cast<std::uint32_t>(coded.height - down)};
}

}  // namespace

std::optional<SpsSizes> sps_sizes(std::span<const std::uint8_t> nal) {
    if (nal.size() < 2 || ((nal[0] >> 1) & 0x3F) != kSpsType) return std::nullopt;
    const std::vector<std::uint8_t> payload = payload_of(nal);
    BitReader reader(payload);
    std::uint32_t sub_layers_minus1 = 0, ignored = 0, chroma_format = 0, separate_planes = 0;
    SpsSizes sizes;
    if (!reader.skip(4) || !reader.bits(3, sub_layers_minus1) || !reader.skip(1) ||
        !skip_profile_tier_level(reader, sub_layers_minus1))
        return std::nullopt;
    if (!reader.ue(ignored) || !reader.ue(chroma_format)) return std::nullopt;  // the SPS id, then chroma
    if (chroma_format == 3 && !reader.bits(1, separate_planes)) return std::nullopt;
    if (!reader.ue(sizes.coded.width) || !reader.ue(sizes.coded.height)) return std::nullopt;
    sizes.output = cropped_by_window(reader, sizes.coded, chroma_step(chroma_format, separate_planes != 0));
    return sizes;
}

std::optional<CodedSize> sps_coded_size(std::span<const std::uint8_t> nal) {
    const auto sizes = sps_sizes(nal);
    return sizes ? std::optional(sizes->coded) : std::nullopt;
}

std::vector<SpsSizes> hvcc_sps_sizes(std::span<const std::uint8_t> hvcc_body) {
    std::vector<SpsSizes> sizes;
    Cursor cursor(hvcc_body);
    std::uint8_t arrays = 0;
    // The fixed part of the record: 22 bytes of profile, formats and lengths.
    if (!cursor.skip(22) || !cursor.u8(arrays)) return sizes;
    for (unsigned array = 0; array < arrays; ++array) {
        std::uint8_t type = 0;
        std::uint16_t units = 0;
        if (!cursor.u8(type) || !cursor.u16(units)) return sizes;
        // Each unit's own header says what it is, whatever its array's type.
        for (unsigned unit = 0; unit < units; ++unit) {
            std::uint16_t length = 0;
            if (!cursor.u16(length) || length > cursor.left()) return sizes;
            if (const auto size = sps_sizes(cursor.rest().first(length))) sizes.push_back(*size);
            cursor.skip(length);
        }
    }
    return sizes;
}

std::vector<CodedSize> hvcc_coded_sizes(std::span<const std::uint8_t> hvcc_body) {
    return coded_of(hvcc_sps_sizes(hvcc_body));
}

std::optional<std::vector<SpsSizes>> coded_data_sps_sizes(std::uint64_t length, const CodedDataReader& read,
                                                          std::size_t most_units) {
    std::vector<SpsSizes> sizes;
    std::uint8_t head[kSpsHead];
    std::size_t units = 0;
    for (std::uint64_t offset = 0; length - offset >= 4;) {
        if (++units > most_units || !read(offset, std::span(head).first(4))) return std::nullopt;
        const std::uint64_t unit_length = std::uint64_t{head[0]} << 24 | std::uint64_t{head[1]} << 16 |
                                          std::uint64_t{head[2]} << 8 | head[3];
        offset += 4;
        if (unit_length > length - offset) break;
        // The unit's header first; the head of an SPS only when it is one.
        if (unit_length >= 2) {
            if (!read(offset, std::span(head).first(2))) return std::nullopt;
            if (((head[0] >> 1) & 0x3F) == kSpsType) {
                const auto sps = std::span(head).first(static_cast<std::size_t>(std::min(unit_length, kSpsHead)));
                if (!read(offset, sps)) return std::nullopt;
                if (const auto size = sps_sizes(sps)) sizes.push_back(*size);
            }
        }
        offset += unit_length;
    }
    return sizes;
}

std::optional<std::vector<CodedSize>> coded_data_sizes(std::uint64_t length, const CodedDataReader& read,
                                                       std::size_t most_units) {
    const auto sizes = coded_data_sps_sizes(length, read, most_units);
    return sizes ? std::optional(coded_of(*sizes)) : std::nullopt;
}

std::vector<CodedSize> coded_of(std::span<const SpsSizes> sizes) {
    std::vector<CodedSize> coded;
    coded.reserve(sizes.size());
    for (const SpsSizes& size : sizes) coded.push_back(size.coded);
    return coded;
}

}  // namespace quorvex::converter::codecs::heif_boxes
