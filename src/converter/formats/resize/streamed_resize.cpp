// The two-pass resampler fed one band of source rows at a time. It runs the
// order resample_u8 would choose for the same sizes, with the same kernels:
// - vertical first: 8-bit source rows are kept until every output row that
//   reads them is made; each output row combines its window into a float row
//   of source width, which the horizontal pass narrows into the output;
// - horizontal first: each arriving row is narrowed at once into a float row
//   of output width; an output row combines those as soon as its window is in.
#include "converter/formats/resize/streamed_resize.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/default_init_allocator.hpp"
#include "converter/formats/pixel_convert.hpp"
#include "converter/formats/resize/axis_weights.hpp"
#include "converter/formats/resize/filters.hpp"
#include "converter/formats/resize/resample.hpp"
#include "converter/formats/resize/resample_kernels.hpp"

namespace quorvex::converter {

using resize_detail::AxisWeights;
using resize_detail::HorizontalTaps;
using resize_detail::kRowPad;

namespace {

// Output rows each band should complete, so that a band's rows spread over
// the cores; the band's source rows are capped in bytes for extreme shrinks.
constexpr std::uint64_t kBandOutputRows = 64;
constexpr std::uint64_t kMaxBandBytes = 16u << 20;
constexpr std::uint32_t kMinBandRows = 8;

using Wide = unsigned __int128;

}  // namespace

struct StreamedResize::State {
    PixelLayout layout{};
    std::size_t in_row_bytes = 0;
    unsigned channels = 3;  // 4 with alpha, which is premultiplied on arrival
    std::uint32_t sw = 0, sh = 0, dw = 0, dh = 0;
    AxisWeights horizontal;
    AxisWeights vertical;
    // Smallest first source row of every output row from y on: what must stay.
    std::vector<std::uint32_t> keep_from;
    bool vertical_first = true;
    std::uint32_t band = 0;

    // The kept source rows [kept_begin, received): 8-bit rows of source width
    // (vertical first) or float rows of output width (horizontal first).
    std::size_t row_stride = 0;  // in elements of the kept rows' type
    UninitVector<std::uint8_t> kept8;
    UninitVector<float> kept_f;
    std::uint32_t capacity = 0;
    std::uint32_t kept_begin = 0;
    std::uint32_t received = 0;
    std::uint32_t next_out = 0;
    // 8-bit RGB(A) rows kept as they are land in the kept rows straight from
    // the decoder; the others are staged and converted.
    bool direct = false;
    UninitVector<std::uint8_t> staging;
    std::uint32_t asked = 0;

    DecodedImage out;

    std::size_t src_stride() const { return std::size_t{sw} * channels; }
    std::size_t dst_stride() const { return std::size_t{dw} * channels; }

    HorizontalTaps taps() const {
        return {horizontal.first.data(),   horizontal.count.data(), horizontal.weights.data(),
                horizontal.taps,           horizontal.pair_weights.data(), horizontal.pairs};
    }

    // Drops the rows no later output row reads and makes room for `count` more.
    void make_room(std::uint32_t count) {
        const std::uint32_t keep = std::max(kept_begin, next_out < dh ? keep_from[next_out] : received);
        const std::uint32_t kept = received > keep ? received - keep : 0;
        const std::uint32_t from = std::min(keep, received);
        if (from > kept_begin && kept > 0) {
            const std::size_t offset = std::size_t{from - kept_begin} * row_stride;
            const std::size_t length = std::size_t{kept} * row_stride;
            if (vertical_first) {
                std::memmove(kept8.data(), kept8.data() + offset, length);
            } else {
                std::memmove(kept_f.data(), kept_f.data() + offset, length * sizeof(float));
            }
        }
        kept_begin = from;
        if (kept + count > capacity) {
            capacity = kept + count;
            if (vertical_first) {
                kept8.resize(std::size_t{capacity} * row_stride);
            } else {
                kept_f.resize(std::size_t{capacity} * row_stride);
            }
        }
    }

    // One source row in 8 bits, premultiplied when it has alpha.
    void to_8bit(const std::uint8_t* in, std::uint8_t* out8) const {
        convert_pixels_to_8bit(layout, in, sw, channels, out8);
        if (channels == 4) resize_detail::premultiply_rgba8(out8, out8, sw);
    }

