// The allocation limit and the choice of decoder for a detected format.

#include <exception>
#include <new>

#include <fmt/format.h>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/read_input.hpp"

namespace quorvex::converter::codecs {

// Refuses a zero side, a side above 32 bits, or a buffer over kMaxBufferBytes; an empty Status
// means the size may be allocated. Example: 4000 x 3000 pixels at 8 bytes a pixel need 96,000,000
// bytes, which is then compared with the limit.
Status check_allocation(std::uint64_t width, std::uint64_t height, PixelLayout layout) {
    const std::uint64_t pixel_bytes = std::uint64_t{channel_count(layout)} * bytes_per_sample(layout);
    if (width == 0 || height == 0) return fail(fmt::format("Image has zero size ({}x{})", width, height));
    if (width > UINT32_MAX || height > UINT32_MAX)
        return fail(fmt::format("Image dimensions {}x{} are too large", width, height));
    // Both sides are below 2^32, so only the 128-bit product is exact.
    const unsigned __int128 exact = static_cast<unsigned __int128>(width) * height * pixel_bytes;
    // Saturates rather than truncates, so a product past 64 bits still exceeds the limit and the
    // message shows the largest value instead of a wrapped one.
    const std::uint64_t needed = exact > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(exact);
    if (needed > kMaxBufferBytes)
        return fail(fmt::format("Image of {}x{} pixels needs {} bytes, more than the {} byte decode limit", width,
                                height, needed, kMaxBufferBytes));
    return {};
}

Result<DecodedImage> allocate_image(PixelLayout layout, std::uint32_t width, std::uint32_t height) {
    // The size is checked before any allocation, so an oversized header never reaches a resize.
    if (auto ok = check_allocation(width, height, layout); !ok) return std::unexpected(std::move(ok.error()));
    // The image starts with an empty 8-bit buffer; the switch below resizes it or swaps in a
    // 16-bit or float buffer to match the layout.
    DecodedImage image{layout, width, height, Samples8{}};
    try {
        switch (sample_type(layout)) {
            case SampleType::U8: image.u8().resize(image.sample_count()); break;
            case SampleType::U16: image.samples = Samples16(image.sample_count()); break;
            case SampleType::F32: image.samples = Samples32F(image.sample_count()); break;
        }
    } catch (const std::bad_alloc&) {
        // An allocation that passes the limit yet still fails comes back as an error value, not an
        // exception.
        return fail(fmt::format("Out of memory for a {}x{} image", width, height));
    }
    return image;
}

namespace {

Result<DecodedImage> decode_by_format(ImageFormat format, Bytes bytes, const SmallestNeeded* smallest,
                                      RowSink* rows) {
    // Only PNG and JPEG are given the row sink, and only JPEG the smallest-size hint.
    switch (format) {
        case ImageFormat::Png: return decode_png(bytes, rows);
        case ImageFormat::Jpeg: return decode_jpeg(bytes, smallest, rows);
        case ImageFormat::Gif: return decode_gif(bytes);
        case ImageFormat::WebP: return decode_webp(bytes);
        case ImageFormat::Tiff: return decode_tiff(bytes);
        case ImageFormat::Bmp: return decode_bmp(bytes);
        case ImageFormat::Ico: return decode_ico(bytes);
        case ImageFormat::Avif: return decode_avif(bytes);
        case ImageFormat::Pnm: return decode_pnm(bytes);
        case ImageFormat::Farbfeld: return decode_farbfeld(bytes);
        // Recognised by signature but refused here with a message naming the format.
        case ImageFormat::OpenExr: return fail("The OpenEXR format is not supported");
        case ImageFormat::Hdr: return fail("The Radiance HDR format is not supported");
    }
    // Reached only for a value outside the listed enumerators.
    return fail("Unknown image format");
}

}  // namespace

Result<DecodedImage> decode_as(ImageFormat format, Bytes bytes, const SmallestNeeded* smallest, RowSink* rows) {
    // Decoders report failures as values; this only stops a library's
    // exception (an allocation failing, say) from leaving the engine.
    try {
        return decode_by_format(format, bytes, smallest, rows);
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught first because it derives from std::exception; in the other order
        // this handler would never run.
        return fail("Out of memory while decoding");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace quorvex::converter::codecs
