/*
 * encode_image rejects empty sizes and clamps quality and speed. It then dispatches to one encoder
 * per output format and, except for WebP, prefixes failures with that format's context.
 * image_uses_alpha decides from the samples themselves whether an alpha channel matters.
 * avif_quality_to_quantizer maps a 0..100 quality to a 0..255 quantizer, where lower quality gives
 * a larger quantizer.
 */
#include "converter/formats/encode/encode.hpp"

#include <algorithm>
#include <cmath>

#include "converter/formats/encode/encoders.hpp"
#include "converter/formats/sample_to_8bit.hpp"

namespace quorvex::converter {
namespace {

const char* failure_context(records::OutputFormat format) {
    switch (format) {
        case records::OutputFormat::Avif: return "AVIF encoding failed";
        case records::OutputFormat::Webp: return "WebP encoding failed";
        case records::OutputFormat::Png: return "PNG encoding failed";
        case records::OutputFormat::Jpg: return "JPEG encoding failed";
    }
    // Reached only for a value outside the listed enumerators.
    return "Encoding failed";
}

template <class Samples>
bool any_translucent(const Samples* samples, std::size_t pixels, unsigned channels) {
    if (samples == nullptr) return false;
    // The scan stops at what the buffer holds, so a short buffer is never overrun. Alpha is the
    // last channel of every layout with alpha.
    const std::size_t count = std::min(pixels, samples->size() / channels);
    const auto* alpha = samples->data() + (channels - 1);
    for (std::size_t i = 0; i < count; ++i, alpha += channels) {
        // Alpha is judged at 8-bit precision, so a deep sample that rounds to 255 counts as
        // opaque.
        if (to8(*alpha) < 255) return true;
    }
    return false;
}

}  // namespace

bool image_uses_alpha(const DecodedImage& image) {
    if (!has_alpha(image.layout)) return false;
    const std::size_t pixels = image.pixel_count();
    const unsigned channels = channel_count(image.layout);
    // Scans the samples in place: the same answer as scanning an 8-bit RGBA
    // copy, without making one.
    switch (sample_type(image.layout)) {
        case SampleType::U8: return any_translucent(std::get_if<Samples8>(&image.samples), pixels, channels);
        case SampleType::U16: return any_translucent(std::get_if<Samples16>(&image.samples), pixels, channels);
        case SampleType::F32: return any_translucent(std::get_if<Samples32F>(&image.samples), pixels, channels);
    }
    return false;
}

// The mapping has three linear pieces that meet at quality 25 (y 0.75) and 85 (y 0.45). For
// example, quality 50 gives x 0.5, y 0.625, and 159.375 rounds to 159. Quality 100 gives 0, and
// quality 0 gives 255.
int avif_quality_to_quantizer(float quality) {
    const float x = quality / 100.0f;
    float y;
    if (x >= 0.85f) {
        y = (1.0f - x) * 3.0f;
    } else if (x > 0.25f) {
        y = x * -0.5f + 0.875f;
    } else {
        y = 1.0f - x;
    }
    const float q = std::round(y * 255.0f);
    // The negated test also sends a NaN quality to 0.
    if (!(q > 0.0f)) return 0;
    if (q > 255.0f) return 255;
    return static_cast<int>(q);
}

Result<Bytes> encode_image(const DecodedImage& image, records::OutputFormat format, std::uint8_t quality,
                           std::uint8_t speed, bool lossless) {
    if (image.width == 0 || image.height == 0) {
        return fail(Error("Cannot encode an image with a zero width or height"), failure_context(format));
    }
    // AVIF and JPEG get a quality of 1..100, so 0 becomes 1. Speed is clamped to 1..10 for AVIF
    // only.
    const int clamped_quality = std::clamp<int>(quality, 1, 100);
    switch (format) {
        case records::OutputFormat::Avif:
            return with_context(encoders::encode_avif(image, clamped_quality, std::clamp<int>(speed, 1, 10)),
                                failure_context(format));
        case records::OutputFormat::Webp:
            // Quality 0 is a valid lossy WebP quality; only the top is capped.
            return encoders::encode_webp(image, std::min<int>(quality, 100), lossless);
        case records::OutputFormat::Png:
            return with_context(encoders::encode_png(image), failure_context(format));
        case records::OutputFormat::Jpg:
            return with_context(encoders::encode_jpeg(image, clamped_quality), failure_context(format));
    }
    return fail("Unknown output format");
}

}  // namespace quorvex::converter
