#pragma once
// The engine's pixel record: one decoded picture in one of ten layouts.

#include <cstddef>
#include <cstdint>
#include <variant>

#include "common/default_init_allocator.hpp"

namespace quorvex::converter {

// The largest buffer the engine allocates for one image, by the decoders and
// by the resizer alike (sizes are not bounded by the page, so a plan can ask
// for any u32 x u32 target).
inline constexpr std::uint64_t kMaxBufferBytes = 536870912;

// Channels are interleaved per pixel in the order of the name; 16-bit samples
// are unsigned, float samples are 32-bit IEEE with nominal range 0..1.
enum class PixelLayout : std::uint8_t { L8, La8, Rgb8, Rgba8, L16, La16, Rgb16, Rgba16, Rgb32F, Rgba32F };

enum class SampleType : std::uint8_t { U8, U16, F32 };

constexpr unsigned channel_count(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::L8:
        case PixelLayout::L16: return 1;
        case PixelLayout::La8:
        case PixelLayout::La16: return 2;
        case PixelLayout::Rgb8:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgb32F: return 3;
        case PixelLayout::Rgba8:
        case PixelLayout::Rgba16:
        case PixelLayout::Rgba32F: return 4;
    }
    return 0;
}

constexpr bool has_alpha(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::La8:
        case PixelLayout::Rgba8:
        case PixelLayout::La16:
        case PixelLayout::Rgba16:
        case PixelLayout::Rgba32F: return true;
        default: return false;
    }
}

constexpr SampleType sample_type(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::L16:
        case PixelLayout::La16:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgba16: return SampleType::U16;
        case PixelLayout::Rgb32F:
        case PixelLayout::Rgba32F: return SampleType::F32;
        default: return SampleType::U8;
    }
}

constexpr std::size_t bytes_per_sample(PixelLayout layout) noexcept {
    switch (sample_type(layout)) {
        case SampleType::U8: return 1;
        case SampleType::U16: return 2;
        case SampleType::F32: return 4;
    }
    return 1;
}

using Samples8 = UninitVector<std::uint8_t>;
using Samples16 = UninitVector<std::uint16_t>;
using Samples32F = UninitVector<float>;

// One decoded picture: width x height pixels, top row first, rows without gaps.
// The alternative held by `samples` always matches sample_type(layout).
struct DecodedImage {
    PixelLayout layout = PixelLayout::Rgb8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::variant<Samples8, Samples16, Samples32F> samples;
    // The decoder brought the pixels to sRGB from the colour space the source
    // declared: metadata carried over must no longer claim that space.
    bool converted_to_srgb = false;

    std::size_t pixel_count() const noexcept { return std::size_t{width} * height; }
    std::size_t sample_count() const noexcept { return pixel_count() * channel_count(layout); }

    // Typed access; only valid for the matching sample type.
    const Samples8& u8() const { return std::get<Samples8>(samples); }
    Samples8& u8() { return std::get<Samples8>(samples); }
    const Samples16& u16() const { return std::get<Samples16>(samples); }
    Samples16& u16() { return std::get<Samples16>(samples); }
    const Samples32F& f32() const { return std::get<Samples32F>(samples); }
    Samples32F& f32() { return std::get<Samples32F>(samples); }
};

// A picture's size in pixels.
struct Dimensions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Makes an 8-bit image of the given layout with an uninitialised buffer.
inline DecodedImage make_image8(PixelLayout layout, std::uint32_t width, std::uint32_t height) {
    DecodedImage image{layout, width, height, Samples8{}};
    image.u8().resize(image.sample_count());
    return image;
}

}  // namespace quorvex::converter
