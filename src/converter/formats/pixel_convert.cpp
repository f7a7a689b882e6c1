/*
 * Converts decoded images of one to four channels, with 8-bit, 16-bit or float samples, into 8-bit
 * RGB or RGBA. Whole images go through convert_to, and packed rows through convert_pixels_to_8bit.
 * Both turn the runtime channel count and sample type into template arguments of convert_pixels,
 * so every pixel follows the same rule either way. Each sample is narrowed by to8.
 */
#include "converter/formats/pixel_convert.hpp"

#include "converter/formats/sample_to_8bit.hpp"

#include <cstdint>
#include <cstring>

namespace quorvex::converter {
namespace {

// Copies `pixels` pixels of `in_channels` channels (1..4, grey or colour, with
// or without alpha) into 8-bit pixels of 3 or 4 channels.
template <unsigned InChannels, unsigned OutChannels, class T>
void convert_pixels(const T* in, std::uint8_t* out, std::size_t pixels) {
    // One or two channels are grey and three or four are colour; alpha, where present, is always
    // the last channel.
    constexpr bool in_grey = InChannels <= 2;
    constexpr bool in_alpha = InChannels == 2 || InChannels == 4;
    for (std::size_t i = 0; i < pixels; ++i, in += InChannels, out += OutChannels) {
        if constexpr (in_grey) {
            const std::uint8_t g = to8(in[0]);
            out[0] = g;
            out[1] = g;
            out[2] = g;
        } else {
            out[0] = to8(in[0]);
            out[1] = to8(in[1]);
            out[2] = to8(in[2]);
        }
        if constexpr (OutChannels == 4) {
            if constexpr (in_alpha) {
                // Alpha is the last input channel, scaled like the colour samples.
                out[3] = to8(in[InChannels - 1]);
            } else {
                // An input without alpha becomes fully opaque.
                out[3] = 255;
            }
        }
    }
}

template <unsigned OutChannels, class T>
void convert_by_channels(unsigned in_channels, const T* in, std::uint8_t* out, std::size_t pixels) {
    switch (in_channels) {
        case 1: convert_pixels<1, OutChannels>(in, out, pixels); break;
        case 2: convert_pixels<2, OutChannels>(in, out, pixels); break;
        case 3: convert_pixels<3, OutChannels>(in, out, pixels); break;
        case 4: convert_pixels<4, OutChannels>(in, out, pixels); break;
        // Channel counts outside 1..4 convert nothing, and those output bytes are left as they
        // were.
        default: break;
    }
}

template <unsigned OutChannels>
DecodedImage convert_to(const DecodedImage& image) {
    // For OutChannels 4 this is Rgba8, otherwise Rgb8; it also decides the memcpy shortcut below.
    constexpr PixelLayout target = OutChannels == 4 ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
    DecodedImage out = make_image8(target, image.width, image.height);
    const std::size_t pixels = image.pixel_count();
    const unsigned channels = channel_count(image.layout);
    std::uint8_t* dst = out.u8().data();

    // A buffer shorter than its declared size would be read out of bounds;
    // convert only the pixels that exist and leave the rest black.
    std::size_t available = 0;
    switch (sample_type(image.layout)) {
        case SampleType::U8:
            // Counts whole pixels held; get_if yields null, so zero pixels, when the variant holds
            // a different sample type from the one the layout names.
            if (const auto* s = std::get_if<Samples8>(&image.samples)) available = s->size() / channels;
            break;
        case SampleType::U16:
            if (const auto* s = std::get_if<Samples16>(&image.samples)) available = s->size() / channels;
            break;
        case SampleType::F32:
            if (const auto* s = std::get_if<Samples32F>(&image.samples)) available = s->size() / channels;
            break;
    }
    // For example, 100 declared pixels and a buffer holding 60 give count 60, and the bytes from
    // 60 * OutChannels to the end are zeroed.
    const std::size_t count = available < pixels ? available : pixels;
    if (count < pixels) std::memset(dst + count * OutChannels, 0, (pixels - count) * OutChannels);
    if (count == 0) return out;

    // A matching layout is always 8-bit with OutChannels channels, so the samples copy byte for
    // byte.
    if (image.layout == target) {
        std::memcpy(dst, image.u8().data(), count * OutChannels);
        return out;
    }
    switch (sample_type(image.layout)) {
        case SampleType::U8: convert_by_channels<OutChannels>(channels, image.u8().data(), dst, count); break;
        case SampleType::U16: convert_by_channels<OutChannels>(channels, image.u16().data(), dst, count); break;
        case SampleType::F32: convert_by_channels<OutChannels>(channels, image.f32().data(), dst, count); break;
    }
    return out;
}

}  // namespace

DecodedImage to_rgb8(const DecodedImage& image) { return convert_to<3>(image); }

void convert_pixels_to_8bit(PixelLayout layout, const std::uint8_t* in, std::size_t pixels, unsigned out_channels,
                            std::uint8_t* out) {
    const unsigned channels = channel_count(layout);
    // A lambda with a template parameter, called through .template operator()<N> so the output
    // width is fixed at compile time.
    const auto run = [&]<unsigned Out>() {
        // 8-bit input that already has the output's channel count is copied as it stands.
        if (channels == Out && sample_type(layout) == SampleType::U8) {
            std::memcpy(out, in, pixels * Out);
            return;
        }
        switch (sample_type(layout)) {
            case SampleType::U8: convert_by_channels<Out>(channels, in, out, pixels); break;
            case SampleType::U16:
                // For 16-bit and float layouts, `in` must be aligned for that type and hold pixels
                // times channels samples.
                convert_by_channels<Out>(channels, reinterpret_cast<const std::uint16_t*>(in), out, pixels);
                break;
            case SampleType::F32:
                convert_by_channels<Out>(channels, reinterpret_cast<const float*>(in), out, pixels);
                break;
        }
    };
    if (out_channels == 4) {
        run.template operator()<4>();
    } else {
        run.template operator()<3>();
    }
}

DecodedImage to_rgba8(const DecodedImage& image) { return convert_to<4>(image); }

}  // namespace quorvex::converter
