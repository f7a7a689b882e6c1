// The two-pass resampler of the whole-picture path (band_resize) fed one band
// of source rows at a time, in the order it chooses for the same sizes:
// - vertical first: 8-bit source rows are kept until every output row that
//   reads them is made;
// - horizontal first: each arriving row is narrowed at once into a float row
//   of output width; an output row combines those as soon as its window is in.
// Each band is resized on a thread of its own while the decoder fills the
// next: the two run side by side, and no core spins waiting for a share of a
// band.
#include "converter/formats/resize/streamed_resize.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/default_init_allocator.hpp"
#include "converter/formats/pixel_convert.hpp"
#include "converter/formats/resize/band_resize.hpp"
#include "converter/formats/resize/filters.hpp"
#include "converter/formats/resize/resample.hpp"
#include "converter/formats/resize/resample_kernels.hpp"

namespace quorvex::converter {

using resize_detail::BandResize;
using resize_detail::kRowPad;
using resize_detail::Wide;

namespace {

// Output rows a band should complete: enough to be worth handing to the
// resizing thread, few enough to keep the ring of rows small. The band's source
// rows are capped in bytes for extreme shrinks.
constexpr std::uint64_t kBandOutputRows = 24;
constexpr std::uint64_t kMaxBandBytes = 8u << 20;
constexpr std::uint32_t kMinBandRows = 8;

}  // namespace

struct StreamedResize::State {
    PixelLayout layout{};
    std::size_t in_row_bytes = 0;
    std::size_t in_pixel_bytes = 0;
    unsigned channels = 3;  // 4 with alpha, which is premultiplied on arrival
    std::uint32_t sw = 0, sh = 0, dw = 0, dh = 0;
    std::optional<BandResize> passes;
    // Smallest first source row of every output row from y on: what must stay.
    std::vector<std::uint32_t> keep_from;
    std::uint32_t band = 0;

    // A ring of the source rows still needed, row r in slot r % ring_rows
    // (a whole number of bands, so that each band is contiguous): 8-bit rows
    // of source width (vertical first) or narrowed float rows (horizontal
    // first).
    std::uint32_t ring_rows = 0;
    std::size_t row_stride = 0;  // in elements of the ring's type
    UninitVector<std::uint8_t> ring8;
    UninitVector<float> ring_f;
    // 8-bit RGB(A) rows for the vertical pass land in the ring straight from
    // the decoder; the others are staged, two bands, one filled while the
    // other is resized.
    bool direct = false;
    UninitVector<std::uint8_t> staging[2];
    PixelStep step;  // on each arrived row first, when set

    // Decoder side: rows handed over, rows asked for.
    std::uint32_t received = 0;
    std::uint32_t asked = 0;

    // The resizing thread and its one band of work; nothing below is touched
    // by the decoder side while a band is posted.
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    bool posted = false;
    bool stopping = false;
    std::uint8_t* posted_rows = nullptr;
    std::uint32_t posted_first = 0;
    std::uint32_t posted_count = 0;
    std::uint32_t next_out = 0;
    BandResize::Scratch scratch;
    UninitVector<std::uint8_t> row8;  // one converted row of the columns read

    DecodedImage out;

    std::size_t dst_stride() const { return std::size_t{dw} * channels; }
    std::uint8_t* ring_row8(std::uint32_t r) { return ring8.data() + std::size_t{r % ring_rows} * row_stride; }
    float* ring_row_f(std::uint32_t r) { return ring_f.data() + std::size_t{r % ring_rows} * row_stride; }
    // Source row r in the ring, from the first column the passes read.
    std::uint8_t* read_row8(std::uint32_t r) {
        return ring_row8(r) + std::size_t{passes->first_column()} * channels;
    }

    // The end of the output rows from `from` on whose windows lie within the
    // first `rows_in` source rows.
    std::uint32_t ready_end(std::uint32_t from, std::uint32_t rows_in) const {
        while (from < dh && passes->rows_from(from) + passes->rows_count(from) <= rows_in) ++from;
        return from;
    }

