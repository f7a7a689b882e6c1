// AVIF through libavif: 10-bit 4:4:4 YCbCr with BT.601 coefficients, colour
// at the quantizer of the quality mapping, alpha (straight) at that of
// quality 80 and left out when every pixel is opaque.

#include <avif/avif.h>
#include <tbb/info.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "converter/formats/encode/avif_speed.hpp"
#include "converter/formats/encode/avif_planes.hpp"
#include "converter/formats/encode/encoders.hpp"

namespace quorvex::converter::encoders {
namespace {

constexpr float kAlphaQuality = 80.0f;

// libavif takes quantizers on the 0..63 scale and spreads them back over the
// AV1 index range 0..255 itself.
int to_libavif_quantizer(int av1_index) {
    return std::clamp(static_cast<int>(std::lround(av1_index * 63.0 / 255.0)), AVIF_QUANTIZER_BEST_QUALITY,
                      AVIF_QUANTIZER_WORST_QUALITY);
}

Error avif_error(const char* step, avifResult result, const avifEncoder* encoder) {
    std::string message = std::string(step) + ": " + avifResultToString(result);
    if (encoder != nullptr && encoder->diag.error[0] != '\0') message += std::string(" (") + encoder->diag.error + ")";
    return Error(std::move(message));
}

struct ImageDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct EncoderDeleter {
    void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};

int encoder_threads() {
    // libavif runs its own worker threads rather than our pool; sizing them
    // to the cores this process may run on (its affinity mask, as the pool
    // does) keeps one encode from oversubscribing or idling them.
    return std::max(1, tbb::info::default_concurrency());
}

}  // namespace

Result<Bytes> encode_avif(const DecodedImage& image, int quality, int speed) {
    if (image.width > 65536 || image.height > 65536) {
        return fail("AV1 frames are at most 65536 pixels wide and high, got " + std::to_string(image.width) + "x" +
                    std::to_string(image.height));
    }
    // No alpha plane at all for an opaque image.
    const bool alpha = image_uses_alpha(image);

    std::unique_ptr<avifImage, ImageDeleter> avif(
        avifImageCreate(static_cast<int>(image.width), static_cast<int>(image.height), 10, AVIF_PIXEL_FORMAT_YUV444));
    if (!avif) return fail("Cannot create the AVIF image");
    avif->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
    avif->yuvRange = AVIF_RANGE_FULL;
    avif->alphaPremultiplied = AVIF_FALSE;

    // Straight into the planes, no 8-bit RGB copy; the planes are the only
    // copy of the picture the encoder reads, and their memory lives until
    // the file is written.
    const auto planes = write_avif_planes(image, alpha, avif.get());
    if (!planes) return fail(planes.error(), "RGB to YUV conversion");

    std::unique_ptr<avifEncoder, EncoderDeleter> encoder(avifEncoderCreate());
    if (!encoder) return fail("Cannot create the AVIF encoder");
    encoder->codecChoice = kAvifEncoderCodec;
    encoder->maxThreads = encoder_threads();
    encoder->speed = avif_encoder_speed(speed);
    const int colour_q = to_libavif_quantizer(avif_quality_to_quantizer(static_cast<float>(quality)));
    const int alpha_q = to_libavif_quantizer(avif_quality_to_quantizer(kAlphaQuality));
    encoder->minQuantizer = colour_q;
    encoder->maxQuantizer = colour_q;
    encoder->minQuantizerAlpha = alpha_q;
    encoder->maxQuantizerAlpha = alpha_q;

    avifRWData output = AVIF_DATA_EMPTY;
    if (const avifResult r = avifEncoderWrite(encoder.get(), avif.get(), &output); r != AVIF_RESULT_OK) {
        avifRWDataFree(&output);
        return std::unexpected(avif_error("AV1 encode", r, encoder.get()));
    }
    Bytes out(output.data, output.data + output.size);
    avifRWDataFree(&output);
    return out;
}

}  // namespace quorvex::converter::encoders
