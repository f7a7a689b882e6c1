/*
 * Finds the rows and columns an AVIF clean aperture keeps and cuts a decoded picture down to them
 * in place. kept_range works one side at a time in 128-bit integers, since products such as
 * 2·offset·denominator overflow 64 bits. clean_aperture_rect joins the two sides into a crop
 * rectangle, and crop_in_place, given that rectangle, packs its rows to the buffer's start.
 */
#include "converter/formats/decode/avif_clean_aperture.hpp"

#include <cstring>

namespace quorvex::converter::codecs {
namespace {

using Wide = __int128;

// floor(a / b) for b > 0.
Wide floor_div(Wide a, Wide b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// First and last kept index along one side of `extent` pixels.
std::optional<std::pair<std::uint32_t, std::uint32_t>> kept_range(std::uint32_t aperture_n, std::uint32_t aperture_d,
                                                                    std::uint32_t offset_n_bits,
                                                                    std::uint32_t offset_d, std::uint32_t extent) {
    // Either zero denominator, or an empty side, leaves nothing to keep.
    if (aperture_d == 0 || offset_d == 0 || extent == 0) return std::nullopt;
    const Wide an = aperture_n, ad = aperture_d, od = offset_d;
    // The offset's bits are reinterpreted as a signed 32-bit value.
    const Wide on = static_cast<std::int32_t>(offset_n_bits);  // the offset is signed
    // Both ends over the common denominator 2·od·ad.
    const Wide denominator = 2 * od * ad;
    // centre / denominator = offset + (extent - 1)/2, and half / denominator = (aperture - 1)/2.
    // For extent 100, aperture 80/1 and offset 0/1: denominator 2, centre 99, half 79, so first =
    // 10 and last = 89, which keeps 80 pixels.
    const Wide centre = 2 * on * ad + (Wide{extent} - 1) * od * ad;
    const Wide half = (an - ad) * od;
    // An aperture under one pixel is refused.
    if (half < 0) return std::nullopt;
    Wide first = floor_div(centre - half, denominator);
    Wide last = floor_div(centre + half, denominator);
    // Both ends are clamped into the picture, and a range wholly outside it gives nothing.
    if (first < 0) first = 0;
    if (last > Wide{extent} - 1) last = Wide{extent} - 1;
    if (first > last) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
}

}  // namespace

std::optional<avifCropRect> clean_aperture_rect(const avifCleanApertureBox& clap, std::uint32_t width,
                                                std::uint32_t height) {
    const auto columns = kept_range(clap.widthN, clap.widthD, clap.horizOffN, clap.horizOffD, width);
    const auto rows = kept_range(clap.heightN, clap.heightD, clap.vertOffN, clap.vertOffD, height);
    if (!columns || !rows) return std::nullopt;
    return avifCropRect{columns->first, rows->first, columns->second - columns->first + 1,
                        rows->second - rows->first + 1};
}

// The rectangle must lie inside the image.
void crop_in_place(DecodedImage& image, const avifCropRect& rect) {
    const std::size_t pixel = std::size_t{channel_count(image.layout)} * bytes_per_sample(image.layout);
    const bool deep = sample_type(image.layout) == SampleType::U16;
    auto* bytes = deep ? reinterpret_cast<std::uint8_t*>(image.u16().data()) : image.u8().data();
    const std::size_t from_stride = std::size_t{image.width} * pixel;
    const std::size_t to_stride = std::size_t{rect.width} * pixel;
    // Every row moves towards the start, never past a row still to move.
    for (std::size_t y = 0; y < rect.height; ++y)
        std::memmove(bytes + y * to_stride, bytes + (y + rect.y) * from_stride + std::size_t{rect.x} * pixel,
                     to_stride);
    // Width and height change before the resize so that sample_count gives the cropped size.
    image.width = rect.width;
    image.height = rect.height;
    if (deep) image.u16().resize(image.sample_count());
    else image.u8().resize(image.sample_count());
}

}  // namespace quorvex::converter::codecs
