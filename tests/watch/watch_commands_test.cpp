// The watch commands over real folders and the real watcher: status and
// stop without a watch, the start's failures (which leave a running watch
// alone), replacing and stopping a watch, a watch whose folder goes away, and
// the refusal of output folders that the watch would see.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/scratch_dir.hpp"
#include "watch/commands/watch_commands.hpp"
#include "watch/watch_test_support.hpp"
#include "watch/worker/watch_worker.hpp"

namespace quorvex::watch {
namespace {

namespace fs = std::filesystem;
using test::WatchEventSink;
using test::write_png;

// Each test gets fresh folders "a" and "b" under the scratch folder. It also gets one state_ and
// one sink_, which every start in the test shares, so a later start acts on the watch an earlier
// one left.
class WatchCommandsTest : public test::ScratchDirTest {
protected:
    WatchCommandsTest() = default;

    void SetUp() override {
        ScratchDirTest::SetUp();
        fs::create_directories(dir_ / "a");
        fs::create_directories(dir_ / "b");
    }
    void TearDown() override {
        // Stopping before the base tear-down ends any watch before its folders are removed. When
        // no watch runs, the call only returns false.
        stop_watch_folder(state_);
        ScratchDirTest::TearDown();
    }
    // Every watch here converts to PNG. Recursion is off unless asked for.
    Result<WatchStatus> start(const fs::path& watched, const fs::path& output, bool recursive = false) {
        records::WatchConfig config;
        config.watchDir = watched.string();
        config.outputDir = output.string();
        config.recursive = recursive;
        config.options.format = records::OutputFormat::Png;
        return start_watch_folder(state_, sink_, config);
    }
    // Gives "(started)" for a success, so a start that should have failed shows up as a readable
    // mismatch and error() is never called on a value.
    std::string error_of(const Result<WatchStatus>& result) {
        return result ? std::string("(started)") : result.error().outermost();
    }

