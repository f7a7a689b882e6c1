// Step 4 of a conversion: the centred crop of the cover rule.
#include <algorithm>
#include <cstring>
#include <variant>

#include "converter/formats/resize/resize.hpp"
#include "converter/formats/resize/scale_window.hpp"

namespace quorvex::converter {

// Copies the window.kept rectangle whose top-left corner is (window.left, window.top) into a new
// image with the same layout and sample type. Nothing is clamped, so the source must reach that
// far.
DecodedImage crop_centre(const DecodedImage& image, std::uint32_t output_width, std::uint32_t output_height) {
    const ScaleWindow window = ScaleWindow::centred({image.width, image.height}, {output_width, output_height});
    const std::uint32_t width = window.kept.width, height = window.kept.height;
    const std::uint32_t left = window.left, top = window.top;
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
                // Source rows are image.width * channels samples apart. For example, a 10-wide RGB
                // source cropped at left 2, top 1 starts kept row 0 at sample 1 * 30 + 2 * 3 = 36.
                const auto* from = source.data() + (std::size_t{top} + y) * src_stride + std::size_t{left} * channels;
                std::copy(from, from + row, cropped.data() + y * row);
            }
            out.samples = std::move(cropped);
        },
        image.samples);
    return out;
}

}  // namespace quorvex::converter
