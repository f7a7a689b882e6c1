// Any bytes through decode_heif: an Rgb8/Rgba8 image of the right size or an error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "converter/formats/decode/read_input.hpp"

// dav1d 1.0 leaks a small block on some broken AV1 streams; that is the
// library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::converter;
    const auto image = decode_heif(std::span(data, size));
    if (image) {
        if (image->layout != PixelLayout::Rgb8 && image->layout != PixelLayout::Rgba8) std::abort();
        if (image->u8().size() != image->sample_count()) std::abort();
    } else if (image.error().chain().empty()) {
        std::abort();
    }
    return 0;
}
