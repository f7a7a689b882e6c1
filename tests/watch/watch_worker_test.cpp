// The worker over real folders and the real watcher: when a file settles
// (and when a file still being written or rewritten does not), what is
// converted, skipped or dropped, where outputs go (and where they may not),
// what becomes of files waiting in a folder that is renamed, and how the
// worker ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "converter/formats/decode/probe.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/deep_folders.hpp"
#include "support/scratch_dir.hpp"
#include "watch/commands/watch_commands.hpp"
#include "watch/watch_test_support.hpp"
#include "watch/worker/watch_worker.hpp"

namespace quorvex::watch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test::WatchEventSink;
using test::write_png;

class WatchWorkerTest : public test::ScratchDirTest {
protected:
    WatchWorkerTest() = default;

    void SetUp() override {
        ScratchDirTest::SetUp();
        watched_ = dir_ / "watched";
        out_ = dir_ / "out";
        fs::create_directories(watched_);
    }
    void TearDown() override {
        stop_watch_folder(state_);
        ScratchDirTest::TearDown();
    }
    void start(bool recursive = false, records::OutputFormat format = records::OutputFormat::Png) {
        records::WatchConfig config;
        config.watchDir = watched_.string();
        config.outputDir = out_.string();
        config.recursive = recursive;
        config.options.format = format;
        ASSERT_TRUE(start_watch_folder(state_, sink_, config).has_value());
    }
    // The events once `count` have arrived and nothing more followed.
    std::vector<json> settled_events(std::size_t count) {
        EXPECT_TRUE(sink_->wait_for_count(count));
        std::this_thread::sleep_for(test::kSettleTime);
        return sink_->events();
    }
    WatchStatus status() { return *get_watch_status(state_); }
    // A table row's own folder, holding the watched folder "in" and the output "out".
    fs::path use_row_folder(const std::string& label) {
        const fs::path root = dir_ / label;
        watched_ = root / "in";
        out_ = root / "out";
        return root;
    }

    fs::path watched_;
    fs::path out_;
    WatchState state_;
    std::shared_ptr<WatchEventSink> sink_ = std::make_shared<WatchEventSink>();
};

TEST_F(WatchWorkerTest, FileWrittenInManyPiecesIsConvertedOnce) {
    start();
    const auto bytes = test::png_bytes(7, 64);
    const int fd = ::open((watched_ / "slow.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (std::size_t at = 0; at < bytes.size(); at += 512) {
        ASSERT_GT(::write(fd, bytes.data() + at, std::min<std::size_t>(512, bytes.size() - at)), 0);
        std::this_thread::sleep_for(20ms);  // well inside the quiet time
    }
    ::close(fd);

    const auto events = settled_events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "success");
    EXPECT_EQ(events[0]["inputPath"], (watched_ / "slow.png").string());
    EXPECT_EQ(events[0]["outputPath"], (out_ / "slow.png").string());
    EXPECT_TRUE(fs::exists(out_ / "slow.png"));
    EXPECT_EQ(sink_->names(), std::vector<std::string>{"watch-event"});
    EXPECT_EQ(status().processedCount, 1u);
}

TEST_F(WatchWorkerTest, EachSettledFileIsHandledByItsName) {
    start(false, records::OutputFormat::Avif);
    write_png(watched_ / "one.png", 1);
    write_png(watched_ / "photo.JPG", 2);  // the extension test ignores case
    write_png(watched_ / "tiny.png", 3, 1);  // the AVIF container outweighs one pixel
    test::write_file_bytes(watched_ / "notes.txt", {'h', 'i'});
    test::write_file_bytes(watched_ / "README", {'h', 'i'});
    test::write_file_bytes(watched_ / "broken.png", {1, 2, 3, 4});
    fs::create_directories(watched_ / "folder.png");

    std::map<std::string, json> by_input;
    for (const json& e : settled_events(6)) by_input[e["inputPath"]] = e;
    ASSERT_EQ(by_input.size(), 6u);
    const auto event = [&](const char* name) { return by_input[(watched_ / name).string()]; };

    EXPECT_EQ(event("one.png")["outputPath"], (out_ / "one.avif").string());
    EXPECT_EQ(event("photo.JPG")["outputPath"], (out_ / "photo.avif").string());
    EXPECT_TRUE(fs::exists(out_ / "photo.avif"));
    EXPECT_EQ(event("tiny.png")["kind"], "success");
    EXPECT_EQ(event("tiny.png")["bytesSaved"], 0);
    EXPECT_EQ(event("notes.txt"),
              (json{{"kind", "skipped"}, {"inputPath", (watched_ / "notes.txt").string()},
                    {"reason", "Unsupported extension .txt"}}));
    EXPECT_EQ(event("README")["reason"], "Unsupported extension .");

    const auto engine_error =
        converter::decode_and_convert(watched_ / "broken.png", dir_ / "x.avif", records::ConversionOptions{});
    ASSERT_FALSE(engine_error.has_value());
    EXPECT_EQ(event("broken.png"),
              (json{{"kind", "error"}, {"inputPath", (watched_ / "broken.png").string()},
                    {"error", engine_error.error().outermost()}}));

    EXPECT_EQ(status().processedCount, 3u);
    EXPECT_EQ(status().errorCount, 1u);
}