    // The ring must hold, besides the band being filled and the one being
    // resized, every row still needed after the last band's outputs: the
    // largest such lag over the bands as they will arrive.
    std::uint32_t ring_rows_needed() const {
        std::uint32_t lag = 0;
        std::uint32_t y = 0;
        for (std::uint32_t rows_in = band;; rows_in = std::min(sh, rows_in + band)) {
            y = ready_end(y, rows_in);
            if (y < dh) lag = std::max(lag, rows_in - std::min(rows_in, keep_from[y]));
            if (rows_in == sh) break;
        }
        // A ring as tall as the picture never wraps.
        const std::uint32_t bands = std::min((lag + band - 1) / band + 2, (sh + band - 1) / band);
        return bands * band;
    }

    // One band of arrived rows [first, first + count) into the ring, then
    // every output row it completes. Runs on the resizing thread, one band at
    // a time. Only the columns the passes read are converted.
    void resize_band(std::uint8_t* staged, std::uint32_t first, std::uint32_t count) {
        const BandResize& p = *passes;
        const std::size_t columns = p.columns();
        const std::size_t skipped = std::size_t{p.first_column()} * in_pixel_bytes;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t r = first + i;
            std::uint8_t* in = direct ? nullptr : staged + i * in_row_bytes + skipped;
            if (step) step(direct ? read_row8(r) : in, columns);
            if (p.vertical_first()) {
                std::uint8_t* row = read_row8(r);
                if (!direct) convert_pixels_to_8bit(layout, in, columns, channels, row);
                if (channels == 4) resize_detail::premultiply_rgba8(row, row, columns);
            } else {
                convert_pixels_to_8bit(layout, in, columns, channels, row8.data());
                if (channels == 4) resize_detail::premultiply_rgba8(row8.data(), row8.data(), columns);
                p.narrow_row(row8.data(), scratch, ring_row_f(r));
            }
        }
        const std::uint32_t end = ready_end(next_out, first + count);
        std::uint8_t* dst = out.u8().data();
        const auto source = [&](std::uint32_t r) -> const std::uint8_t* { return read_row8(r); };
        const auto narrowed = [&](std::uint32_t r) -> const float* { return ring_row_f(r); };
        for (std::uint32_t y = next_out; y < end; ++y) {
            if (p.vertical_first()) {
                p.make_row(y, source, scratch, dst + y * dst_stride());
            } else {
                p.combine_row(y, narrowed, scratch, dst + y * dst_stride());
            }
        }
        next_out = end;
    }

    void run_worker() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [&] { return posted || stopping; });
            if (!posted) return;
            held.unlock();
            resize_band(posted_rows, posted_first, posted_count);
            held.lock();
            posted = false;
            changed.notify_all();
        }
    }

    // Waits until the band posted last is resized.
    void wait() {
        if (!worker.joinable()) return;
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return !posted; });
    }

    // Hands a band to the resizing thread (resized here when there is none).
    void post(std::uint8_t* rows, std::uint32_t first, std::uint32_t count) {
        if (!worker.joinable()) {
            try {
                worker = std::thread([this] { run_worker(); });
            } catch (const std::system_error&) {
                resize_band(rows, first, count);
                return;
            }
        }
        {
            const std::lock_guard<std::mutex> held(lock);
            posted_rows = rows;
            posted_first = first;
            posted_count = count;
            posted = true;
        }
        changed.notify_all();
    }

    void stop() {
        if (!worker.joinable()) return;
        {
            const std::lock_guard<std::mutex> held(lock);
            stopping = true;
        }
        changed.notify_all();
        worker.join();
    }
};

StreamedResize::StreamedResize(std::unique_ptr<State> state) : state_(std::move(state)) {}
StreamedResize::StreamedResize(StreamedResize&&) noexcept = default;
StreamedResize& StreamedResize::operator=(StreamedResize&&) noexcept = default;
StreamedResize::~StreamedResize() {
    if (state_) {
        state_->wait();
        state_->stop();
    }
}

