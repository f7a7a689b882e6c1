// Any bytes through the HEIF header reader behind the image facts, whole and
// as a head cut short: an answer within libheif's size limit, a request for
// more that the reader may make, or none; never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "converter/formats/decode/heif_boxes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::converter::codecs::heif_boxes;
    const std::span bytes(data, size);
    if (const auto picture = read_heif_bytes(bytes)) {
        if (picture->width == 0 || picture->height == 0 || picture->width > 32768 || picture->height > 32768)
            std::abort();
    }
    // The first half of the file, under a cap of three quarters of it.
    const auto head = bytes.first(size / 2);
    const std::uint64_t cap = size - size / 4;
    const auto reading = read_heif_head(head, size, cap);
    if (reading.status == HeadStatus::NeedsMore && (reading.wanted <= head.size() || reading.wanted > cap))
        std::abort();
    return 0;
}