TEST_F(WatchWorkerTest, FilesGoneOrRenamedBeforeTheySettleYieldOnlyTheirLastName) {
    start();
    write_png(watched_ / "deleted.png");
    fs::remove(watched_ / "deleted.png");
    write_png(watched_ / "a.tmp");
    fs::rename(watched_ / "a.tmp", watched_ / "a.png");

    const auto events = settled_events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "success");
    EXPECT_EQ(events[0]["inputPath"], (watched_ / "a.png").string());
}

// A pending path that is there but cannot be looked at (a link that leads
// back to itself) is no file gone: it is tried, and its failure reported.
TEST_F(WatchWorkerTest, PathThatCannotBeLookedAtGivesAnError) {
    start();
    fs::create_symlink("loop.png", watched_ / "loop.png");

    const auto events = settled_events(1);
    ASSERT_EQ(events.size(), 1u);
    const auto engine_error =
        converter::decode_and_convert(watched_ / "loop.png", dir_ / "x.png", records::ConversionOptions{});
    ASSERT_FALSE(engine_error.has_value());
    EXPECT_EQ(events[0], (json{{"kind", "error"}, {"inputPath", (watched_ / "loop.png").string()},
                               {"error", engine_error.error().outermost()}}));
    EXPECT_EQ(status().errorCount, 1u);
}

// Files of one name at the top and in two sub-folders: each output keeps its
// file's folder, so none replaces another.
TEST_F(WatchWorkerTest, RecursiveWatchKeepsEachFilesSubFolderUnderTheOutputFolder) {
    start(true);
    const fs::path inputs[] = {watched_ / "storm.png", watched_ / "sub" / "storm.png",
                               watched_ / "other" / "deeper" / "storm.png"};
    const fs::path outputs[] = {out_ / "storm.png", out_ / "sub" / "storm.png",
                                out_ / "other" / "deeper" / "storm.png"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        fs::create_directories(inputs[i].parent_path());
        write_png(inputs[i], i + 1, 16 + 8 * i);  // told apart by their width
        ASSERT_TRUE(sink_->wait_for_count(i + 1));  // one after the other, as a user copies them
    }

    const auto events = settled_events(3);
    ASSERT_EQ(events.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(inputs[i]);
        EXPECT_EQ(events[i]["kind"], "success");
        EXPECT_EQ(events[i]["inputPath"], inputs[i].string());
        EXPECT_EQ(events[i]["outputPath"], outputs[i].string());
        const auto facts = converter::probe_image_header(outputs[i]);
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->width, 16 + 8 * i);
    }
    EXPECT_EQ(status().processedCount, 3u);
}

