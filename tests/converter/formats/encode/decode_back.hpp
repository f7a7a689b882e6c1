/*
 * Turns AVIF, WebP, PNG and JPEG bytes into one common Decoded form: the size, the channel count
 * the file stored, and pixels always expanded to 8-bit RGBA, so a test can compare output from any
 * format in the same way. decode_output chooses the reader from the OutputFormat. The PNG, WebP
 * and AVIF readers return nullopt when any library step reports failure; decode_jpeg checks no
 * result and returns a value whenever its calls return.
 */
#pragma once
// Decodes encoder output again with the format libraries themselves, so the
// encoder tests do not depend on the engine's own decoders.

#include <avif/avif.h>
#include <png.h>
#include <webp/decode.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "records/conversion_options.hpp"

namespace quorvex::test {

struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned channels = 0;  // 3 or 4 as stored in the file
    std::vector<std::uint8_t> rgba;  // always RGBA for comparison
};

// Uses libpng's simplified API, in which the begin call fills in the size and the stored format
// before the pixels are read.
inline std::optional<Decoded> decode_png(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    Decoded out;
    out.width = image.width;
    out.height = image.height;
    // The channel count must be taken before the format is overwritten with RGBA on the next line.
    out.channels = (image.format & PNG_FORMAT_FLAG_ALPHA) ? 4 : 3;
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, so it must follow the switch to RGBA; it gives width ×
    // height × 4.
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use the packed stride; no background colour and no colormap
    // are needed for RGBA.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
    return out;
}

inline std::optional<Decoded> decode_webp(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    // Called only to learn has_alpha, since WebPDecodeRGBA does not report it.
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
    int w = 0, h = 0;
    std::uint8_t* pixels = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
    if (pixels == nullptr) return std::nullopt;
    Decoded out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.channels = features.has_alpha ? 4 : 3;
    // The size is computed in size_t before the multiplication, so large images do not overflow
    // int.
    out.rgba.assign(pixels, pixels + std::size_t(w) * h * 4);
    // The copy is taken first, because this buffer belongs to libwebp and is released here.
    WebPFree(pixels);
    return out;
}

inline std::optional<Decoded> decode_avif(std::span<const std::uint8_t> bytes) {
    avifDecoder* decoder = avifDecoderCreate();
    // out stays empty unless every step succeeds, and the decoder is destroyed on every path.
    std::optional<Decoded> out;
    if (avifDecoderSetIOMemory(decoder, bytes.data(), bytes.size()) == AVIF_RESULT_OK &&
        avifDecoderParse(decoder) == AVIF_RESULT_OK && avifDecoderNextImage(decoder) == AVIF_RESULT_OK) {
        avifImage* image = decoder->image;
        Decoded d;
        d.width = image->width;
        d.height = image->height;
        d.channels = image->alphaPlane != nullptr ? 4 : 3;
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        // Depth 8 brings 10-bit images down to the same 8-bit RGBA that the other readers produce.
        rgb.depth = 8;
        d.rgba.resize(std::size_t(image->width) * image->height * 4);
        rgb.pixels = d.rgba.data();
        rgb.rowBytes = image->width * 4;
        if (avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK) out = std::move(d);
    }
    avifDecoderDestroy(decoder);
    return out;
}

inline std::optional<Decoded> decode_jpeg(std::span<const std::uint8_t> bytes) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // JCS_EXT_RGBA is a libjpeg-turbo extension; it writes four bytes per pixel with alpha filled
    // as opaque.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    Decoded out;
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    out.channels = 3;
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Decodes one scanline at a time into its row, at offset output_scanline × width × 4.
        JSAMPROW row = out.rgba.data() + std::size_t(cinfo.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Whichever of the above reads `format`.
inline std::optional<Decoded> decode_output(records::OutputFormat format, std::span<const std::uint8_t> bytes) {
    switch (format) {
        case records::OutputFormat::Avif: return decode_avif(bytes);
        case records::OutputFormat::Webp: return decode_webp(bytes);
        case records::OutputFormat::Png: return decode_png(bytes);
        case records::OutputFormat::Jpg: return decode_jpeg(bytes);
    }
    // Reached only for a value outside the four enumerators.
    return std::nullopt;
}

}  // namespace quorvex::test