Result<StreamedResize> StreamedResize::create(PixelLayout layout, Dimensions source, const SourceArea& area,
                                              const ScaleWindow& window, records::ResizeAlgorithm algorithm) {
    if (algorithm == records::ResizeAlgorithm::Nearest) return fail("nearest-neighbour sampling is not streamed");
    const unsigned channels = has_alpha(layout) ? 4 : 3;
    try {
        auto passes = BandResize::create(source, area, window, channels, resize_detail::filter_for(algorithm));
        if (!passes) return std::unexpected(std::move(passes).error());

        auto s = std::make_unique<State>();
        s->layout = layout;
        s->in_pixel_bytes = std::size_t{channel_count(layout)} * bytes_per_sample(layout);
        s->in_row_bytes = std::size_t{source.width} * s->in_pixel_bytes;
        s->channels = channels;
        s->sw = source.width;
        s->sh = source.height;
        s->dw = window.kept.width;
        s->dh = window.kept.height;
        s->passes = std::move(*passes);
        const BandResize& p = *s->passes;
        s->keep_from.resize(s->dh);
        std::uint32_t lowest = s->sh;
        for (std::uint32_t y = s->dh; y-- > 0;) s->keep_from[y] = lowest = std::min(lowest, p.rows_from(y));
        s->direct = p.vertical_first() && (layout == PixelLayout::Rgb8 || layout == PixelLayout::Rgba8);
        const std::size_t src_stride = std::size_t{s->sw} * channels;
        s->row_stride = p.vertical_first() ? src_stride : p.narrowed_floats();

        const std::uint64_t per_output = (std::uint64_t{s->sh} + window.scaled.height - 1) / window.scaled.height;
        const std::uint64_t by_bytes = std::max<std::uint64_t>(1, kMaxBandBytes / std::max(src_stride, s->in_row_bytes));
        s->band = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            s->sh, std::max<std::uint64_t>(kMinBandRows, std::min(per_output * kBandOutputRows, by_bytes))));
        s->ring_rows = s->ring_rows_needed();

        const std::size_t ring_row_bytes = p.vertical_first() ? s->row_stride : s->row_stride * sizeof(float);
        const Wide working = Wide{s->ring_rows} * ring_row_bytes +
                             (s->direct ? 0 : Wide{2} * s->band * s->in_row_bytes) + p.scratch_bytes();
        if (working > kMaxBufferBytes) return fail("working rows exceed the buffer limit");
        if (p.vertical_first()) {
            s->ring8.resize(std::size_t{s->ring_rows} * s->row_stride);
        } else {
            s->ring_f.resize(std::size_t{s->ring_rows} * s->row_stride);
            s->row8.resize(p.column_samples());
        }
        if (!s->direct) {
            for (auto& staged : s->staging) staged.resize(std::size_t{s->band} * s->in_row_bytes);
        }
        s->scratch = p.scratch();
        s->out = make_image8(channels == 4 ? PixelLayout::Rgba8 : PixelLayout::Rgb8, s->dw, s->dh);
        return StreamedResize(std::move(s));
    } catch (const std::bad_alloc&) {
        return fail("out of memory preparing to resize to " + std::to_string(window.kept.width) + "x" +
                    std::to_string(window.kept.height));
    }
}

Result<StreamedResize> StreamedResize::create(PixelLayout layout, Dimensions source, Dimensions target,
                                              records::ResizeAlgorithm algorithm) {
    return create(layout, source, SourceArea::whole(source), ScaleWindow::whole(target), algorithm);
}

std::uint32_t StreamedResize::band_rows() const { return state_->band; }

void StreamedResize::run_on_rows(PixelStep step) { state_->step = std::move(step); }

Result<std::uint8_t*> StreamedResize::rows_to_fill(std::uint32_t count) {
    State& s = *state_;
    if (s.asked != 0 || count == 0 || count > s.band || count > s.sh - s.received || s.received % s.band != 0)
        return fail("rows asked for out of turn");
    s.asked = count;
    const std::uint32_t index = s.received / s.band;
    if (!s.direct) return s.staging[index % 2].data();
    // The ring is tall enough that these slots hold no row the running task
    // or a later one still reads.
    return s.ring_row8(s.received);
}

Status StreamedResize::push(std::uint32_t count) {
    State& s = *state_;
    if (count == 0 || count != s.asked) return fail("rows handed over that were not asked for");
    s.asked = 0;
    const std::uint32_t first = s.received;
    std::uint8_t* staged = s.direct ? nullptr : s.staging[(first / s.band) % 2].data();
    s.wait();
    s.received += count;
    // The resizing thread only reads the weights and this band, and writes
    // ring slots and output rows no one else touches until it is waited for.
    s.post(staged, first, count);
    return {};
}

Result<DecodedImage> StreamedResize::finish() {
    State& s = *state_;
    s.wait();
    s.stop();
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
