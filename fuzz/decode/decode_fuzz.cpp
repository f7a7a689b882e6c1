// Any bytes through the in-memory decoder (every format, HEIF included):
// the answer is an image or an error, and an image's buffer matches its size.
// The same bytes also go through a JPEG decode reduced in the DCT, to a
// floor chosen by the first byte, and through the JPEG and PNG decoders
// handing their rows to a sink band by band: every row asked for is handed
// over exactly once and fits the accepted size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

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

// Takes rows in bands of `band`, checking the decoder keeps to what it asked.
class CheckingSink final : public RowSink {
public:
    explicit CheckingSink(std::uint32_t band) : band_(band) {}

    std::uint32_t accept(PixelLayout layout, Dimensions size) override {
        if (accepted_ || size.width == 0 || size.height == 0) std::abort();
        accepted_ = true;
        size_ = size;
        row_bytes_ = std::size_t{size.width} * channel_count(layout) * bytes_per_sample(layout);
        return band_;
    }
    quorvex::Result<std::uint8_t*> rows_to_fill(std::uint32_t count) override {
        if (!accepted_ || asked_ != 0 || count == 0 || count > band_ || count > size_.height - received_) std::abort();
        asked_ = count;
        buffer_.assign(std::size_t{count} * row_bytes_, 0);
        return buffer_.data();
    }
    quorvex::Status take(std::uint32_t count) override {
        if (count != asked_) std::abort();
        received_ += count;
        asked_ = 0;
        return {};
    }

    // A decode that succeeded streamed must have handed over every row.
    void check_complete(const quorvex::Result<DecodedImage>& image) const {
        if (image && accepted_ && (received_ != size_.height || image->width != 0)) std::abort();
    }

private:
    std::uint32_t band_;
    bool accepted_ = false;
    Dimensions size_{};
    std::size_t row_bytes_ = 0;
    std::uint32_t asked_ = 0;
    std::uint32_t received_ = 0;
    std::vector<std::uint8_t> buffer_;
};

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
        for (const auto format : {codecs::ImageFormat::Jpeg, codecs::ImageFormat::Png}) {
            CheckingSink sink(1 + data[size - 1] % 16);
            const auto streamed = codecs::decode_as(format, bytes, nullptr, &sink);
            if (!streamed && streamed.error().chain().empty()) std::abort();
            sink.check_complete(streamed);
        }
    }
    return 0;
}