    void take_rows(const std::uint8_t* rows, std::uint32_t count) {
        const std::uint32_t base = received - kept_begin;
        if (vertical_first) {
            // A copy or a cheap conversion: not worth waking the pool for.
            for (std::uint32_t i = 0; i < count; ++i)
                to_8bit(rows + i * in_row_bytes, kept8.data() + (base + i) * row_stride);
            return;
        }
        const HorizontalTaps t = taps();
        tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, count, 4), [&](const tbb::blocked_range<std::uint32_t>& r) {
            UninitVector<std::uint8_t> row8(src_stride());
            std::vector<float> wide(src_stride() + kRowPad, 0.0f);
            for (std::uint32_t i = r.begin(); i < r.end(); ++i) {
                to_8bit(rows + i * in_row_bytes, row8.data());
                resize_detail::widen_u8_to_f32(row8.data(), src_stride(), wide.data());
                resize_detail::horizontal_f32_to_f32(wide.data(), channels, t, dw,
                                                     kept_f.data() + (base + i) * row_stride);
            }
        });
    }

    // Makes every output row whose window has arrived.
    void emit_ready_rows() {
        std::uint32_t end = next_out;
        while (end < dh && vertical.first[end] + vertical.count[end] <= received) ++end;
        if (end == next_out) return;
        std::uint8_t* dst = out.u8().data();
        const HorizontalTaps t = taps();
        tbb::parallel_for(tbb::blocked_range<std::uint32_t>(next_out, end, 2), [&](const tbb::blocked_range<std::uint32_t>& r) {
            if (vertical_first) {
                std::vector<float> row(src_stride() + kRowPad, 0.0f);
                std::vector<const std::uint8_t*> window(vertical.taps);
                for (std::uint32_t y = r.begin(); y < r.end(); ++y) {
                    const std::uint32_t first = vertical.first[y];
                    const std::uint32_t count = vertical.count[y];
                    for (std::uint32_t k = 0; k < count; ++k)
                        window[k] = kept8.data() + std::size_t{first + k - kept_begin} * row_stride;
                    resize_detail::vertical_u8_to_f32(window.data(), vertical.of(y), count, src_stride(), row.data());
                    resize_detail::horizontal_f32_to_u8(row.data(), channels, t, dw, dst + y * dst_stride());
                }
            } else {
                std::vector<const float*> window(vertical.taps);
                for (std::uint32_t y = r.begin(); y < r.end(); ++y) {
                    const std::uint32_t first = vertical.first[y];
                    const std::uint32_t count = vertical.count[y];
                    for (std::uint32_t k = 0; k < count; ++k)
                        window[k] = kept_f.data() + std::size_t{first + k - kept_begin} * row_stride;
                    resize_detail::vertical_f32_to_u8(window.data(), vertical.of(y), count, dst_stride(),
                                                      dst + y * dst_stride());
                }
            }
        });
        next_out = end;
    }
};

StreamedResize::StreamedResize(std::unique_ptr<State> state) : state_(std::move(state)) {}
StreamedResize::StreamedResize(StreamedResize&&) noexcept = default;
StreamedResize& StreamedResize::operator=(StreamedResize&&) noexcept = default;
StreamedResize::~StreamedResize() = default;

