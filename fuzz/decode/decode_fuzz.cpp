// Any bytes through the in-memory decoder (every format, HEIF included):
// the answer is an image or an error, and an image's buffer matches its size.
// The same bytes also go through a JPEG decode reduced in the DCT, to a
// floor chosen by the first byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/probe.hpp"

// dav1d 1.0 leaks a small block on some broken AV1 streams; that is the
// library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

namespace {

using namespace quorvex::converter;

void check(const quorvex::Result<DecodedImage>& image) {
    if (image) {
        const std::size_t held = std::visit([](const auto& v) { return v.size(); }, image->samples);
        if (held != image->sample_count() || image->width == 0 || image->height == 0) std::abort();
    } else if (image.error().chain().empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    check(decode_image_bytes(bytes));
    if (size > 0) {
        const unsigned divisor = 1 + data[0] % 10;
        const SmallestNeeded smallest = [divisor](Dimensions stored) {
            return Dimensions{stored.width / divisor, stored.height / divisor};
        };
        check(codecs::decode_as(codecs::ImageFormat::Jpeg, bytes, &smallest));
    }
    return 0;
}