    WatchState state_;
    std::shared_ptr<WatchEventSink> sink_ = std::make_shared<WatchEventSink>();
};

// Stop reports true only when it ended a running watch. A second stop finds none and returns
// false.
TEST_F(WatchCommandsTest, WithoutAWatchStatusIsNullAndStopIsFalse) {
    EXPECT_FALSE(get_watch_status(state_).has_value());
    EXPECT_FALSE(stop_watch_folder(state_));
    ASSERT_TRUE(start(dir_ / "a", dir_ / "out").has_value());
    EXPECT_TRUE(stop_watch_folder(state_));
    EXPECT_FALSE(stop_watch_folder(state_));
    EXPECT_FALSE(get_watch_status(state_).has_value());
}

TEST_F(WatchCommandsTest, StartCreatesTheOutputFolderAndReportsTheConfiguration) {
    const fs::path output = dir_ / "made" / "for" / "outputs";
    auto status = start(dir_ / "a", output, true);
    ASSERT_TRUE(status.has_value()) << status.error().outermost();
    EXPECT_TRUE(fs::is_directory(output));
    // The fields are the watched folder, the output folder, recursion, then the processed and
    // error counts, which begin at zero.
    EXPECT_EQ(*status, (WatchStatus{(dir_ / "a").string(), output.string(), true, 0, 0}));
    EXPECT_EQ(get_watch_status(state_).value(), *status);
}

TEST_F(WatchCommandsTest, FailedStartsKeepTheRunningWatch) {
    ASSERT_TRUE(start(dir_ / "a", dir_ / "out").has_value());
    write_png(dir_ / "a" / "one.png");
    // The first conversion proves the watch is live before the failed starts. The count of 1
    // checked later then shows the same watch kept going.
    ASSERT_TRUE(sink_->wait_for_count(1));
    // This plain file serves both as a watched path that is no folder and as an output path that
    // cannot be made.
    test::write_file_bytes(dir_ / "file", {1, 2, 3});

    const std::string missing = (dir_ / "missing").string();
    EXPECT_EQ(error_of(start(missing, dir_ / "out2")),
              "Watch directory does not exist or is not a directory: " + missing);
    EXPECT_EQ(error_of(start(dir_ / "file", dir_ / "out2")),
              "Watch directory does not exist or is not a directory: " + (dir_ / "file").string());
    // The output folder's failure carries the system's message, both for the file itself and for a
    // path below it.
    EXPECT_EQ(error_of(start(dir_ / "b", dir_ / "file")), "Failed to create output directory: Not a directory");
    EXPECT_EQ(error_of(start(dir_ / "b", dir_ / "file" / "below")),
              "Failed to create output directory: Not a directory");
    // The starts with a bad watched folder failed before any output folder was made.
    EXPECT_FALSE(fs::exists(dir_ / "out2"));

    auto status = get_watch_status(state_);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->watchDir, (dir_ / "a").string());
    EXPECT_EQ(status->processedCount, 1u);
    // A second conversion shows the running watch still converts after the refused starts.
    write_png(dir_ / "a" / "two.png");
    EXPECT_TRUE(sink_->wait_for_count(2));
}

// A watch that saw its own outputs would convert them again without end.
TEST_F(WatchCommandsTest, RefusesOutputFoldersInsideTheWatchedTree) {
    fs::create_directories(dir_ / "a" / "sub");
    ASSERT_TRUE(start(dir_ / "b", dir_ / "out").has_value());

    EXPECT_EQ(error_of(start(dir_ / "a", dir_ / "a")),
              "Output directory must not be the watched directory: " + (dir_ / "a").string());
    // "a/sub/.." resolves to "a". The message quotes the path as it was given.
    EXPECT_EQ(error_of(start(dir_ / "a", dir_ / "a" / "sub" / "..")),
              "Output directory must not be the watched directory: " + (dir_ / "a" / "sub" / "..").string());
    // Only with recursion does a sub-folder count as inside, and the message says so.
    EXPECT_EQ(error_of(start(dir_ / "a", dir_ / "a" / "sub", true)),
              "Output directory must not be the watched directory or lie inside it: " +
                  (dir_ / "a" / "sub").string());
    // None of the refused starts replaced the watch on "b".
    EXPECT_EQ(get_watch_status(state_)->watchDir, (dir_ / "b").string());

    // Without recursion a sub-folder is outside the watch: its outputs are not seen.
    ASSERT_TRUE(start(dir_ / "a", dir_ / "a" / "sub").has_value());
    write_png(dir_ / "a" / "pic.png");
    ASSERT_TRUE(sink_->wait_for_count(1));
    // Nothing can be waited for that should not come, so the test sleeps instead. Its output in
    // "a/sub" gave no second event.
    std::this_thread::sleep_for(test::kSettleTime);
    EXPECT_EQ(sink_->events().size(), 1u);
    EXPECT_TRUE(fs::exists(dir_ / "a" / "sub" / "pic.png"));
}

TEST_F(WatchCommandsTest, StartReplacesTheRunningWatch) {
    ASSERT_TRUE(start(dir_ / "a", dir_ / "out-a").has_value());
    write_png(dir_ / "a" / "first.png");
    ASSERT_TRUE(sink_->wait_for_count(1));

    // The new watch reports zero counts although the old one had converted a file.
    auto replaced = start(dir_ / "b", dir_ / "out-b", true);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(*replaced, (WatchStatus{(dir_ / "b").string(), (dir_ / "out-b").string(), true, 0, 0}));
    EXPECT_EQ(get_watch_status(state_), *replaced);

    // A file in the old folder gets neither an event nor an output, which shows the first watch
    // has ended.
    write_png(dir_ / "a" / "ignored.png");
    write_png(dir_ / "b" / "second.png");
    ASSERT_TRUE(sink_->wait_for_count(2));
    std::this_thread::sleep_for(test::kSettleTime);
    ASSERT_EQ(sink_->events().size(), 2u);
    EXPECT_EQ(sink_->events()[1]["inputPath"], (dir_ / "b" / "second.png").string());
    EXPECT_FALSE(fs::exists(dir_ / "out-a" / "ignored.png"));
    // Only second.png is counted: counts belong to the new watch.
    EXPECT_EQ(get_watch_status(state_)->processedCount, 1u);
}

// A watch whose folder is deleted or moved ends with one error event, and
// converts nothing more: not in the moved folder, not under its old name.
TEST_F(WatchCommandsTest, WatchEndsWhenItsFolderGoesAway) {
    const fs::path watched = dir_ / "a";
    const fs::path elsewhere = dir_ / "elsewhere";
    // Each case removes the folder one way, then adds files where a still-running watch would see
    // them.
    const struct {
        const char* name;
        std::function<void()> take_away;
        std::function<void()> afterwards;
    } cases[] = {
        {"deleted", [&] { fs::remove_all(watched); },
         [&] {
             fs::create_directories(watched);
             write_png(watched / "again.png");
         }},
        {"renamed", [&] { fs::rename(watched, elsewhere); },
         [&] {
             write_png(elsewhere / "inside-renamed.png");
             fs::create_directories(watched);
             write_png(watched / "same-name.png");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The deleted case leaves no "elsewhere", and the renamed case leaves no "a"; clearing
        // both gives every case the same start.
        fs::remove_all(watched);
        fs::remove_all(elsewhere);
        fs::remove_all(dir_ / "out");
        fs::create_directories(watched);
        // A fresh sink per case makes its single event the first one counted.
        sink_ = std::make_shared<WatchEventSink>();
        ASSERT_TRUE(start(watched, dir_ / "out").has_value());

        c.take_away();
        ASSERT_TRUE(sink_->wait_for_count(1));
        // The watch has ended on its own by the time its error event arrives.
        EXPECT_FALSE(get_watch_status(state_).has_value());
        c.afterwards();
        std::this_thread::sleep_for(test::kSettleTime);

        EXPECT_EQ(sink_->events(), (std::vector<nlohmann::json>{{{"kind", "error"},
                                                                 {"inputPath", watched.string()},
                                                                 {"error", WATCHED_FOLDER_GONE}}}));
        // Start made "out", and nothing was written into it.
        EXPECT_TRUE(fs::is_empty(dir_ / "out"));
        EXPECT_FALSE(get_watch_status(state_).has_value());
        EXPECT_FALSE(stop_watch_folder(state_));
    }
    // The next start watches again.
    ASSERT_TRUE(start(elsewhere, dir_ / "out").has_value());
    EXPECT_TRUE(get_watch_status(state_).has_value());
}

TEST_F(WatchCommandsTest, AfterAStopNewFilesAreNotConverted) {
    ASSERT_TRUE(start(dir_ / "a", dir_ / "out").has_value());
    ASSERT_TRUE(stop_watch_folder(state_));
    write_png(dir_ / "a" / "late.png");
    // The sleep gives a stopped watch, if it still ran, the time to convert.
    std::this_thread::sleep_for(test::kSettleTime);
    EXPECT_TRUE(sink_->events().empty());
    EXPECT_FALSE(fs::exists(dir_ / "out" / "late.png"));
}

}  // namespace
}  // namespace quorvex::watch
