// Many files at once: 500 small images dropped into a watched folder are each
// converted exactly once, also when the kernel's queue overflows on the way.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "platform/file_watcher/inotify_tree.hpp"
#include "support/scratch_dir.hpp"
#include "watch/commands/watch_commands.hpp"
#include "watch/watch_test_support.hpp"
#include "watch/worker/watch_worker.hpp"

namespace quorvex::watch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::WatchEventSink;

constexpr int FILE_COUNT = 500;

class WatchLoadTest : public test::ScratchDirTest {
protected:
    WatchLoadTest() = default;

    void SetUp() override {
        ScratchDirTest::SetUp();
        watched_ = dir_ / "watched";
        out_ = dir_ / "out";
        fs::create_directories(watched_);
        fs::create_directories(out_);
        for (int i = 0; i < FILE_COUNT; ++i) {
            files_.push_back(watched_ / ("img" + std::to_string(i) + ".png"));
            contents_.push_back(test::png_bytes(static_cast<std::uint32_t>(i) + 1, 8));
        }
    }
    // Every file converted once: one success each, nothing else, every output there.
    void expect_each_converted_once(const std::function<WatchStatus()>& status) {
        // Every output is there (a busy machine converts slowly), and nothing more follows.
        ASSERT_TRUE(test::wait_until([&] {
            return std::all_of(files_.begin(), files_.end(), [&](const fs::path& f) { return fs::exists(out_ / f.filename()); });
        }));
        std::this_thread::sleep_for(test::kSettleTime);
        const auto events = sink_->events();
        EXPECT_EQ(events.size(), static_cast<std::size_t>(FILE_COUNT));
        std::set<std::string> inputs;
        for (const auto& e : events) {
            EXPECT_EQ(e["kind"], "success") << e.dump();
            inputs.insert(e["inputPath"].get<std::string>());
        }
        EXPECT_EQ(inputs.size(), static_cast<std::size_t>(FILE_COUNT));
        for (const auto& f : files_) EXPECT_TRUE(fs::exists(out_ / f.filename())) << f;
        EXPECT_EQ(status().processedCount, static_cast<std::uint64_t>(FILE_COUNT));
        EXPECT_EQ(status().errorCount, 0u);
    }

    fs::path watched_;
    fs::path out_;
    std::vector<fs::path> files_;
    std::vector<std::vector<std::uint8_t>> contents_;
    std::shared_ptr<WatchEventSink> sink_ = std::make_shared<WatchEventSink>();
};

TEST_F(WatchLoadTest, FiveHundredFilesCopiedAtOnce) {
    fs::path staged = dir_ / "staged";
    fs::create_directories(staged);
    for (int i = 0; i < FILE_COUNT; ++i) test::write_file_bytes(staged / files_[i].filename(), contents_[i]);

    WatchState state;
    records::WatchConfig config;
    config.watchDir = watched_.string();
    config.outputDir = out_.string();
    config.options.format = records::OutputFormat::Png;
    ASSERT_TRUE(start_watch_folder(state, sink_, config).has_value());
    for (const auto& f : files_) fs::copy_file(staged / f.filename(), f);

    expect_each_converted_once([&] { return *get_watch_status(state); });
    stop_watch_folder(state);
}

// The watcher's reading is held back while the files are written in small
// interleaved pieces, so the kernel's queue overflows for real; what the
// watcher then reports still reaches the worker and converts each file once.
TEST_F(WatchLoadTest, FiveHundredFilesThroughAnOverflowingQueue) {
    auto tree = platform::InotifyTree::open();
    ASSERT_TRUE(tree.has_value());
    ASSERT_TRUE((*tree)->watch(watched_, false).has_value());

    auto [event_tx, event_rx] = make_channel<WatchNotice>();
    auto [stop_tx, stop_rx] = make_channel<std::monostate>();
    auto counters = std::make_shared<WatchCounters>();
    WatchWorkerInputs inputs{std::move(event_rx), std::move(stop_rx), WatchFolders{watched_, out_, false},
                             records::ConversionOptions{}, counters, sink_};
    inputs.options.format = records::OutputFormat::Png;
    auto ended =
        std::async(std::launch::async, [in = std::move(inputs)]() mutable { watch_worker_loop(std::move(in)); });

    // The first half alone overflows the queue; the records of the second
    // half are lost, so the worker learns of those files only through what the
    // watcher reports after the overflow.
    int limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    const int half = FILE_COUNT / 2;
    const std::size_t pieces = static_cast<std::size_t>(limit) / (2 * half) + 4;
    std::vector<int> fds;
    for (int i = 0; i < half; ++i) fds.push_back(::open(files_[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        for (int i = 0; i < half; ++i) {
            const auto& bytes = contents_[i];
            const std::size_t size = (bytes.size() + pieces - 1) / pieces;
            const std::size_t at = piece * size;
            if (at < bytes.size()) {
                ASSERT_GT(::write(fds[i], bytes.data() + at, std::min(size, bytes.size() - at)), 0);
            }
            // Closing adds a close-after-write record per file and piece.
            ::close(fds[i]);
            fds[i] = ::open(files_[i].c_str(), O_WRONLY | O_APPEND);
        }
    }
    for (int fd : fds) ::close(fd);
    for (int i = half; i < FILE_COUNT; ++i) test::write_file_bytes(files_[i], contents_[i]);

    // Everything read first, then handed on in one go: on a busy machine the
    // reading alone may outlast the worker's quiet time, and a pass between
    // the first records and the overflow's report would rightly convert those
    // files twice.
    std::vector<Result<platform::FileChange>> changes;
    (*tree)->read_available([&](Result<platform::FileChange> c) { changes.push_back(std::move(c)); });
    EXPECT_EQ((*tree)->overflow_count(), 1u);
    for (auto& change : changes) forward_watch_events(event_tx, std::move(change));

    expect_each_converted_once([&] {
        return WatchStatus{"", "", false, counters->processed.load(), counters->errors.load()};
    });
    stop_tx.release();
    EXPECT_EQ(ended.wait_for(60s), std::future_status::ready);
}

}  // namespace
}  // namespace quorvex::watch
