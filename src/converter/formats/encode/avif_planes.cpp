#include "converter/formats/encode/avif_planes.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstdint>
#include <new>
#include <vector>

#include "converter/formats/encode/yuv_kernels.hpp"
#include "converter/formats/sample_to_8bit.hpp"

namespace quorvex::converter::encoders {
namespace {

// Rows per task: enough work to outweigh the scheduling, small enough to
// spread a photo over every core.
constexpr std::uint32_t kRowsPerTask = 16;

// One row of any layout to 8-bit RGB or RGBA (grey repeated into R, G, B;
// a missing alpha is opaque).
template <class Sample>
void row_to_8bit(const Sample* in, unsigned in_channels, std::uint32_t width, unsigned out_channels,
                 std::uint8_t* out) {
    const bool grey = in_channels <= 2;
    const bool in_alpha = in_channels == 2 || in_channels == 4;
    for (std::uint32_t x = 0; x < width; ++x, in += in_channels, out += out_channels) {
        if (grey) {
            out[0] = out[1] = out[2] = to8(in[0]);
        } else {
            out[0] = to8(in[0]);
            out[1] = to8(in[1]);
            out[2] = to8(in[2]);
        }
        if (out_channels == 4) out[3] = in_alpha ? to8(in[in_channels - 1]) : std::uint8_t{255};
    }
}

struct Planes {
    avifImage* avif;
    bool alpha;
    std::uint16_t* row(int plane, std::uint32_t y) const {
        auto* base = plane == 3 ? avif->alphaPlane : avif->yuvPlanes[plane];
        const std::uint32_t stride = plane == 3 ? avif->alphaRowBytes : avif->yuvRowBytes[plane];
        return reinterpret_cast<std::uint16_t*>(base + std::size_t{stride} * y);
    }
    void convert(const std::uint8_t* rgb, unsigned channels, std::uint32_t width, std::uint32_t y) const {
        yuv_detail::rgb8_to_yuv444_10(rgb, channels, width, yuv_detail::kBt601, row(0, y), row(1, y), row(2, y),
                                      alpha ? row(3, y) : nullptr);
    }
};

// Layouts already in 8-bit RGB or RGBA are read in place.
void convert_in_place(const std::uint8_t* pixels, unsigned channels, const DecodedImage& image, const Planes& planes) {
    const std::size_t row_bytes = std::size_t{image.width} * channels;
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, image.height, kRowsPerTask),
                      [&](const tbb::blocked_range<std::uint32_t>& rows) {
                          for (std::uint32_t y = rows.begin(); y != rows.end(); ++y) {
                              planes.convert(pixels + row_bytes * y, channels, image.width, y);
                          }
                      });
}

// Other layouts go through one 8-bit row per task at a time.
template <class Sample>
void convert_by_rows(const Sample* samples, const DecodedImage& image, const Planes& planes) {
    const unsigned in_channels = channel_count(image.layout);
    const unsigned out_channels = planes.alpha ? 4 : 3;
    const std::size_t row_samples = std::size_t{image.width} * in_channels;
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, image.height, kRowsPerTask),
                      [&](const tbb::blocked_range<std::uint32_t>& rows) {
                          std::vector<std::uint8_t> rgb(std::size_t{image.width} * out_channels);
                          for (std::uint32_t y = rows.begin(); y != rows.end(); ++y) {
                              row_to_8bit(samples + row_samples * y, in_channels, image.width, out_channels,
                                          rgb.data());
                              planes.convert(rgb.data(), out_channels, image.width, y);
                          }
                      });
}

template <class Samples>
const Samples* whole_buffer(const DecodedImage& image) {
    const auto* samples = std::get_if<Samples>(&image.samples);
    return samples != nullptr && samples->size() >= image.sample_count() ? samples : nullptr;
}

// Every layout to the planes; fails when the samples do not cover the size.
Status convert(const DecodedImage& image, const Planes& planes) {
    switch (sample_type(image.layout)) {
        case SampleType::U8: {
            const auto* samples = whole_buffer<Samples8>(image);
            if (samples == nullptr) break;
            const unsigned channels = channel_count(image.layout);
            // Alpha in the image but unused: the RGBA rows are read without it.
            if (channels >= 3 && (!planes.alpha || channels == 4)) {
                convert_in_place(samples->data(), channels, image, planes);
            } else {
                convert_by_rows(samples->data(), image, planes);
            }
            return {};
        }
        case SampleType::U16:
            if (const auto* samples = whole_buffer<Samples16>(image)) {
                convert_by_rows(samples->data(), image, planes);
                return {};
            }
            break;
        case SampleType::F32:
            if (const auto* samples = whole_buffer<Samples32F>(image)) {
                convert_by_rows(samples->data(), image, planes);
                return {};
            }
            break;
    }
    return fail("The picture's samples do not fill its size");
}

}  // namespace

Result<AvifPlaneMemory> write_avif_planes(const DecodedImage& image, bool with_alpha, avifImage* avif) {
    if (avif->depth != 10 || avif->yuvFormat != AVIF_PIXEL_FORMAT_YUV444 || avif->width != image.width ||
        avif->height != image.height) {
        return fail("The AVIF image does not match the picture");
    }
    // Y, Cb, Cr and alpha one after the other, rows without gaps.
    const std::size_t plane_samples = image.pixel_count();
    const unsigned plane_count = with_alpha ? 4 : 3;
    AvifPlaneMemory memory;
    try {
        memory.resize(plane_samples * plane_count);
    } catch (const std::bad_alloc&) {
        return fail("Cannot allocate the AVIF planes");
    }
    const auto row_bytes = static_cast<std::uint32_t>(std::size_t{image.width} * sizeof(std::uint16_t));
    for (int plane = 0; plane < 3; ++plane) {
        avif->yuvPlanes[plane] = reinterpret_cast<std::uint8_t*>(memory.data() + plane_samples * plane);
        avif->yuvRowBytes[plane] = row_bytes;
    }
    avif->imageOwnsYUVPlanes = AVIF_FALSE;
    if (with_alpha) {
        avif->alphaPlane = reinterpret_cast<std::uint8_t*>(memory.data() + plane_samples * 3);
        avif->alphaRowBytes = row_bytes;
        avif->imageOwnsAlphaPlane = AVIF_FALSE;
    }

    const Planes planes{avif, with_alpha};
    // Isolated: a thread waiting here for its rows must not pick up a whole
    // other batch item, which would hold this encode up until it ended.
    Status status;
    tbb::this_task_arena::isolate([&] { status = convert(image, planes); });
    if (!status) return std::unexpected(std::move(status).error());
    return memory;
}

}  // namespace quorvex::converter::encoders
