#pragma once
// The coded picture size of HEVC parameter sets. The HEVC decoder behind
// libheif allocates each picture at its sequence parameter set's luma size,
// whatever size the container's ispe declares, so the decode limit has to
// see that size too.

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

// The luma size an SPS NAL unit (from its two-byte header on) codes, before
// its conformance window crops it. Nothing for another type of NAL unit, or
// for an SPS that ends before its size, which the decoder cannot use either.
std::optional<CodedSize> sps_coded_size(std::span<const std::uint8_t> nal);

// The coded sizes of every SPS among the NAL units of an hvcC box's body.
// Its arrays are read as libheif reads them, up to the first that runs past
// the box: libheif hands the decoder no unit beyond that either.
std::vector<CodedSize> hvcc_coded_sizes(std::span<const std::uint8_t> hvcc_body);

// Fills `out` from `offset` of an item's coded data; false when the data
// ends first or a read fails.
using CodedDataReader = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// The coded sizes of every SPS within an item's `length` bytes of coded
// data, which the decoder obeys as it obeys those of hvcC. The data is read
// as libheif hands it to the decoder: NAL units, each after a four-byte
// length whatever hvcC states, up to the first that runs past the end.
// Nothing when a read fails or the data holds more than `most_units` units.
std::optional<std::vector<CodedSize>> coded_data_sizes(std::uint64_t length, const CodedDataReader& read,
                                                       std::size_t most_units);

}  // namespace quorvex::converter::codecs::heif_boxes
