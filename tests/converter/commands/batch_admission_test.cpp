// Conversions of a run start only once the AVIF budget has room for them, in
// their order, without a pool thread ever waiting for it.
#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <numeric>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "converter/commands/admitted_tasks.hpp"
#include "converter/commands/convert_batch.hpp"
#include "converter/formats/encode/avif_admission.hpp"
#include "converter/formats/encode/encode.hpp"
#include "support/capturing_sink.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

namespace quorvex::converter {
namespace {

using encoders::PixelAdmission;
using namespace std::chrono_literals;

// What a run did: the order its items started in, and the most pixels and
// items at work at once.
struct Observed {
    std::mutex mutex;
    std::vector<std::size_t> started;
    std::uint64_t pixels = 0, peak_pixels = 0;
    std::size_t items = 0, peak_items = 0;
};

// Runs the items on a pool of `threads` threads (the caller's included) and
// answers the order they started in; aborts when they are not done in 20 s.
std::vector<std::size_t> run_on_pool(int threads, PixelAdmission& admission,
                                                    const std::vector<std::uint64_t>& pixels, Observed& seen) {
    std::vector<std::size_t> order(pixels.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::function<void(std::size_t)> work = [&](std::size_t i) {
        {
            std::lock_guard lock(seen.mutex);
            seen.started.push_back(i);
            seen.pixels += pixels[i];
            seen.peak_pixels = std::max(seen.peak_pixels, seen.pixels);
            seen.peak_items = std::max(seen.peak_items, ++seen.items);
        }
        std::this_thread::sleep_for(2ms);
        std::lock_guard lock(seen.mutex);
        seen.pixels -= pixels[i];
        --seen.items;
    };
    auto done = std::async(std::launch::async, [&, threads] {
        tbb::task_arena arena(threads);
        arena.execute([&] { run_admitted(admission, order, pixels, work); });
    });
    if (done.wait_for(20s) != std::future_status::ready) {
        // A pool thread waiting for the budget would hang the run here.
        std::abort();
    }
    return seen.started;
}

TEST(AdmittedTasks, RunWithinTheBudgetInOrderOnAnyPool) {
    struct Case {
        const char* name;
        int threads;
        std::vector<std::uint64_t> pixels;
        std::uint64_t peak_pixels;  // at most
        bool in_order;               // started strictly in the given order
    };
    const Case cases[] = {
        // One thread: a task waiting for room would wait for ever.
        {"one thread, more than the budget", 1, {60, 60, 30, 30, 50, 10}, 100, false},
        {"four threads, more than the budget", 4, {60, 60, 30, 30, 50, 10, 40, 40, 20, 70}, 100, false},
        {"larger than the budget runs alone", 4, {40, 250, 40, 40}, 250, false},
        {"each fits beside the others", 4, {20, 20, 20, 20, 20}, 100, true},
        {"no AVIF: all at once", 4, {0, 0, 0, 0, 0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelAdmission admission(100);
        Observed seen;
        const auto started = run_on_pool(c.threads, admission, c.pixels, seen);
        std::vector<std::size_t> in_order(c.pixels.size());
        std::iota(in_order.begin(), in_order.end(), std::size_t{0});
        // Each once; in order whichever thread ran them, unless a smaller one
        // went past one that did not fit yet.
        if (c.in_order) {
            EXPECT_EQ(started, in_order);
        } else {
            auto sorted = started;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, in_order);
        }
        EXPECT_LE(seen.peak_pixels, c.peak_pixels);
        EXPECT_LE(admission.peaks().pixels, c.peak_pixels);
        EXPECT_EQ(admission.in_flight(), 0u);
    }
}

TEST(AdmittedTasks, WaitsForRoomHeldElsewhereWithoutAPoolThread) {
    PixelAdmission admission(100);
    // Another command's conversion holds most of the budget when the run starts.
    std::optional<PixelAdmission::Ticket> other = admission.admit(90);
    std::thread release([&] {
        std::this_thread::sleep_for(50ms);
        other.reset();
    });
    Observed seen;
    const auto started = run_on_pool(2, admission, {50, 50, 50}, seen);
    release.join();
    EXPECT_EQ(started.size(), 3u);
    EXPECT_LE(admission.peaks().pixels, 100u);
}

// A real AVIF batch whose pictures together exceed the process's budget: every
// file converts, and no more pixels than the budget are admitted (and so
// decoded) at once.
TEST(BatchAdmission, AvifBatchLargerThanTheBudgetStaysWithinIt) {
    test::ScratchDir dir;
    // Small flat inputs, each enlarged by the batch's resize to a quarter of
    // the budget: four fit at once, five are more than the budget.
    PixelAdmission& admission = encoders::avif_admission();
    constexpr std::uint32_t kWidth = 2000;
    const auto height = static_cast<std::uint32_t>(admission.budget() / 4 / kWidth);
    auto flat = make_image8(PixelLayout::Rgb8, 16, 30);
    std::fill(flat.u8().begin(), flat.u8().end(), std::uint8_t{90});
    const auto png = encode_image(flat, records::OutputFormat::Png, 80, 4, false);
    ASSERT_TRUE(png);
    records::BatchConversionRequest request;
    for (int i = 0; i < 5; ++i) {
        const auto path = dir / ("in" + std::to_string(i) + ".png");
        test::write_file(path, *png);
        request.inputPaths.push_back(path.string());
    }
    request.outputDir = (dir / "out").string();
    request.options.format = records::OutputFormat::Avif;
    request.options.speed = 10;
    request.options.quality = 30;
    request.options.resize = records::ResizeMode::exact(kWidth, height);
    request.options.preventUpscale = false;

    admission.reset_peaks();
    ConverterState state;
    test::CapturingSink events;
    const auto result = convert_batch(state, events, request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->successful.size(), 5u);
    EXPECT_TRUE(result->failed.empty());
    const auto peaks = admission.peaks();
    EXPECT_LE(peaks.pixels, admission.budget());
    EXPECT_EQ(peaks.tickets, 4u);
    EXPECT_EQ(admission.in_flight(), 0u);
}

}  // namespace
}  // namespace quorvex::converter