// What a watched file's output path may never do: leave the output folder
// through a link there, or land in the watched tree (the watched folder lying
// inside the output folder), where it could replace a file. Each is one error.
TEST_F(WatchWorkerTest, OutputsThatWouldLeaveTheOutputFolderOrEnterTheWatchAreRefused) {
    out_ = dir_ / "outputs";
    watched_ = out_ / "w";
    fs::create_directories(watched_ / "w");
    fs::create_directories(watched_ / "linked");
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", out_ / "linked");
    write_png(watched_ / "x.png", 1, 16);  // the user's file, before the watch starts
    start(true);

    write_png(watched_ / "w" / "x.png", 2, 32);       // would be written as watched_/x.png
    write_png(watched_ / "linked" / "y.png", 3, 32);  // would be written in elsewhere/
    std::map<std::string, json> by_input;
    for (const json& e : settled_events(2)) by_input[e["inputPath"]] = e;
    ASSERT_EQ(by_input.size(), 2u);

    EXPECT_EQ(by_input[(watched_ / "w" / "x.png").string()],
              (json{{"kind", "error"}, {"inputPath", (watched_ / "w" / "x.png").string()},
                    {"error", "Output would land inside the watched folder, refusing to write it: " +
                                  (out_ / "w").string()}}));
    EXPECT_EQ(by_input[(watched_ / "linked" / "y.png").string()]["error"],
              "Output folder is a link or not a folder, refusing to write through it: " + (out_ / "linked").string());
    EXPECT_EQ(converter::probe_image_header(watched_ / "x.png").value().width, 16u);  // untouched
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
    EXPECT_EQ(status().errorCount, 2u);
    EXPECT_EQ(status().processedCount, 0u);
}

// Someone who may write in the output folder swaps a folder of the output
// tree for a link after the output path was built, before the conversion
// writes: the file is refused with its event, and the folder the link leads
// to keeps what it had. A link as the output file itself is refused too.
TEST_F(WatchWorkerTest, OutputFolderSwappedForALinkBeforeTheWriteIsRefused) {
    const struct {
        const char* label;
        fs::path input;         // below the watched folder
        fs::path swapped;       // below the output folder: made a link to `elsewhere`
        bool existed;           // the swapped folder was a real folder before
        const char* error;
    } cases[] = {
        {"missing, then made a link", "sub/x.png", "sub", false,
         "Output folder is a link or not a folder, refusing to write through it: "},
        {"present, then swapped", "sub/x.png", "sub", true,
         "Output folder is a link or not a folder, refusing to write through it: "},
        {"a deeper folder swapped", "a/b/x.png", "a/b", true,
         "Output folder is a link or not a folder, refusing to write through it: "},
        {"the output file a link", "x.png", "x.png", false, "Output file is a link, refusing to write through it: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path root = use_row_folder(c.label);
        const fs::path elsewhere = root / "elsewhere";
        fs::create_directories(elsewhere);
        write_png(elsewhere / "x.png", 9, 8);
        const auto precious = test::read_file_bytes(elsewhere / "x.png");
        fs::create_directories((watched_ / c.input).parent_path());
        if (c.existed) fs::create_directories(out_ / c.swapped);
        const fs::path link = out_ / c.swapped;
        const fs::path target = c.swapped == "x.png" ? elsewhere / "x.png" : elsewhere;
        if (c.swapped == "x.png") {
            fs::create_directories(out_);
            fs::create_symlink(target, link);
        } else {
            state_.before_conversion_for_test = [&](const fs::path&) {
                if (fs::exists(link)) fs::rename(link, link.parent_path() / "renamed-away");
                fs::create_directory_symlink(target, link);
            };
        }
        sink_ = std::make_shared<WatchEventSink>();
        start(true);
        write_png(watched_ / c.input, 1, 16);

        const auto events = settled_events(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], (json{{"kind", "error"}, {"inputPath", (watched_ / c.input).string()},
                                   {"error", c.error + link.string()}}));
        EXPECT_TRUE(test::read_file_bytes(elsewhere / "x.png") == precious) << "the other folder's file was replaced";
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1);
        EXPECT_EQ(status().errorCount, 1u);
        EXPECT_EQ(status().processedCount, 0u);
        stop_watch_folder(state_);
        state_.before_conversion_for_test = nullptr;
    }
}

// An output folder whose whole path passes what a path given by name may
// hold: every single name is short, so the output is written.
TEST_F(WatchWorkerTest, OutputFolderDeeperThanAPathByNameIsWrittenInto) {
    std::vector<std::string> names = test::deep_folder_names(20, 250);
    for (const std::string& name : names) out_ /= name;
    ASSERT_GT(out_.native().size(), 4096u);
    start(true);
    fs::create_directories(watched_ / "sub");
    write_png(watched_ / "sub" / "x.png", 1, 16);

    const auto events = settled_events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "success") << events[0].dump();
    EXPECT_EQ(events[0]["outputPath"], (out_ / "sub" / "x.png").string());
    names.insert(names.end(), {"sub", "x.png"});
    const int written = test::open_below(dir_ / "out", names, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    EXPECT_GE(written, 0);
    ::close(written);
    stop_watch_folder(state_);
    test::remove_tree(dir_, "out");
}

