#include "converter/commands/convert_batch_order.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "converter/formats/decode/file_ranges.hpp"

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

// Weights measured on the corpus photos converted alone (bench/batch/README.md).
constexpr std::uint64_t kLayeredWeight = 2;
constexpr std::uint64_t kWideSampleWeight = 2;

}  // namespace

SourceShape read_source_shape(const std::filesystem::path& path) {
    SourceShape shape;
    shape.facts = probe_image_header(path);
    if (!shape.facts) return shape;
    if (auto file = FileRanges::open(path)) shape.layered = is_layered(*file);
    return shape;
}

std::uint64_t conversion_cost(const SourceShape& shape) {
    if (!shape.facts) return 0;
    std::uint64_t cost = std::uint64_t{shape.facts->width} * shape.facts->height;
    if (shape.layered) cost *= kLayeredWeight;
    if (shape.facts->bit_depth > 8) cost *= kWideSampleWeight;
    return cost;
}

std::vector<std::size_t> costliest_first(const std::vector<std::uint64_t>& costs) {
    std::vector<std::size_t> order(costs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
    return order;
}

}  // namespace quorvex::converter
