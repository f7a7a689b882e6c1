// The inotify watcher against real folders: which operations yield which
// changes, whether a writer still holds a file, sub-folders of a recursive
// watch (renamed inside it or moved out), the watched folder going away, and a
// real kernel queue overflow.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_watcher/file_watcher.hpp"
#include "platform/file_watcher/inotify_tree.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Seen {
    FileChangeKind kind;
    fs::path path;
    bool still_writing;
};

// Collects the changes a watcher reports, from its thread.
class Collector {
public:
    void add(Result<FileChange> change) {
        std::lock_guard lock(mutex_);
        if (!change) {
            errors_.push_back(change.error().outermost());
        } else {
            for (auto& p : change->paths) seen_.push_back({change->kind, p, change->still_writing});
            if (change->kind == FileChangeKind::FolderRenamed && change->paths.size() == 2)
                renames_.emplace_back(change->paths[0], change->paths[1]);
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
    // Whether the last change seen for `path` says its writer still holds it.
    std::optional<bool> last_still_writing(const fs::path& path) {
        std::lock_guard lock(mutex_);
        for (auto s = seen_.rbegin(); s != seen_.rend(); ++s)
            if (s->path == path && s->kind != FileChangeKind::Remove) return s->still_writing;
        return std::nullopt;
    }
    // The folder renames seen: old path, new path.
    std::vector<std::pair<fs::path, fs::path>> renames() {
        std::lock_guard lock(mutex_);
        return renames_;
    }
    std::size_t count(FileChangeKind kind) {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.kind == kind; }));
    }

private:
    bool has_locked(FileChangeKind kind, const fs::path& path) {
        return std::any_of(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.kind == kind && s.path == path; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
    std::vector<std::string> errors_;
    std::vector<std::pair<fs::path, fs::path>> renames_;
};

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Polls (generously) until `done` holds.
bool eventually(const std::function<bool()>& done) {
    for (auto limit = std::chrono::steady_clock::now() + 30s; !done();) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class FileWatcherTest : public test::ScratchDirTest {
protected:
    FileWatcherTest() = default;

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

// The worker converts a file only once its writer has closed it: a copy that
// pauses must not look finished.
TEST_F(FileWatcherTest, TellsWhetherTheWriterStillHoldsTheFile) {
    write_text(outside_ / "original.png", "pixels");
    auto watcher = start(false);
    const fs::path copy = watched_ / "copy.png";

    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(collector_.wait_for(FileChangeKind::Create, copy));
    EXPECT_EQ(collector_.last_still_writing(copy), true);  // created empty: data will follow
    ASSERT_EQ(::write(fd, "half", 4), 4);
    ASSERT_TRUE(collector_.wait_for(FileChangeKind::Modify, copy));
    EXPECT_EQ(collector_.last_still_writing(copy), true);
    ::close(fd);
    EXPECT_TRUE(eventually([&] { return collector_.last_still_writing(copy) == false; }));

    // Entries complete when they appear, with no close to come.
    fs::create_hard_link(outside_ / "original.png", watched_ / "linked.png");
    fs::create_symlink(outside_ / "original.png", watched_ / "symlinked.png");
    fs::copy_file(outside_ / "original.png", outside_ / "moved.png");
    fs::rename(outside_ / "moved.png", watched_ / "moved.png");
    for (const char* name : {"linked.png", "symlinked.png", "moved.png"}) {
        ASSERT_TRUE(eventually([&] { return collector_.last_still_writing(watched_ / name).has_value(); }));
        EXPECT_EQ(collector_.last_still_writing(watched_ / name), false) << name;
    }
}

// A sub-folder renamed inside the tree keeps its files: only the two names
// are reported, and later changes come under the new name. One moved out of
// the tree is no longer watched.
TEST_F(FileWatcherTest, RecursiveWatchFollowsRenamedSubFoldersWithoutReportingTheirFiles) {
    fs::create_directories(watched_ / "sub" / "deeper");
    write_text(watched_ / "sub" / "a.png", "x");
    write_text(watched_ / "sub" / "deeper" / "b.png", "x");
    auto watcher = start(true);

    fs::rename(watched_ / "sub", watched_ / "renamed");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "sub"));
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "renamed"));
    EXPECT_EQ(collector_.renames(), (std::vector<std::pair<fs::path, fs::path>>{{watched_ / "sub", watched_ / "renamed"}}));
    write_text(watched_ / "renamed" / "deeper" / "c.png", "x");
    EXPECT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "renamed" / "deeper" / "c.png"));

    fs::rename(watched_ / "renamed", outside_ / "gone");
    write_text(outside_ / "gone" / "d.png", "x");
    write_text(watched_ / "marker.png", "x");
    ASSERT_TRUE(collector_.wait_for(FileChangeKind::Modify, watched_ / "marker.png"));
    std::this_thread::sleep_for(200ms);

    const std::set<fs::path> expected = {watched_ / "sub", watched_ / "renamed",
                                         watched_ / "renamed" / "deeper" / "c.png", watched_ / "marker.png"};
    EXPECT_EQ(collector_.paths(), expected);
    EXPECT_TRUE(collector_.errors().empty());
}

