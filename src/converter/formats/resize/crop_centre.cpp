// Step 4 of a conversion: the centred crop of the cover rule.
#include <algorithm>
#include <cstring>
#include <variant>

#include "converter/formats/resize/resize.hpp"

namespace quorvex::converter {

DecodedImage crop_centre(const DecodedImage& image, std::uint32_t output_width, std::uint32_t output_height) {
    const std::uint32_t width = std::min(output_width, image.width);
    const std::uint32_t height = std::min(output_height, image.height);
    // An odd excess leaves the extra pixel on the right or at the bottom.
    const std::uint32_t left = (image.width - width) / 2;
    const std::uint32_t top = (image.height - height) / 2;
    const std::size_t channels = channel_count(image.layout);

    DecodedImage out{image.layout, width, height, {}};
    std::visit(
        [&](const auto& source) {
            using Buffer = std::decay_t<decltype(source)>;
            Buffer cropped;
            cropped.resize(out.sample_count());
            const std::size_t src_stride = std::size_t{image.width} * channels;
            const std::size_t row = std::size_t{width} * channels;
            for (std::uint32_t y = 0; y < height; ++y) {
                const auto* from = source.data() + (std::size_t{top} + y) * src_stride + std::size_t{left} * channels;
                std::copy(from, from + row, cropped.data() + y * row);
            }
            out.samples = std::move(cropped);
        },
        image.samples);
    return out;
}

}  // namespace quorvex::converter
