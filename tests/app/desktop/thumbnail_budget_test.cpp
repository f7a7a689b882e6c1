// Thumbnails decode under the process-wide pixel budget that conversions take:
// a folder of tiny files that each declare a huge picture is shown one decode
// after another, not all at once, and never holds up a batch for good.
#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

#include "app/desktop/asset_request.hpp"
#include "app/desktop/thumbnail_cache.hpp"
#include "converter/commands/admitted_tasks.hpp"
#include "converter/formats/encode/avif_admission.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"
#include "asset_addresses.hpp"

namespace quorvex::desktop {
namespace {

namespace fs = std::filesystem;
using converter::encoders::PixelAdmission;
using namespace std::chrono_literals;

constexpr int kCopies = 8;
// As many renditions are made at once as the program makes.
constexpr std::ptrdiff_t kTurns = 4;

fs::path crafted(const char* name) { return fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/crafted" / name; }

// A grid cut from an overlay's canvas, which libheif builds whole: the header
// probe does not read it, so its size is unknown (the same file declaring a
// 13000 x 13000 canvas holds over 500 MB).
const fs::path kOverlay = crafted("heic-grid-over-overlay.heic");

struct ThumbnailBudget : ::testing::Test {
    test::ScratchDir temp;
    FolderScope scope{std::vector<fs::path>{temp.path()}};
    ThumbnailCache cache{1u << 20, kTurns};
    PixelAdmission& admission = converter::encoders::avif_admission();

    std::vector<fs::path> copies_of(const fs::path& source, const std::string& extension, int count = kCopies) {
        std::vector<fs::path> copies;
        for (int i = 0; i < count; ++i) {
            copies.push_back(temp.path() / ("copy" + std::to_string(i) + extension));
            fs::copy_file(source, copies.back());
        }
        return copies;
    }

    // Asks for every thumbnail at once, each made on a thread of its own as
    // the window's workers make them; the answers.
    std::vector<window::SchemeReply> fetch_all(const std::vector<fs::path>& files) {
        std::vector<std::future<window::SchemeReply>> answers;
        for (const auto& file : files) {
            window::SchemeReply reply = serve_asset_request(scope, test::thumbnail_address(file, 48), &cache);
            EXPECT_TRUE(reply.deferred) << file << ": " << reply.error;
            if (!reply.deferred) continue;
            answers.push_back(std::async(std::launch::async, std::move(reply.deferred)));
        }
        std::vector<window::SchemeReply> made;
        for (auto& answer : answers) made.push_back(answer.get());
        return made;
    }
};

TEST_F(ThumbnailBudget, DecodesWaitForRoomRatherThanStack) {
    // Pictures of a third of the budget and of more than it (1-bit, so the
    // files stay small).
    const auto third = static_cast<std::uint32_t>(admission.budget() / 3 / 4000);
    const fs::path wide = temp.path() / "sources/wide.png";
    test::write_file(wide, test::make_png({.width = 4000, .height = third, .bit_depth = 1, .colour_type = 0}));
    const auto over = static_cast<std::uint32_t>(admission.budget() / 4000 + 1);
    const fs::path huge = temp.path() / "sources/huge.png";
    test::write_file(huge, test::make_png({.width = 4000, .height = over, .bit_depth = 1, .colour_type = 0}));

    struct Case {
        const char* name;
        fs::path source;
        const char* extension;
        int copies;
        std::uint64_t pixels;  // each
        std::uint64_t most_at_once;
    };
    const Case cases[] = {
        // Unknown: the whole budget, one after another.
        {"a tiny overlay file", kOverlay, ".heic", kCopies, admission.budget(), 1},
        {"a third of the budget each", wide, ".png", kCopies, std::uint64_t{4000} * third, 3},
        // One alone is always let in, and runs alone.
        {"more than the budget each", huge, ".png", 3, std::uint64_t{4000} * over, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copies = copies_of(c.source, c.extension, c.copies);
        admission.reset_peaks();
        const auto made = fetch_all(copies);
        ASSERT_EQ(made.size(), copies.size());
        for (const auto& answer : made) {
            EXPECT_EQ(answer.status, 200) << answer.error;
            EXPECT_EQ(answer.content_type, "image/webp");
        }
        const auto peaks = admission.peaks();
        // Every decode was admitted, each for its pixels, never more at once
        // than the budget holds (or the one that is larger alone).
        EXPECT_GE(peaks.tickets, 1u);
        EXPECT_LE(peaks.tickets, c.most_at_once);
        EXPECT_EQ(peaks.pixels % c.pixels, 0u) << peaks.pixels;
        EXPECT_LE(peaks.pixels, std::max(admission.budget(), c.pixels));
        EXPECT_EQ(admission.in_flight(), 0u);
        for (const auto& copy : copies) fs::remove(copy);
    }
}

// A thumbnail waits for the budget on its own thread, holding one of its
// turns; a batch's items wait for it without any pool thread waiting. Both
// finish, whichever holds the budget first, even on a pool of one thread.
TEST_F(ThumbnailBudget, ThumbnailsAndABatchShareTheBudgetWithoutDeadlock) {
    const auto copies = copies_of(kOverlay, ".heic");
    std::vector<std::uint64_t> pixels(24, admission.budget() / 2);
    std::vector<std::size_t> order(pixels.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::atomic<int> converted{0};
    const std::function<void(std::size_t)> work = [&](std::size_t) {
        std::this_thread::sleep_for(5ms);
        ++converted;
    };

    admission.reset_peaks();
    auto batch = std::async(std::launch::async, [&] {
        tbb::task_arena arena(1);
        arena.execute([&] { converter::run_admitted(admission, order, pixels, work); });
    });
    auto thumbnails = std::async(std::launch::async, [&] { return fetch_all(copies); });
    if (batch.wait_for(120s) != std::future_status::ready || thumbnails.wait_for(120s) != std::future_status::ready) {
        // Deadlocked: nothing would ever end.
        std::abort();
    }
    batch.get();
    EXPECT_EQ(converted.load(), 24);
    for (const auto& answer : thumbnails.get()) EXPECT_EQ(answer.status, 200) << answer.error;
    // The overlays ran alone; the batch's items two at a time.
    EXPECT_LE(admission.peaks().pixels, admission.budget());
    EXPECT_EQ(admission.in_flight(), 0u);
}

}  // namespace
}  // namespace quorvex::desktop
