#include "converter/formats/resize/resample.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/default_init_allocator.hpp"
#include "converter/formats/resize/axis_weights.hpp"
#include "converter/formats/resize/resample_kernels.hpp"

namespace quorvex::converter::resize_detail {
namespace {

std::string limit_text() { return std::to_string(kMaxBufferBytes) + "-byte limit"; }

// Byte counts are formed from u32 sizes and small factors; 128 bits hold
// every such product without overflow.
using Wide = unsigned __int128;

bool within_limit(Wide bytes) { return bytes <= kMaxBufferBytes; }

void resample_nearest(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, unsigned channels,
                      std::uint8_t* dst, std::uint32_t dw, std::uint32_t dh) {
    // Source sample under each output pixel centre.
    auto centres = [](std::uint32_t src_size, std::uint32_t dst_size) {
        std::vector<std::uint32_t> index(dst_size);
        const double ratio = static_cast<double>(src_size) / dst_size;
        for (std::uint32_t i = 0; i < dst_size; ++i) {
            index[i] = std::min(src_size - 1, static_cast<std::uint32_t>((i + 0.5) * ratio));
        }
        return index;
    };
    const std::vector<std::uint32_t> xs = centres(sw, dw);
    const std::vector<std::uint32_t> ys = centres(sh, dh);
    const std::size_t src_stride = std::size_t{sw} * channels;
    const std::size_t dst_stride = std::size_t{dw} * channels;
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, dh, 16), [&](const tbb::blocked_range<std::uint32_t>& r) {
        for (std::uint32_t y = r.begin(); y < r.end(); ++y) {
            const std::uint8_t* in = src + ys[y] * src_stride;
            std::uint8_t* out = dst + y * dst_stride;
            if (channels == 4) {
                for (std::uint32_t x = 0; x < dw; ++x) {
                    std::memcpy(out + std::size_t{x} * 4, in + std::size_t{xs[x]} * 4, 4);
                }
            } else {
                for (std::uint32_t x = 0; x < dw; ++x) {
                    std::memcpy(out + std::size_t{x} * channels, in + std::size_t{xs[x]} * channels, channels);
                }
            }
        }
    });
}

// Premultiplies a whole RGBA buffer, in blocks on the TBB pool.
void premultiply_all(const std::uint8_t* in, std::uint8_t* out, std::size_t pixel_count) {
    constexpr std::size_t kBlock = 1 << 16;
    const std::size_t blocks = (pixel_count + kBlock - 1) / kBlock;
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
        const std::size_t begin = b * kBlock;
        premultiply_rgba8(in + begin * 4, out + begin * 4, std::min(kBlock, pixel_count - begin));
    });
}

struct Plan {
    const std::uint8_t* src;
    std::uint32_t sw, sh;
    unsigned channels;
    std::uint8_t* dst;
    std::uint32_t dw, dh;
    const AxisWeights* horizontal;
    const AxisWeights* vertical;
    bool premultiply;

    HorizontalTaps taps() const {
        return {horizontal->first.data(),   horizontal->count.data(), horizontal->weights.data(),
                horizontal->taps,           horizontal->pair_weights.data(), horizontal->pairs};
    }
};

// Source rows as the passes read them. With premultiplication each row is
// premultiplied on first use into a ring of rows, so the whole image is never
// copied; a ring at least as tall as the filter window keeps every row of one
// output row's window at once.
class SourceRows {
public:
    SourceRows(const Plan& p, std::uint32_t ring_rows) : p_(p), stride_(std::size_t{p.sw} * p.channels) {
        if (p.premultiply) {
            ring_.resize(std::size_t{ring_rows} * stride_);
            tags_.assign(ring_rows, kEmpty);
        }
    }