// A folder made, filled and renamed (or moved under another sub-folder)
// before the tree reads of its making was never watched: its files, deeper
// ones included, come under the new name, and so does what happens in it later.
TEST_F(FileWatcherTest, FolderRenamedBeforeItWasWatchedBringsItsFiles) {
    auto tree = InotifyTree::open();
    ASSERT_TRUE(tree.has_value());
    fs::create_directories(watched_ / "Trips");
    ASSERT_TRUE((*tree)->watch(watched_, true).has_value());
    for (const fs::path& to : {watched_ / "Holiday", watched_ / "Trips" / "Holiday"}) {
        SCOPED_TRACE(to);
        const fs::path made = watched_ / "New Folder";
        fs::create_directories(made / "deeper");
        write_text(made / "a.png", "x");
        write_text(made / "deeper" / "b.png", "x");
        fs::rename(made, to);

        Collector collector;
        (*tree)->read_available(collector.handler());
        EXPECT_TRUE(collector.has(FileChangeKind::Create, to / "a.png"));
        EXPECT_TRUE(collector.has(FileChangeKind::Create, to / "deeper" / "b.png"));
        EXPECT_EQ(collector.renames(), (std::vector<std::pair<fs::path, fs::path>>{{made, to}}));
        write_text(to / "deeper" / "c.png", "x");
        (*tree)->read_available(collector.handler());
        EXPECT_TRUE(collector.has(FileChangeKind::Modify, to / "deeper" / "c.png"));
        EXPECT_TRUE(collector.errors().empty());
    }
}

// The watched folder going away ends the watch with one FolderGone change;
// nothing is reported after it, whatever happens under the old path or the new.
TEST_F(FileWatcherTest, WatchedFolderGoingAwayIsReportedOnce) {
    const fs::path elsewhere = dir_ / "elsewhere";
    const struct {
        const char* name;
        std::function<void()> take_away;
        std::function<void()> afterwards;
    } cases[] = {
        {"deleted", [&] { fs::remove_all(watched_); },
         [&] {
             fs::create_directories(watched_ / "sub");
             write_text(watched_ / "again.png", "x");
         }},
        {"renamed", [&] { fs::rename(watched_, elsewhere); },
         [&] {
             write_text(elsewhere / "inside-renamed.png", "x");
             fs::create_directories(watched_);
             write_text(watched_ / "same-name.png", "x");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(watched_);
        fs::remove_all(elsewhere);
        fs::create_directories(watched_ / "sub");
        Collector collector;
        auto watcher = FileWatcher::create(collector.handler());
        ASSERT_TRUE(watcher.has_value());
        ASSERT_TRUE((*watcher)->watch(watched_, true).has_value());

        c.take_away();
        ASSERT_TRUE(collector.wait_for(FileChangeKind::FolderGone, watched_));
        c.afterwards();
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(collector.count(FileChangeKind::FolderGone), 1u);
        for (const fs::path& p : collector.paths()) {
            EXPECT_NE(p.filename(), "again.png");
            EXPECT_NE(p.filename(), "inside-renamed.png");
            EXPECT_NE(p.filename(), "same-name.png");
        }
        EXPECT_TRUE(collector.errors().empty());
    }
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

// When the queue overflows, the record of the watched folder's move is lost
// with the rest; the rescan still finds it gone, though a new folder took its name.
TEST_F(FileWatcherTest, WatchedFolderMovedDuringAnOverflowIsStillReportedGone) {
    auto tree = InotifyTree::open();
    ASSERT_TRUE(tree.has_value());
    ASSERT_TRUE((*tree)->watch(watched_, false).has_value());
    const fs::path noise = watched_ / "noise";
    // Appends to alternating files are not merged by the kernel.
    for (int i = 0; i < kernel_queue_limit() + 2; ++i)
        std::ofstream(i % 2 == 0 ? noise : watched_ / "other", std::ios::app) << 'x';
    fs::rename(watched_, dir_ / "moved");
    fs::create_directories(watched_);
    write_text(watched_ / "impostor.png", "x");

    (*tree)->read_available(collector_.handler());
    EXPECT_EQ((*tree)->overflow_count(), 1u);
    EXPECT_TRUE(collector_.has(FileChangeKind::FolderGone, watched_));
    EXPECT_FALSE(collector_.paths().contains(watched_ / "impostor.png"));
}

}  // namespace
}  // namespace quorvex::platform
