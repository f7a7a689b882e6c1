#pragma once
// The picture sizes of HEVC parameter sets. The HEVC decoder behind libheif
// allocates each picture at its sequence parameter set's luma size, and
// delivers what the conformance window leaves of it, whatever size the
// container's ispe declares: the decode limit has to see the one, and the
// header probe may take ispe only where it names the other.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quorvex::converter::codecs::heif_boxes {

struct CodedSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const CodedSize&) const = default;
};

// What the decoder makes of an SPS: the picture it allocates, of the coded
// luma size, and the picture it delivers, that size once the conformance
// window has cropped it (nothing when the SPS ends before its window or the
// window leaves nothing).
struct SpsSizes {
    CodedSize coded;
    std::optional<CodedSize> output;

    bool operator==(const SpsSizes&) const = default;
};

// The sizes of an SPS NAL unit (from its two-byte header on). Nothing for
// another type of NAL unit, or for an SPS that ends before its coded size,
// which the decoder cannot use either.
std::optional<SpsSizes> sps_sizes(std::span<const std::uint8_t> nal);
std::optional<CodedSize> sps_coded_size(std::span<const std::uint8_t> nal);

// The sizes of every SPS among the NAL units of an hvcC box's body. Its
// arrays are read as libheif reads them, up to the first that runs past the
// box: libheif hands the decoder no unit beyond that either.
std::vector<SpsSizes> hvcc_sps_sizes(std::span<const std::uint8_t> hvcc_body);
std::vector<CodedSize> hvcc_coded_sizes(std::span<const std::uint8_t> hvcc_body);

// Fills `out` from `offset` of an item's coded data; false when the data
// ends first or a read fails.
using CodedDataReader = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// The coded sizes of every SPS within an item's `length` bytes of coded
// data, which the decoder obeys as it obeys those of hvcC. The data is read
// as libheif hands it to the decoder: NAL units, each after a four-byte
// length whatever hvcC states, up to the first that runs past the end.
// Nothing when a read fails or the data holds more than `most_units` units.
std::optional<std::vector<SpsSizes>> coded_data_sps_sizes(std::uint64_t length, const CodedDataReader& read,
                                                          std::size_t most_units);
std::optional<std::vector<CodedSize>> coded_data_sizes(std::uint64_t length, const CodedDataReader& read,
                                                       std::size_t most_units);

// The coded sizes alone.
std::vector<CodedSize> coded_of(std::span<const SpsSizes> sizes);

}  // namespace quorvex::converter::codecs::heif_boxes
