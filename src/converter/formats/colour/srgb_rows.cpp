#include "converter/formats/colour/srgb_rows.hpp"

#include <exception>

namespace quorvex::converter::colour {

std::uint32_t SrgbRows::accept(PixelLayout layout, Dimensions size) {
    try {
        conversion_ = SrgbConversion::prepare(colour_, layout);
    } catch (const std::exception&) {
        // Decoded whole instead, where the same preparation reports or not.
        return 0;
    }
    accepted_ = true;
    width_ = size.width;
    const std::uint32_t rows = next_.accept(layout, size);
    if (rows != 0 && conversion_) {
        // The step owns its conversion: the last band may be converted after
        // the decode, and this sink with it, has ended.
        try {
            run_by_next_ = next_.run_on_rows([conversion = *conversion_](std::uint8_t* pixels, std::size_t count) {
                conversion.convert(pixels, pixels, count);
            });
        } catch (const std::exception&) {
            run_by_next_ = false;  // converted here, as the rows arrive
        }
    }
    return rows;
}

Result<std::uint8_t*> SrgbRows::rows_to_fill(std::uint32_t count) {
    auto rows = next_.rows_to_fill(count);
    if (rows) rows_ = *rows;
    return rows;
}

Status SrgbRows::take(std::uint32_t count) {
    if (conversion_ && !run_by_next_) conversion_->convert(rows_, rows_, std::size_t{count} * width_);
    return next_.take(count);
}

void SrgbRowsFor::convert_whole(DecodedImage& image) const {
    if (!rows_ || !rows_->accepted()) {
        convert_to_srgb(image, colour_);
        return;
    }
    // Prepared already when the rows were offered.
    if (const auto& conversion = rows_->conversion()) convert_in_place(*conversion, image);
}

}  // namespace quorvex::converter::colour
