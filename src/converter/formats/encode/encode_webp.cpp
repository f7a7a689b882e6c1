// WebP through libwebp: the default preset at 75, then the lossless or lossy
// branch; every failure carries libwebp's own error code.

#include <webp/encode.h>

#include <string>

#include "converter/formats/encode/eight_bit_pixels.hpp"
#include "converter/formats/encode/encoders.hpp"

namespace quorvex::converter::encoders {
namespace {

const char* webp_error_name(WebPEncodingError code) {
    switch (code) {
        case VP8_ENC_OK: return "OK";
        case VP8_ENC_ERROR_OUT_OF_MEMORY: return "out of memory";
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "bitstream out of memory";
        case VP8_ENC_ERROR_NULL_PARAMETER: return "null parameter";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "invalid configuration";
        case VP8_ENC_ERROR_BAD_DIMENSION: return "bad dimension";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "partition 0 overflow";
        case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "partition overflow";
        case VP8_ENC_ERROR_BAD_WRITE: return "bad write";
        case VP8_ENC_ERROR_FILE_TOO_BIG: return "file too big";
        case VP8_ENC_ERROR_USER_ABORT: return "user abort";
        case VP8_ENC_ERROR_LAST: break;
    }
    return "unknown error";
}

Error webp_error(WebPEncodingError code) {
    return Error("WebP encoding failed with libwebp error " + std::to_string(static_cast<int>(code)) + " (" +
                 webp_error_name(code) + ")");
}

// Frees the picture and the writer's buffer on every path.
struct WebPResources {
    WebPPicture picture;
    WebPMemoryWriter writer;
    bool picture_ready = false;
    WebPResources() { WebPMemoryWriterInit(&writer); }
    ~WebPResources() {
        if (picture_ready) WebPPictureFree(&picture);
        WebPMemoryWriterClear(&writer);
    }
    WebPResources(const WebPResources&) = delete;
    WebPResources& operator=(const WebPResources&) = delete;
};

}  // namespace

Result<Bytes> encode_webp(const DecodedImage& image, int quality, bool lossless) {
    const bool alpha = image_uses_alpha(image);
    const EightBitPixels pixels(image, alpha);

    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, 75.0f)) {
        return std::unexpected(webp_error(VP8_ENC_ERROR_INVALID_CONFIGURATION));
    }
    if (lossless) {
        config.lossless = 1;
        config.quality = 75.0f;  // the lossless effort
        config.alpha_compression = 0;
    } else {
        config.lossless = 0;
        config.quality = static_cast<float>(quality);
        config.alpha_compression = 1;
    }
    if (!WebPValidateConfig(&config)) return std::unexpected(webp_error(VP8_ENC_ERROR_INVALID_CONFIGURATION));

    WebPResources res;
    if (!WebPPictureInit(&res.picture)) return std::unexpected(webp_error(VP8_ENC_ERROR_INVALID_CONFIGURATION));
    res.picture_ready = true;
    // Lossy coding works on YUV: importing straight into it skips an ARGB
    // copy of the whole picture (the conversion is the same either way).
    res.picture.use_argb = lossless ? 1 : 0;
    // libwebp keeps its sizes as int; anything past its 16383 limit fails in
    // the import below with its own code.
    res.picture.width = static_cast<int>(std::min<std::uint32_t>(pixels.width(), 1u << 30));
    res.picture.height = static_cast<int>(std::min<std::uint32_t>(pixels.height(), 1u << 30));
    const int stride = static_cast<int>(std::min<std::size_t>(pixels.row_bytes(), 1u << 30));
    const int imported = alpha ? WebPPictureImportRGBA(&res.picture, pixels.data(), stride)
                               : WebPPictureImportRGB(&res.picture, pixels.data(), stride);
    if (!imported) {
        const auto code = res.picture.error_code != VP8_ENC_OK ? res.picture.error_code : VP8_ENC_ERROR_BAD_DIMENSION;
        return std::unexpected(webp_error(code));
    }
    res.picture.writer = WebPMemoryWrite;
    res.picture.custom_ptr = &res.writer;
    if (!WebPEncode(&config, &res.picture)) return std::unexpected(webp_error(res.picture.error_code));
    return Bytes(res.writer.mem, res.writer.mem + res.writer.size);
}

}  // namespace quorvex::converter::encoders
