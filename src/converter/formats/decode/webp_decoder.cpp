// WebP through libwebp: stills straight into the final buffer (Rgb8 or
// Rgba8 as stored); animations through the demuxer, first frame as Rgba8.
// An ICCP profile other than sRGB is converted to sRGB.

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <string>

#include "converter/formats/colour/profile_context.hpp"
#include "converter/formats/colour/source_colour.hpp"
#include "converter/formats/colour/srgb_conversion.hpp"
#include "converter/formats/decode/codecs.hpp"

namespace quorvex::converter::codecs {
namespace {

// Turns a failing libwebp status into a message. Any status not listed here gets the generic text,
// so callers pass only results other than VP8_STATUS_OK.
Error webp_error(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return Error("WebP: out of memory");
        case VP8_STATUS_INVALID_PARAM: return Error("WebP: invalid parameter");
        case VP8_STATUS_BITSTREAM_ERROR: return Error("WebP: bitstream error");
        case VP8_STATUS_UNSUPPORTED_FEATURE: return Error("WebP: unsupported feature");
        case VP8_STATUS_NOT_ENOUGH_DATA: return Error("WebP: not enough data (file truncated)");
        default: return Error("WebP: decoding failed");
    }
}

Result<DecodedImage> decode_animated(Bytes bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    // The canvas size is checked before the animation decoder allocates it.
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux) return fail("WebP: invalid animation container");
    // The canvas size comes from the container header alone, so no frame is decoded before the
    // buffer is sized.
    const std::uint32_t width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    // The demuxer only reads `data`, and the animation decoder below opens its own view of the
    // same bytes, so deleting the demuxer here is harmless.
    WebPDemuxDelete(demux);
    auto image = allocate_image(PixelLayout::Rgba8, width, height);
    if (!image) return image;

    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return fail("WebP: library version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return fail("WebP: cannot decode the animation");
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    // Only the first frame is taken. The frame buffer belongs to the decoder and holds the
    // composited canvas, width x height x 4 bytes, which is exactly the size of the Rgba8 image.
    const bool ok = WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && frame;
    // The copy must happen before WebPAnimDecoderDelete below, because that call frees the frame.
    if (ok) std::memcpy(image->u8().data(), frame, image->u8().size());
    WebPAnimDecoderDelete(decoder);
    if (!ok) return fail("WebP: cannot decode the first animation frame");
    return image;
}

// The ICCP chunk of an extended file.
colour::SourceColour declared_colour(Bytes bytes) {
    // Without a demuxable container, an ICCP flag, or an ICCP chunk, the colour stays default with
    // no profile. A chunk whose length readable_profile_length rejects is also dropped.
    colour::SourceColour colour;
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux) return colour;
    WebPChunkIterator chunk;
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) && WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        if (colour::readable_profile_length(chunk.chunk.size))
            colour.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        // The chunk iterator is released before the demuxer that it points into is deleted.
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return colour;
}

Result<DecodedImage> decode_pixels(Bytes bytes) {
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) return std::unexpected(webp_error(status));
    // Animations leave here before the still-image checks, because their canvas is sized from the
    // container rather than from these features.
    if (features.has_animation) return decode_animated(bytes);

    const bool alpha = features.has_alpha != 0;
    // The size is checked while still signed, so a zero or negative value never reaches the
    // unsigned casts.
    if (features.width <= 0 || features.height <= 0) return fail("WebP: invalid dimensions");
    auto image = allocate_image(alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8,
                                static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height));
    if (!image) return image;

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return fail("WebP: library version mismatch");
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    // libwebp decodes straight into the image's own buffer. The stride is the gapless row width,
    // for example a 1000-pixel RGB row is 3000 bytes, and the size caps how much libwebp may
    // write.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image->u8().data();
    config.output.u.RGBA.stride = features.width * (alpha ? 4 : 3);
    config.output.u.RGBA.size = image->u8().size();
    status = WebPDecode(bytes.data(), bytes.size(), &config);
    // This releases only what libwebp allocated itself. The external buffer stays with `image`.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return std::unexpected(webp_error(status));
    return image;
}

}  // namespace

Result<DecodedImage> decode_webp(Bytes bytes) {
    auto image = decode_pixels(bytes);
    // The colour profile is read only after a successful decode, from the same bytes, by a second
    // pass through the demuxer.
    if (image) colour::convert_to_srgb(*image, declared_colour(bytes));
    return image;
}

std::optional<Dimensions> webp_dimensions(Bytes bytes) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
    if (features.width <= 0 || features.height <= 0) return std::nullopt;
    return Dimensions{static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height)};
}

}  // namespace quorvex::converter::codecs