// A renamed folder's files stay as they were: nothing is converted again, and
// their outputs stay under the old name; new files follow the new name.
TEST_F(WatchWorkerTest, RenamingASubFolderDoesNotConvertItsFilesAgain) {
    start(true);
    fs::create_directories(watched_ / "sub" / "deeper");
    write_png(watched_ / "sub" / "deeper" / "x.png", 1);
    ASSERT_TRUE(sink_->wait_for_count(1));

    fs::rename(watched_ / "sub", watched_ / "renamed");
    write_png(watched_ / "renamed" / "deeper" / "y.png", 2);  // the renamed folder is still watched
    const auto events = settled_events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["inputPath"], (watched_ / "renamed" / "deeper" / "y.png").string());
    EXPECT_EQ(events[1]["outputPath"], (out_ / "renamed" / "deeper" / "y.png").string());
    EXPECT_EQ(status().processedCount, 2u);
    EXPECT_TRUE(fs::exists(out_ / "sub" / "deeper" / "x.png"));
    EXPECT_FALSE(fs::exists(out_ / "renamed" / "deeper" / "x.png"));
}

// Runs `action` on a thread of its own once a folder named `name` appears in
// `folder` (watched from the call on).
std::future<void> once_folder_appears(const fs::path& folder, std::string name, std::function<void()> action) {
    const int notify = ::inotify_init1(IN_CLOEXEC);
    EXPECT_GE(::inotify_add_watch(notify, folder.c_str(), IN_CREATE | IN_ONLYDIR), 0);
    return std::async(std::launch::async, [notify, name = std::move(name), action = std::move(action)] {
        alignas(inotify_event) char records[4096];
        for (bool seen = false; !seen;) {
            pollfd ready{notify, POLLIN, 0};
            if (::poll(&ready, 1, 120'000) != 1) break;
            const ssize_t length = ::read(notify, records, sizeof records);
            for (ssize_t at = 0; at < length;) {
                inotify_event header;
                std::memcpy(&header, records + at, sizeof header);
                if (header.len > 0 && name == records + at + sizeof header) seen = true;
                at += static_cast<ssize_t>(sizeof header + header.len);
            }
        }
        ::close(notify);
        action();
    });
}

// A new folder filled with photos and renamed or moved at once, as a file
// manager does, loses none of them: each is converted once, under the name its
// folder has when the photo is read. A photo already read when the rename
// comes keeps its output under the old name, and is reported with it; photos
// converted before the rename are not converted again. A folder moved out of
// the tree takes its photos along, unreported.
TEST_F(WatchWorkerTest, PhotosOfAFolderRenamedInsideTheTreeAreEachConvertedOnce) {
    enum class When { RightAfterCopy, WithinQuietTime, BeforeFirstIsRead, WhileFirstIsWritten, AfterAllSettled };
    enum class Outputs { UnderNewName, FirstUnderOldName, UnderOldName, None };
    const struct {
        const char* label;
        When when;
        fs::path to;  // below the case's folder, which holds in/ and out/
        Outputs outputs;
    } cases[] = {
        {"renamed right after the copy", When::RightAfterCopy, "in/Holiday", Outputs::UnderNewName},
        {"renamed within the quiet time", When::WithinQuietTime, "in/Holiday", Outputs::UnderNewName},
        {"moved under another sub-folder", When::RightAfterCopy, "in/Trips/Holiday", Outputs::UnderNewName},
        {"renamed before its first photo is read", When::BeforeFirstIsRead, "in/Holiday", Outputs::UnderNewName},
        {"renamed while its first photo is written", When::WhileFirstIsWritten, "in/Holiday",
         Outputs::FirstUnderOldName},
        {"renamed after everything settled", When::AfterAllSettled, "in/Holiday", Outputs::UnderOldName},
        {"moved out of the tree", When::RightAfterCopy, "away/Holiday", Outputs::None},
    };
    const std::vector<std::string> photos = {"a.png", "b.png", "c.png"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path root = use_row_folder(c.label);
        const fs::path from = watched_ / "New Folder";
        const fs::path to = root / c.to;
        fs::create_directories(watched_ / "Trips");
        fs::create_directories(root / "away");
        sink_ = std::make_shared<WatchEventSink>();
        const auto rename = [from, to] { fs::rename(from, to); };
        if (c.when == When::BeforeFirstIsRead) {
            auto once = std::make_shared<std::once_flag>();
            state_.before_conversion_for_test = [once, rename](const fs::path&) { std::call_once(*once, rename); };
        }
        start(true);

        std::future<void> renamed;
        std::promise<void> copied;
        if (c.when == When::WhileFirstIsWritten) {
            // The output's folder is made once the photo is read and encoded;
            // the next photo waits until the folder is renamed. On a busy
            // machine the first photo may settle before the last is copied:
            // the rename waits for the copy, as a file manager's would.
            renamed = once_folder_appears(out_, "New Folder", [rename, done = copied.get_future().share()] {
                done.wait();
                rename();
            });
            sink_->on_emit = [done = renamed.share()] { done.wait_for(test::kWaitLimit); };
        }
        fs::create_directories(from);
        // Big enough there that the rename lands while the first output is still written.
        const std::uint32_t side = c.when == When::WhileFirstIsWritten ? 1024 : 16;
        for (std::uint32_t i = 0; i < photos.size(); ++i) write_png(from / photos[i], i + 1, side);
        copied.set_value();
        if (c.when == When::RightAfterCopy) rename();
        if (c.when == When::WithinQuietTime) {
            std::this_thread::sleep_for(WATCH_DEBOUNCE_MS / 4);
            rename();
        }
        if (c.when == When::AfterAllSettled) {
            ASSERT_TRUE(sink_->wait_for_count(photos.size()));
            rename();
        }

        const std::size_t expected = c.outputs == Outputs::None ? 0 : photos.size();
        const auto events = settled_events(expected);
        if (renamed.valid()) renamed.get();
        EXPECT_EQ(events.size(), expected);
        std::size_t under_old_name = 0;
        for (const std::string& photo : photos) {
            SCOPED_TRACE(photo);
            const bool old_name = fs::exists(out_ / "New Folder" / photo);
            under_old_name += old_name ? 1 : 0;
            const fs::path input = (old_name ? from : to) / photo;
            const fs::path output = out_ / (old_name ? from : to).lexically_relative(watched_) / photo;
            const auto of_photo = std::count_if(events.begin(), events.end(),
                                                [&](const json& e) { return e["inputPath"] == input.string(); });
            if (c.outputs == Outputs::None) {
                EXPECT_EQ(of_photo, 0);
                EXPECT_FALSE(old_name);
                continue;
            }
            EXPECT_EQ(of_photo, 1);
            if (of_photo != 1) continue;
            const json& event = *std::find_if(events.begin(), events.end(),
                                              [&](const json& e) { return e["inputPath"] == input.string(); });
            EXPECT_EQ(event["kind"], "success") << event.dump();
            EXPECT_EQ(event["outputPath"], output.string());
            EXPECT_TRUE(fs::exists(output));
            if (old_name) {
                EXPECT_FALSE(fs::exists(out_ / to.lexically_relative(watched_) / photo)) << "converted twice";
            }
        }
        const std::size_t expected_under_old_name = c.outputs == Outputs::UnderOldName       ? photos.size()
                                                    : c.outputs == Outputs::FirstUnderOldName ? 1
                                                                                              : 0;
        EXPECT_EQ(under_old_name, expected_under_old_name);
        EXPECT_EQ(status().processedCount, expected);
        EXPECT_EQ(status().errorCount, 0u);
        stop_watch_folder(state_);
        state_.before_conversion_for_test = nullptr;
    }
}

// A copy that stalls longer than the quiet time (a slow disk, a network
// share) is converted once its writer closes it; a broken file that was
// closed still gives its error, once.
TEST_F(WatchWorkerTest, CopyThatPausesIsConvertedOnceItsWriterClosesIt) {
    start();
    const auto bytes = test::png_bytes(3, 64);
    const int fd = ::open((watched_ / "copying.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(3 * WATCH_DEBOUNCE_MS);  // created, nothing written yet
    const std::size_t half = bytes.size() / 2;
    ASSERT_EQ(::write(fd, bytes.data(), half), static_cast<ssize_t>(half));
    std::this_thread::sleep_for(3 * WATCH_DEBOUNCE_MS);  // half written
    test::write_file_bytes(watched_ / "broken.png", {1, 2, 3, 4});
    ASSERT_TRUE(sink_->wait_for_count(1));
    ASSERT_EQ(::write(fd, bytes.data() + half, bytes.size() - half), static_cast<ssize_t>(bytes.size() - half));
    ::close(fd);

    std::map<std::string, std::vector<json>> by_input;
    for (const json& e : settled_events(2)) by_input[e["inputPath"]].push_back(e);
    ASSERT_EQ(by_input[(watched_ / "copying.png").string()].size(), 1u);
    EXPECT_EQ(by_input[(watched_ / "copying.png").string()][0]["kind"], "success");
    ASSERT_EQ(by_input[(watched_ / "broken.png").string()].size(), 1u);
    EXPECT_EQ(by_input[(watched_ / "broken.png").string()][0]["kind"], "error");
    EXPECT_EQ(status().processedCount, 1u);
    EXPECT_EQ(status().errorCount, 1u);
}

// A file rewritten while the worker converts it: what was read may be half
// old, half new, so only the new state, once settled, is reported.
TEST_F(WatchWorkerTest, FileRewrittenDuringItsConversionIsReportedOnceForItsNewState) {
    start(false, records::OutputFormat::Avif);
    const fs::path photo = watched_ / "photo.png";
    write_png(photo, 1, 512);  // an AVIF encode of this size outlasts the rewrite by far
    const int notify = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    ASSERT_GE(::inotify_add_watch(notify, photo.c_str(), IN_OPEN), 0);  // before the quiet time is up

    pollfd opened{notify, POLLIN, 0};
    ASSERT_EQ(::poll(&opened, 1, 60'000), 1);  // the worker opens it to convert it
    ::close(notify);
    test::write_file_bytes(photo, test::png_bytes(2, 64));

    const auto events = settled_events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "success");
    EXPECT_EQ(status().processedCount, 1u);
    EXPECT_EQ(status().errorCount, 0u);
}

// The worker loop on a thread of the test's own, fed by the real watcher.
class WatchWorkerLoopTest : public WatchWorkerTest {
protected:
    struct Running {
        std::unique_ptr<platform::FileWatcher> watcher;
        Sender<std::monostate> stop;
        std::future<void> ended;
    };
    Running run_loop() {
        auto [event_tx, event_rx] = make_channel<WatchNotice>();
        auto [stop_tx, stop_rx] = make_channel<std::monostate>();
        auto watcher = platform::FileWatcher::create(
            [tx = event_tx](Result<platform::FileChange> c) mutable { forward_watch_events(tx, std::move(c)); });
        EXPECT_TRUE(watcher.has_value());
        EXPECT_TRUE((*watcher)->watch(watched_, false).has_value());
        fs::create_directories(out_);
        WatchWorkerInputs inputs{std::move(event_rx), std::move(stop_rx), WatchFolders{watched_, out_, false},
                                 records::ConversionOptions{}, std::make_shared<WatchCounters>(), sink_};
        inputs.options.format = records::OutputFormat::Png;
        auto ended = std::async(std::launch::async, [in = std::move(inputs)]() mutable { watch_worker_loop(std::move(in)); });
        return Running{std::move(*watcher), std::move(stop_tx), std::move(ended)};
    }
};

TEST_F(WatchWorkerLoopTest, EndsWithinOneWaitOnceTheStopChannelCloses) {
    auto running = run_loop();
    running.stop.release();  // the watcher, and so the event channel, stays
    EXPECT_EQ(running.ended.wait_for(60s), std::future_status::ready);
}

TEST_F(WatchWorkerLoopTest, EndsWhenTheWatcherIsReleased) {
    auto running = run_loop();
    running.watcher.reset();
    EXPECT_EQ(running.ended.wait_for(60s), std::future_status::ready);
}

TEST_F(WatchWorkerLoopTest, PassUnderWayIsFinishedAfterTheStop) {
    Running running;
    sink_->on_emit = [&] { running.stop.release(); };  // the stop comes during the pass
    running = run_loop();
    for (int i = 0; i < 3; ++i) write_png(watched_ / ("p" + std::to_string(i) + ".png"), i);
    EXPECT_EQ(running.ended.wait_for(120s), std::future_status::ready);
    EXPECT_EQ(sink_->events().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(out_ / ("p" + std::to_string(i) + ".png")));
}

}  // namespace
}  // namespace quorvex::watch