    const std::uint8_t* row(std::uint32_t r) {
        const std::uint8_t* straight = p_.src + r * stride_;
        if (!p_.premultiply) return straight;
        const std::size_t slot = r % tags_.size();
        std::uint8_t* cached = ring_.data() + slot * stride_;
        if (tags_[slot] != r) {
            premultiply_rgba8(straight, cached, p_.sw);
            tags_[slot] = r;
        }
        return cached;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    const Plan& p_;
    std::size_t stride_;
    UninitVector<std::uint8_t> ring_;
    std::vector<std::uint32_t> tags_;
};

// Premultiplied rows kept per task beyond which the source is premultiplied
// once as a whole instead (extreme vertical shrinks only).
constexpr std::uint64_t kMaxRingBytes = 16u << 20;

// Each output row: the source rows under it are combined into one float row,
// which the horizontal pass narrows into the output. No intermediate image.
void run_vertical_first(const Plan& p) {
    const std::size_t src_stride = std::size_t{p.sw} * p.channels;
    const std::size_t dst_stride = std::size_t{p.dw} * p.channels;
    const HorizontalTaps taps = p.taps();
    // Runs of consecutive rows share most of their source rows (and premultiplied ring).
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, p.dh, 16), [&](const tbb::blocked_range<std::uint32_t>& r) {
        SourceRows source(p, p.vertical->taps);
        std::vector<float> row(src_stride + kRowPad, 0.0f);
        std::vector<const std::uint8_t*> rows(p.vertical->taps);
        for (std::uint32_t y = r.begin(); y < r.end(); ++y) {
            const std::uint32_t first = p.vertical->first[y];
            const std::uint32_t count = p.vertical->count[y];
            for (std::uint32_t k = 0; k < count; ++k) rows[k] = source.row(first + k);
            vertical_u8_to_f32(rows.data(), p.vertical->of(y), count, src_stride, row.data());
            horizontal_f32_to_u8(row.data(), p.channels, taps, p.dw, p.dst + y * dst_stride);
        }
    });
}

constexpr std::uint32_t kBlockRows = 32;

// Source rows [begin, end) that a block of output rows reads.
std::pair<std::uint32_t, std::uint32_t> source_span(const AxisWeights& v, std::uint32_t y0, std::uint32_t y1) {
    std::uint32_t begin = v.first[y0];
    std::uint32_t end = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
        begin = std::min(begin, v.first[y]);
        end = std::max(end, v.first[y] + v.count[y]);
    }
    return {begin, end};
}

// Most source rows any block of kBlockRows output rows can read.
std::uint32_t widest_block_span(const AxisWeights& v, std::uint32_t dh) {
    std::uint32_t widest = 0;
    for (std::uint32_t y0 = 0; y0 < dh; y0 += kBlockRows) {
        const auto [begin, end] = source_span(v, y0, std::min(dh, y0 + kBlockRows));
        widest = std::max(widest, end - begin);
    }
    return widest;
}

// Blocks of output rows: the source rows under a block are first narrowed
// horizontally into float rows, then combined vertically.
void run_horizontal_first(const Plan& p) {
    const std::size_t src_stride = std::size_t{p.sw} * p.channels;
    const std::size_t mid_stride = std::size_t{p.dw} * p.channels + kRowPad;
    const std::size_t dst_stride = std::size_t{p.dw} * p.channels;
    const HorizontalTaps taps = p.taps();
    const std::uint32_t blocks = (p.dh + kBlockRows - 1) / kBlockRows;
    tbb::parallel_for(std::uint32_t{0}, blocks, [&](std::uint32_t block) {
        const std::uint32_t y0 = block * kBlockRows;
        const std::uint32_t y1 = std::min(p.dh, y0 + kBlockRows);
        const auto [begin, end] = source_span(*p.vertical, y0, y1);
        SourceRows source(p, 1);
        std::vector<float> wide(src_stride + kRowPad, 0.0f);
        std::vector<float> mid(std::size_t{end - begin} * mid_stride);
        for (std::uint32_t s = begin; s < end; ++s) {
            widen_u8_to_f32(source.row(s), src_stride, wide.data());
            horizontal_f32_to_f32(wide.data(), p.channels, taps, p.dw, mid.data() + (s - begin) * mid_stride);
        }
        std::vector<const float*> rows(p.vertical->taps);
        for (std::uint32_t y = y0; y < y1; ++y) {
            const std::uint32_t first = p.vertical->first[y];
            const std::uint32_t count = p.vertical->count[y];
            for (std::uint32_t k = 0; k < count; ++k) rows[k] = mid.data() + (first + k - begin) * mid_stride;
            vertical_f32_to_u8(rows.data(), p.vertical->of(y), count, dst_stride, p.dst + y * dst_stride);
        }
    });
}

}  // namespace

Result<std::size_t> checked_buffer_bytes(std::uint32_t width, std::uint32_t height, unsigned channels) {
    if (width == 0 || height == 0) {
        return fail("target size " + std::to_string(width) + "x" + std::to_string(height) + " has no pixels");
    }
    const Wide bytes = Wide{width} * height * channels;
    if (!within_limit(bytes)) {
        return fail("target size " + std::to_string(width) + "x" + std::to_string(height) + " needs more than the " +
                    limit_text() + " for one image");
    }
    return static_cast<std::size_t>(bytes);
}

