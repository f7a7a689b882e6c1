// Any bytes through the header probe behind get_image_info and `info`: an
// answer or none, never a crash; a PNG answer carries the header's own bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "converter/formats/decode/probe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::converter;
    const auto facts = probe_image_bytes(std::span(data, size));
    // Only a PNG header of at least 26 bytes may report a depth other than 8.
    if (facts && facts->bit_depth != 8 && (size < 26 || facts->bit_depth != data[24])) std::abort();
    return 0;
}
