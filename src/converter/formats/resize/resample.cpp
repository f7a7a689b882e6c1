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
#include "converter/formats/resize/band_resize.hpp"
#include "converter/formats/resize/resample_kernels.hpp"

namespace quorvex::converter::resize_detail {
namespace {

std::string limit_text() { return std::to_string(kMaxBufferBytes) + "-byte limit"; }

bool within_limit(Wide bytes) { return bytes <= kMaxBufferBytes; }

void resample_nearest(const std::uint8_t* src, Dimensions source, unsigned channels, const SourceArea& area,
                      const ScaleWindow& window, std::uint8_t* dst) {
    const std::vector<std::uint32_t> xs = nearest_samples(horizontal_map(source, area, window));
    const std::vector<std::uint32_t> ys = nearest_samples(vertical_map(source, area, window));
    const std::size_t src_stride = std::size_t{source.width} * channels;
    const std::uint32_t dw = window.kept.width;
    const std::size_t dst_stride = std::size_t{dw} * channels;
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, window.kept.height, 16),
                      [&](const tbb::blocked_range<std::uint32_t>& r) {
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

// The source as the passes read it: rows of the columns read, from `first`
// on, `stride` bytes apart.
struct Source {
    const std::uint8_t* first;
    std::size_t stride;
    bool premultiply;
};

// Source rows as the passes read them. With premultiplication each row is
// premultiplied on first use into a ring of rows, so the whole image is never
// copied; a ring at least as tall as the filter window keeps every row of one
// output row's window at once.
class SourceRows {
public:
    SourceRows(const Source& source, const BandResize& band, std::uint32_t ring_rows)
        : source_(source), samples_(band.column_samples()) {
        if (source.premultiply) {
            ring_.resize(std::size_t{ring_rows} * samples_);
            tags_.assign(ring_rows, kEmpty);
        }
    }

    const std::uint8_t* operator()(std::uint32_t r) {
        const std::uint8_t* straight = source_.first + r * source_.stride;
        if (!source_.premultiply) return straight;
        const std::size_t slot = r % tags_.size();
        std::uint8_t* cached = ring_.data() + slot * samples_;
        if (tags_[slot] != r) {
            premultiply_rgba8(straight, cached, samples_ / 4);
            tags_[slot] = r;
        }
        return cached;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    const Source& source_;
    std::size_t samples_;
    UninitVector<std::uint8_t> ring_;
    std::vector<std::uint32_t> tags_;
};

// Premultiplied rows kept per task beyond which the source is premultiplied
// once as a whole instead (extreme vertical shrinks only).
constexpr std::uint64_t kMaxRingBytes = 16u << 20;

// Each output row: the source rows under it are combined into one float row,
// which the horizontal pass narrows into the output. No intermediate image.
void run_vertical_first(const BandResize& band, const Source& source, std::uint8_t* dst) {
    const std::size_t dst_stride = std::size_t{band.output().width} * band.channels();
    // Runs of consecutive rows share most of their source rows (and premultiplied ring).
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, band.output().height, 16),
                      [&](const tbb::blocked_range<std::uint32_t>& r) {
        SourceRows rows(source, band, band.window_rows());
        BandResize::Scratch scratch = band.scratch();
        for (std::uint32_t y = r.begin(); y < r.end(); ++y) band.make_row(y, rows, scratch, dst + y * dst_stride);
    });
}

constexpr std::uint32_t kBlockRows = 32;

// Source rows [begin, end) that a block of output rows reads.
std::pair<std::uint32_t, std::uint32_t> source_span(const BandResize& band, std::uint32_t y0, std::uint32_t y1) {
    std::uint32_t begin = band.rows_from(y0);
    std::uint32_t end = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
        begin = std::min(begin, band.rows_from(y));
        end = std::max(end, band.rows_from(y) + band.rows_count(y));
    }
    return {begin, end};
}

// Most source rows any block of kBlockRows output rows can read.
std::uint32_t widest_block_span(const BandResize& band) {
    const std::uint32_t dh = band.output().height;
    std::uint32_t widest = 0;
    for (std::uint32_t y0 = 0; y0 < dh; y0 += kBlockRows) {
        const auto [begin, end] = source_span(band, y0, std::min(dh, y0 + kBlockRows));
        widest = std::max(widest, end - begin);
    }
    return widest;
}

// Blocks of output rows: the source rows under a block are first narrowed
// horizontally into float rows, then combined vertically.
void run_horizontal_first(const BandResize& band, const Source& source, std::uint8_t* dst) {
    const std::size_t mid_stride = band.narrowed_floats();
    const std::size_t dst_stride = std::size_t{band.output().width} * band.channels();
    const std::uint32_t dh = band.output().height;
    const std::uint32_t blocks = (dh + kBlockRows - 1) / kBlockRows;
    tbb::parallel_for(std::uint32_t{0}, blocks, [&](std::uint32_t block) {
        const std::uint32_t y0 = block * kBlockRows;
        const std::uint32_t y1 = std::min(dh, y0 + kBlockRows);
        const auto [begin, end] = source_span(band, y0, y1);
        SourceRows rows(source, band, 1);
        BandResize::Scratch scratch = band.scratch();
        std::vector<float> mid(std::size_t{end - begin} * mid_stride);
        for (std::uint32_t s = begin; s < end; ++s) band.narrow_row(rows(s), scratch, mid.data() + (s - begin) * mid_stride);
        const auto narrowed = [&](std::uint32_t s) -> const float* { return mid.data() + (s - begin) * mid_stride; };
        for (std::uint32_t y = y0; y < y1; ++y) band.combine_row(y, narrowed, scratch, dst + y * dst_stride);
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

Status resample_u8(const std::uint8_t* src, Dimensions source, unsigned channels, const SourceArea& area,
                   const ScaleWindow& window, std::uint8_t* dst, records::ResizeAlgorithm algorithm,
                   bool premultiply) {
    if (source.width == 0 || source.height == 0) return fail("source image has no pixels");
    if (channels != 3 && channels != 4) return fail("resampler takes 3 or 4 channels, not " + std::to_string(channels));
    if (premultiply && channels != 4) return fail("only RGBA pixels can be premultiplied");
    const std::uint32_t dw = window.kept.width;
    const std::uint32_t dh = window.kept.height;
    if (auto bytes = checked_buffer_bytes(dw, dh, channels); !bytes) return std::unexpected(bytes.error());
    try {
        if (algorithm == records::ResizeAlgorithm::Nearest) {
            if (!within_limit((Wide{dw} + dh) * sizeof(std::uint32_t))) {
                return fail("sampling tables for " + std::to_string(dw) + "x" + std::to_string(dh) + " exceed the " +
                            limit_text());
            }
            resample_nearest(src, source, channels, area, window, dst);
            // Sampling picks whole pixels, so premultiplying afterwards is the same.
            if (premultiply) premultiply_all(dst, dst, std::size_t{dw} * dh);
            return {};
        }
        auto prepared = BandResize::create(source, area, window, channels, filter_for(algorithm));
        if (!prepared) return std::unexpected(std::move(prepared).error());
        const BandResize& band = *prepared;
        // The per-task scratch of the chosen order, checked before it is allocated.
        const Wide scratch_rows = band.vertical_first() ? 0 : widest_block_span(band);
        if (!within_limit(band.scratch_bytes() + scratch_rows * band.narrowed_floats() * sizeof(float))) {
            return fail("working rows for " + std::to_string(source.width) + "x" + std::to_string(source.height) +
                        " to " + std::to_string(dw) + "x" + std::to_string(dh) + " exceed the " + limit_text());
        }
        const std::size_t stride = std::size_t{source.width} * channels;
        Source rows{src + std::size_t{band.first_column()} * channels, stride, premultiply};
        UninitVector<std::uint8_t> premultiplied;
        if (premultiply && band.vertical_first() && Wide{band.window_rows()} * band.column_samples() > kMaxRingBytes) {
            // No bigger than the source, which exists already.
            const std::size_t samples = band.column_samples();
            premultiplied.resize(samples * source.height);
            tbb::parallel_for(std::uint32_t{0}, source.height, [&](std::uint32_t r) {
                premultiply_rgba8(rows.first + r * stride, premultiplied.data() + r * samples, samples / 4);
            });
            rows = {premultiplied.data(), samples, false};
        }
        if (band.vertical_first()) {
            run_vertical_first(band, rows, dst);
        } else {
            run_horizontal_first(band, rows, dst);
        }
        return {};
    } catch (const std::bad_alloc&) {
        return fail("out of memory while resampling to " + std::to_string(dw) + "x" + std::to_string(dh));
    }
}

Status resample_u8(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, unsigned channels, std::uint8_t* dst,
                   std::uint32_t dw, std::uint32_t dh, records::ResizeAlgorithm algorithm, bool premultiply) {
    return resample_u8(src, {sw, sh}, channels, SourceArea::whole({sw, sh}), ScaleWindow::whole({dw, dh}), dst,
                       algorithm, premultiply);
}

}  // namespace quorvex::converter::resize_detail