// Work of each order in vector operations: the vertical pass handles a
// whole vector per tap, the horizontal pass one pixel per tap.
bool vertical_first_is_cheaper(std::uint32_t sw, std::uint32_t sh, unsigned channels, std::uint32_t dw,
                               std::uint32_t dh, std::uint32_t kh, std::uint32_t kv) {
    constexpr double lanes = 8.0;
    const double c = channels;
    const double w_in = sw, h_in = sh, w_out = dw, h_out = dh;
    const double vertical_first = h_out * (w_in * c * kv / lanes) + h_out * w_out * kh;
    const double horizontal_first = h_in * (w_in * c / lanes + w_out * kh) + h_out * (w_out * c * kv / lanes);
    return vertical_first <= horizontal_first;
}

Status resample_u8(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, unsigned channels, std::uint8_t* dst,
                   std::uint32_t dw, std::uint32_t dh, records::ResizeAlgorithm algorithm, bool premultiply) {
    if (sw == 0 || sh == 0) return fail("source image has no pixels");
    if (channels != 3 && channels != 4) return fail("resampler takes 3 or 4 channels, not " + std::to_string(channels));
    if (premultiply && channels != 4) return fail("only RGBA pixels can be premultiplied");
    if (auto bytes = checked_buffer_bytes(dw, dh, channels); !bytes) return std::unexpected(bytes.error());
    try {
        if (algorithm == records::ResizeAlgorithm::Nearest) {
            if (!within_limit((Wide{dw} + dh) * sizeof(std::uint32_t))) {
                return fail("sampling tables for " + std::to_string(dw) + "x" + std::to_string(dh) + " exceed the " +
                            limit_text());
            }
            resample_nearest(src, sw, sh, channels, dst, dw, dh);
            // Sampling picks whole pixels, so premultiplying afterwards is the same.
            if (premultiply) premultiply_all(dst, dst, std::size_t{dw} * dh);
            return {};
        }
        const Filter filter = filter_for(algorithm);
        const std::uint32_t kh = max_taps(sw, dw, filter);
        const std::uint32_t kv = max_taps(sh, dh, filter);
        // Weight tables first, then the per-task scratch of the chosen order,
        // each checked before it is allocated.
        // The horizontal taps are stored twice: plain and as lane-wide pairs.
        if (!within_limit((Wide{dw} * (Wide{kh} * 5 + 10) + Wide{dh} * (Wide{kv} + 2)) * sizeof(float))) {
            return fail("filter tables for " + std::to_string(sw) + "x" + std::to_string(sh) + " to " +
                        std::to_string(dw) + "x" + std::to_string(dh) + " exceed the " + limit_text());
        }
        AxisWeights horizontal = make_axis_weights(sw, dw, filter);
        expand_pair_weights(horizontal);
        const AxisWeights vertical = make_axis_weights(sh, dh, filter);
        Plan plan{src, sw, sh, channels, dst, dw, dh, &horizontal, &vertical, premultiply};
        const bool vertical_first = vertical_first_is_cheaper(sw, sh, channels, dw, dh, horizontal.taps, vertical.taps);
        const Wide scratch_rows = vertical_first ? 0 : widest_block_span(vertical, dh);
        if (!within_limit((Wide{sw} * channels + kRowPad + scratch_rows * (Wide{dw} * channels + kRowPad)) *
                          sizeof(float))) {
            return fail("working rows for " + std::to_string(sw) + "x" + std::to_string(sh) + " to " +
                        std::to_string(dw) + "x" + std::to_string(dh) + " exceed the " + limit_text());
        }
        UninitVector<std::uint8_t> premultiplied;
        if (premultiply && vertical_first &&
            Wide{vertical.taps} * sw * channels > kMaxRingBytes) {
            // No bigger than the source, which exists already.
            premultiplied.resize(std::size_t{sw} * sh * channels);
            premultiply_all(src, premultiplied.data(), std::size_t{sw} * sh);
            plan.src = premultiplied.data();
            plan.premultiply = false;
        }
        if (vertical_first) {
            run_vertical_first(plan);
        } else {
            run_horizontal_first(plan);
        }
        return {};
    } catch (const std::bad_alloc&) {
        return fail("out of memory while resampling to " + std::to_string(dw) + "x" + std::to_string(dh));
    }
}

}  // namespace quorvex::converter::resize_detail
