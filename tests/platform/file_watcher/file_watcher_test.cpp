// The inotify watcher against real folders: which operations yield which
// changes, sub-folders of a recursive watch, and a real kernel queue overflow.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_watcher/file_watcher.hpp"
#include "platform/file_watcher/inotify_tree.hpp"
#include "support/scratch_dir_test.hpp"

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Seen {
    FileChangeKind kind;
    fs::path path;
};

// Collects the changes a watcher reports, from its thread.
class Collector {
public:
    void add(Result<FileChange> change) {
        std::lock_guard lock(mutex_);
        if (!change) {
            errors_.push_back(change.error().outermost());
        } else {
            for (auto& p : change->paths) seen_.push_back({change->kind, p});
        }
        changed_.notify_all();
    }
    FileChangeHandler handler() {
        return [this](Result<FileChange> c) { add(std::move(c)); };
    }
    bool has(FileChangeKind kind, const fs::path& path) {
        std::lock_guard lock(mutex_);
        return has_locked(kind, path);
    }
    // Waits (generously) until the change has been seen.
    bool wait_for(FileChangeKind kind, const fs::path& path) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return has_locked(kind, path); });
    }
    std::set<fs::path> paths() {
        std::lock_guard lock(mutex_);
        std::set<fs::path> all;
        for (auto& s : seen_) all.insert(s.path);
        return all;
    }
    std::vector<std::string> errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    bool has_locked(FileChangeKind kind, const fs::path& path) {
        return std::any_of(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.kind == kind && s.path == path; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
    std::vector<std::string> errors_;
};

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

class FileWatcherTest : public test::ScratchDirTest {
protected:
    FileWatcherTest() : ScratchDirTest("quorvex-file-watcher-") {}

    void SetUp() override {
        ScratchDirTest::SetUp();
        watched_ = dir_ / "watched";
        outside_ = dir_ / "outside";
        fs::create_directories(watched_);
        fs::create_directories(outside_);
    }
    std::unique_ptr<FileWatcher> start(bool recursive) {
        auto watcher = FileWatcher::create(collector_.handler());
        EXPECT_TRUE(watcher.has_value());
        EXPECT_TRUE((*watcher)->watch(watched_, recursive).has_value());
        return std::move(*watcher);
    }

    fs::path watched_;
    fs::path outside_;
    Collector collector_;
};

TEST_F(FileWatcherTest, ReportsEachOperationWithTheEntrysFullPath) {
    write_text(watched_ / "before.txt", "x");
    write_text(outside_ / "incoming.png", "x");
    auto watcher = start(false);

    write_text(watched_ / "new.png", "pixels");  // created, written, closed
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Create, watched_ / "new.png"));
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "new.png"));

    std::ofstream(watched_ / "before.txt", std::ios::app) << "more";
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "before.txt"));

    fs::rename(watched_ / "new.png", watched_ / "renamed.png");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "new.png"));
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "renamed.png"));

    fs::rename(outside_ / "incoming.png", watched_ / "incoming.png");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "incoming.png"));

    fs::remove(watched_ / "renamed.png");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Remove, watched_ / "renamed.png"));
    EXPECT_TRUE(collector_.errors().empty());
}

TEST_F(FileWatcherTest, RecursiveWatchFollowsSubFoldersMadeAfterTheStart) {
    fs::create_directories(watched_ / "old");
    auto watcher = start(true);

    write_text(watched_ / "old" / "a.png", "x");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "old" / "a.png"));

    // A folder made and filled at once: its file may land before the folder
    // is watched and is still reported.
    fs::create_directories(watched_ / "new" / "deeper");
    write_text(watched_ / "new" / "deeper" / "b.png", "x");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Create, watched_ / "new" / "deeper" / "b.png"));

    // A folder moved in brings its files along.
    fs::create_directories(outside_ / "moved");
    write_text(outside_ / "moved" / "c.png", "x");
    fs::rename(outside_ / "moved", watched_ / "moved");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Create, watched_ / "moved" / "c.png"));
    write_text(watched_ / "moved" / "d.png", "x");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "moved" / "d.png"));
}

TEST_F(FileWatcherTest, NonRecursiveWatchIgnoresSubFolders) {
    fs::create_directories(watched_ / "sub");
    auto watcher = start(false);
    write_text(watched_ / "sub" / "inner.png", "x");
    write_text(watched_ / "top.png", "x");
    ASSERT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "top.png"));
    EXPECT_FALSE(collector_.paths().contains(watched_ / "sub" / "inner.png"));
}

TEST_F(FileWatcherTest, ReleasedWatcherReportsNothingMore) {
    auto watcher = start(false);
    write_text(watched_ / "first.png", "x");
    ASSERT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "first.png"));
    watcher.reset();
    write_text(watched_ / "second.png", "x");
    write_text(watched_ / "first.png", "y");
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(collector_.paths().contains(watched_ / "second.png"));
}

TEST_F(FileWatcherTest, MissingFolderCannotBeWatched) {
    auto watcher = FileWatcher::create(collector_.handler());
    ASSERT_TRUE(watcher.has_value());
    EXPECT_FALSE((*watcher)->watch(dir_ / "missing", false).has_value());
    write_text(dir_ / "file", "x");
    EXPECT_FALSE((*watcher)->watch(dir_ / "file", false).has_value());
}

int kernel_queue_limit() {
    int limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    return limit;
}

// Changes made while nobody reads overflow the kernel's queue, and the
// records of files made after that are lost; the tree then reports every file
// it watches (sub-folders included) as modified.
TEST_F(FileWatcherTest, QueueOverflowReportsEveryWatchedFile) {
    auto tree = InotifyTree::open();
    ASSERT_TRUE(tree.has_value());
    fs::create_directories(watched_ / "sub");
    ASSERT_TRUE((*tree)->watch(watched_, true).has_value());

    std::vector<fs::path> noise;
    for (int i = 0; i < 50; ++i) noise.push_back(watched_ / ("noise" + std::to_string(i)));
    // Appends to alternating files are not merged by the kernel: two records each.
    const int rounds = kernel_queue_limit() / (2 * static_cast<int>(noise.size())) + 2;
    for (int round = 0; round < rounds; ++round)
        for (const auto& f : noise) std::ofstream(f, std::ios::app) << 'x';
    const std::vector<fs::path> late = {watched_ / "late.png", watched_ / "sub" / "late-inner.png"};
    for (const auto& f : late) write_text(f, "x");

    (*tree)->read_available(collector_.handler());
    EXPECT_EQ((*tree)->overflow_count(), 1u);
    for (const auto& f : late) EXPECT_TRUE(collector_.has(FileChangeKind::Modify, f)) << f;
    EXPECT_TRUE(collector_.has(FileChangeKind::Modify, noise.back()));
    EXPECT_TRUE(collector_.errors().empty());
}

}  // namespace
}  // namespace quorvex::platform
