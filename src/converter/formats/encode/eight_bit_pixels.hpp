/*
 * The constructor decides once whether the object borrows the image's own samples or owns a
 * converted copy in copy_. data_ points at whichever was chosen. A borrowing instance therefore
 * needs the image to outlive it. Copying is deleted, which also rules out moving, so data_ never
 * ends up pointing into another object's copy_.
 */
#pragma once
// 8-bit RGB or RGBA pixels for an encoder: the image's own buffer when it is
// already in that layout, otherwise one converted copy.

#include <cstdint>
#include <optional>

#include "converter/formats/decoded_image.hpp"
#include "converter/formats/pixel_convert.hpp"

namespace quorvex::converter {

class EightBitPixels {
public:
    EightBitPixels(const DecodedImage& image, bool with_alpha) {
        const PixelLayout wanted = with_alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
        const auto* own = std::get_if<Samples8>(&image.samples);
        // A buffer shorter than the layout needs is not borrowed. It goes through the conversion
        // path instead.
        if (image.layout == wanted && own != nullptr && own->size() >= image.sample_count()) {
            data_ = own->data();
        } else {
            copy_ = with_alpha ? to_rgba8(image) : to_rgb8(image);
            data_ = copy_->u8().data();
        }
        channels_ = with_alpha ? 4 : 3;
        width_ = image.width;
        height_ = image.height;
    }
    EightBitPixels(const EightBitPixels&) = delete;
    EightBitPixels& operator=(const EightBitPixels&) = delete;

    const std::uint8_t* data() const noexcept { return data_; }
    std::uint32_t width() const noexcept { return width_; }
    std::uint32_t height() const noexcept { return height_; }
    unsigned channels() const noexcept { return channels_; }
    std::size_t row_bytes() const noexcept { return std::size_t{width_} * channels_; }
    const std::uint8_t* row(std::uint32_t y) const noexcept { return data_ + row_bytes() * y; }

private:
    std::optional<DecodedImage> copy_;
    const std::uint8_t* data_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    unsigned channels_ = 3;
};

}  // namespace quorvex::converter
