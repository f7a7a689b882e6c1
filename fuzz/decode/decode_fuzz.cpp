// Any bytes through the in-memory decoder (every format, HEIF included):
// the answer is an image or an error, and an image's buffer matches its size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "converter/formats/decode/probe.hpp"

// dav1d 1.0 leaks a small block on some broken AV1 streams; that is the
// library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::converter;
    const auto image = decode_image_bytes(std::span(data, size));
    if (image) {
        const std::size_t held = std::visit([](const auto& v) { return v.size(); }, image->samples);
        if (held != image->sample_count() || image->width == 0 || image->height == 0) std::abort();
    } else if (image.error().chain().empty()) {
        std::abort();
    }
    return 0;
}
