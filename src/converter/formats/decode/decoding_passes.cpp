// Whether a file is decoded in passes over the whole picture, from its header.

#include <algorithm>
#include <array>
#include <exception>

#include "converter/formats/decode/file_ranges.hpp"
#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/probe.hpp"

namespace quorvex::converter {
namespace {

using decode_io::FileRanges;

// A JPEG's frame header lies behind its APP segments; this many segments
// are looked through at most.
constexpr int kMaxJpegSegments = 64;

bool is_progressive_jpeg(FileRanges& file) {
    std::uint64_t offset = 2;
    for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
        std::array<std::uint8_t, 4> marker{};
        const auto got = file.read_at(offset, marker);
        if (!got || *got < marker.size() || marker[0] != 0xFF) return false;
        // Fill bytes may stand before a marker's code.
        if (marker[1] == 0xFF) {
            ++offset;
            continue;
        }
        const std::uint8_t code = marker[1];
        // SOF2, SOF6, SOF10, SOF14: progressive frames; other SOFn: sequential.
        if (code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE) return true;
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) return false;
        if (code == 0xDA || code == 0xD9) return false;
        offset += 2 + ((std::uint64_t{marker[2]} << 8) | marker[3]);
    }
    return false;
}

bool is_layered(FileRanges& file) {
    // PNG: signature, IHDR length and type, width, height, depth, colour
    // type, compression, filter, then the interlace method at byte 28.
    std::array<std::uint8_t, 29> head{};
    const auto got = file.read_at(0, head);
    if (!got) return false;
    if (*got >= 2 && head[0] == 0xFF && head[1] == 0xD8) return is_progressive_jpeg(file);
    constexpr std::array<std::uint8_t, 8> kPng{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (*got == head.size() && std::equal(kPng.begin(), kPng.end(), head.begin())) return head[28] == 1;
    return false;
}

}  // namespace

SourceShape probe_source_shape(const std::filesystem::path& path) {
    try {
        auto file = decode_io::FileRanges::open(path);
        if (!file) return SourceShape{};
        return probe_source_shape(*file);
    } catch (const std::exception&) {
        return SourceShape{};
    }
}

SourceShape probe_source_shape(FileRanges& file) {
    SourceShape shape;
    try {
        shape.facts = probe_file_ranges(file);
        if (shape.facts) shape.layered = is_layered(file);
    } catch (const std::exception&) {
        // Like the probe, this never fails: the file counts as unknown.
        return SourceShape{};
    }
    return shape;
}

}  // namespace quorvex::converter