Result<StreamedResize> StreamedResize::create(PixelLayout layout, Dimensions source, Dimensions target,
                                              records::ResizeAlgorithm algorithm) {
    if (algorithm == records::ResizeAlgorithm::Nearest) return fail("nearest-neighbour sampling is not streamed");
    if (source.width == 0 || source.height == 0) return fail("source image has no pixels");
    const unsigned channels = has_alpha(layout) ? 4 : 3;
    if (auto bytes = resize_detail::checked_buffer_bytes(target.width, target.height, channels); !bytes)
        return std::unexpected(bytes.error());
    try {
        const resize_detail::Filter filter = resize_detail::filter_for(algorithm);
        const std::uint32_t kh = resize_detail::max_taps(source.width, target.width, filter);
        const std::uint32_t kv = resize_detail::max_taps(source.height, target.height, filter);
        const Wide tables = (Wide{target.width} * (Wide{kh} * 5 + 10) + Wide{target.height} * (Wide{kv} + 3)) * 4;
        if (tables > kMaxBufferBytes) return fail("filter tables exceed the buffer limit");

        auto s = std::make_unique<State>();
        s->layout = layout;
        s->in_row_bytes = std::size_t{source.width} * channel_count(layout) * bytes_per_sample(layout);
        s->channels = channels;
        s->sw = source.width;
        s->sh = source.height;
        s->dw = target.width;
        s->dh = target.height;
        s->horizontal = resize_detail::make_axis_weights(s->sw, s->dw, filter);
        resize_detail::expand_pair_weights(s->horizontal);
        s->vertical = resize_detail::make_axis_weights(s->sh, s->dh, filter);
        s->keep_from.resize(s->dh);
        std::uint32_t lowest = s->sh;
        for (std::uint32_t y = s->dh; y-- > 0;) s->keep_from[y] = lowest = std::min(lowest, s->vertical.first[y]);
        s->vertical_first = resize_detail::vertical_first_is_cheaper(s->sw, s->sh, channels, s->dw, s->dh,
                                                                     s->horizontal.taps, s->vertical.taps);
        s->row_stride = s->vertical_first ? s->src_stride() : s->dst_stride() + kRowPad;
        s->direct = s->vertical_first && (layout == PixelLayout::Rgb8 || layout == PixelLayout::Rgba8);

        const std::uint64_t per_output = (std::uint64_t{s->sh} + s->dh - 1) / s->dh;
        const std::uint64_t by_bytes = std::max<std::uint64_t>(1, kMaxBandBytes / (s->src_stride() + s->in_row_bytes));
        s->band = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(s->sh, std::max<std::uint64_t>(kMinBandRows, std::min(per_output * kBandOutputRows, by_bytes))));

        const std::size_t row_bytes = s->vertical_first ? s->row_stride : s->row_stride * sizeof(float);
        if (Wide{s->vertical.taps + s->band} * row_bytes > kMaxBufferBytes)
            return fail("working rows exceed the buffer limit");
        s->out = make_image8(channels == 4 ? PixelLayout::Rgba8 : PixelLayout::Rgb8, s->dw, s->dh);
        return StreamedResize(std::move(s));
    } catch (const std::bad_alloc&) {
        return fail("out of memory preparing to resize to " + std::to_string(target.width) + "x" +
                    std::to_string(target.height));
    }
}

std::uint32_t StreamedResize::band_rows() const { return state_->band; }

Result<std::uint8_t*> StreamedResize::rows_to_fill(std::uint32_t count) {
    State& s = *state_;
    if (count > s.band || count > s.sh - s.received) return fail("more rows than the picture holds");
    try {
        s.asked = count;
        if (s.direct) {
            s.make_room(count);
            return s.kept8.data() + std::size_t{s.received - s.kept_begin} * s.row_stride;
        }
        s.staging.resize(std::size_t{s.band} * s.in_row_bytes);
        return s.staging.data();
    } catch (const std::bad_alloc&) {
        return fail("out of memory while resizing to " + std::to_string(s.dw) + "x" + std::to_string(s.dh));
    }
}

Status StreamedResize::push(std::uint32_t count) {
    State& s = *state_;
    if (count != s.asked) return fail("rows handed over that were not asked for");
    s.asked = 0;
    try {
        if (s.direct) {
            if (s.channels == 4) {
                std::uint8_t* rows = s.kept8.data() + std::size_t{s.received - s.kept_begin} * s.row_stride;
                resize_detail::premultiply_rgba8(rows, rows, std::size_t{count} * s.sw);
            }
        } else {
            s.make_room(count);
            s.take_rows(s.staging.data(), count);
        }
        s.received += count;
        s.emit_ready_rows();
    } catch (const std::bad_alloc&) {
        return fail("out of memory while resizing to " + std::to_string(s.dw) + "x" + std::to_string(s.dh));
    }
    return {};
}

Result<DecodedImage> StreamedResize::finish() {
    State& s = *state_;
    if (s.received != s.sh || s.next_out != s.dh) {
        return fail("resize got " + std::to_string(s.received) + " of " + std::to_string(s.sh) + " rows");
    }
    if (s.channels == 4) {
        constexpr std::size_t kBlock = 1 << 16;
        const std::size_t pixels = s.out.pixel_count();
        std::uint8_t* data = s.out.u8().data();
        tbb::parallel_for(std::size_t{0}, (pixels + kBlock - 1) / kBlock, [&](std::size_t b) {
            const std::size_t begin = b * kBlock;
            resize_detail::unpremultiply_rgba8(data + begin * 4, std::min(kBlock, pixels - begin));
        });
    }
    return std::move(s.out);
}

}  // namespace quorvex::converter
