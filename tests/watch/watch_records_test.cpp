// The watch's texts and rules that need no running watch: the JSON of its
// status and events, the quoted path of its messages, the refusal of output
// folders inside the watched tree, where a watched file's output goes, and
// the channel's closing rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.hpp"
#include "watch/commands/quoted_path.hpp"
#include "watch/paths/mirrored_output.hpp"
#include "watch/paths/output_inside_watch.hpp"
#include "watch/state/channel.hpp"
#include "watch/state/watch_status.hpp"
#include "watch/worker/watch_event.hpp"

namespace quorvex::watch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(WatchJson, StatusKeysInOrder) {
    EXPECT_EQ(serialize_watch_status({"/in", "/out \"x\"", true, 3, 18446744073709551615ULL}),
              R"({"watchDir":"/in","outputDir":"/out \"x\"","recursive":true,"processedCount":3,)"
              R"("errorCount":18446744073709551615})");
}

TEST(WatchJson, EventsOfEachKind) {
    EXPECT_EQ(serialize_watch_event(WatchSuccess{"/w/a.png", "/o/a.avif", 1234}),
              R"({"kind":"success","inputPath":"/w/a.png","outputPath":"/o/a.avif","bytesSaved":1234})");
    EXPECT_EQ(serialize_watch_event(WatchSkipped{"/w/notes.txt", "Unsupported extension .txt"}),
              R"({"kind":"skipped","inputPath":"/w/notes.txt","reason":"Unsupported extension .txt"})");
    EXPECT_EQ(serialize_watch_event(WatchFailure{"/w/b.png", "Failed to decode image"}),
              R"({"kind":"error","inputPath":"/w/b.png","error":"Failed to decode image"})");
    // A path that is not UTF-8 is shown with the replacement character.
    EXPECT_EQ(serialize_watch_event(WatchSkipped{fs::path("/w/\xff.txt"), "r"}),
              "{\"kind\":\"skipped\",\"inputPath\":\"/w/\xEF\xBF\xBD.txt\",\"reason\":\"r\"}");
}

TEST(QuotedPath, EscapesLikeTheMessagesShowThem) {
    const struct {
        std::string path;
        std::string quoted;
    } cases[] = {
        {"/home/me/Photos", R"("/home/me/Photos")"},
        {R"(C:\Photos)", R"("C:\\Photos")"},
        {R"(say "cheese")", R"("say \"cheese\"")"},
        {"tab\there\nnew", R"("tab\u{9}here\u{a}new")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"bad\xFFname", R"("bad\xffname")"},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted_path(c.path), c.quoted) << c.path;
}

class OutputInsideWatchTest : public test::ScratchDirTest {
protected:
    OutputInsideWatchTest() = default;
};

TEST_F(OutputInsideWatchTest, ComparesResolvedFolders) {
    const fs::path watched = dir_ / "watched";
    fs::create_directories(watched / "sub");
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directory_symlink(watched, dir_ / "link");
    const struct {
        fs::path output;
        bool recursive;
        bool inside;
    } cases[] = {
        {watched, false, true},
        {watched / "", false, true},                 // trailing separator
        {dir_ / "link", false, true},                // through a link
        {watched / "sub" / "..", false, true},       // through ".."
        {watched / "sub", false, false},             // a sub-folder is not watched
        {watched / "sub", true, true},
        {watched / "new" / "deeper", true, true},    // not made yet
        {dir_ / "link" / "sub", true, true},
        {dir_ / "elsewhere", true, false},
        {dir_ / "watched-2", true, false},           // a common prefix is no parent
        {dir_, true, false},                         // outputs go above the tree
    };
    for (const auto& c : cases)
        EXPECT_EQ(output_inside_watch(watched, c.output, c.recursive), c.inside)
            << c.output << (c.recursive ? " recursive" : "");
}

// Paths as the watcher reports them; those that could lead out of the output
// folder are refused (the worker tests cover links and the watched tree).
TEST_F(OutputInsideWatchTest, MirroredOutputKeepsTheSubFolderAndStaysInsideTheOutputFolder) {
    const fs::path watched = dir_ / "w";
    const fs::path out = dir_ / "out";
    const std::string refused = "Path does not lie inside the watched folder, refusing to convert it: ";
    const struct {
        fs::path watched;
        fs::path input;
        std::string expected;  // the output path, or the error
    } cases[] = {
        {watched, watched / "storm.jpg", (out / "storm.webp").string()},
        {watched, watched / "sub" / "storm.jpg", (out / "sub" / "storm.webp").string()},
        {watched, watched / "a" / "b" / "storm.final.JPG", (out / "a" / "b" / "storm.final.webp").string()},
        {watched / "", watched / "sub" / "storm.jpg", (out / "sub" / "storm.webp").string()},
        {watched, watched / "sub" / "\xff.jpg", (out / "sub" / "output.webp").string()},  // no usable stem
        {watched, watched / ".." / "storm.jpg", refused + (watched / ".." / "storm.jpg").string()},
        {watched, watched / "a" / ".." / ".." / "x.jpg", refused + (watched / "a" / ".." / ".." / "x.jpg").string()},
        {watched, watched / "." / "storm.jpg", refused + (watched / "." / "storm.jpg").string()},
        {watched, dir_ / "w-2" / "storm.jpg", refused + (dir_ / "w-2" / "storm.jpg").string()},
        {watched, dir_ / "storm.jpg", refused + (dir_ / "storm.jpg").string()},
        {watched, watched, refused + watched.string()},
    };
    for (const auto& c : cases) {
        const auto output = mirrored_output_path({c.watched, out, true}, c.input, records::OutputFormat::Webp);
        EXPECT_EQ(output ? output->path.string() : output.error().outermost(), c.expected) << c.input;
    }
}

TEST(Channel, ClosesWhenTheLastSenderGoesAfterDeliveringWhatWasSent) {
    auto [tx, rx] = make_channel<int>();
    Sender<int> copy = tx;
    EXPECT_TRUE(tx.send(1));
    tx.release();
    EXPECT_EQ(rx.try_receive().value, 1);
    EXPECT_EQ(rx.receive_for(10ms).status, ReceiveStatus::TimedOut);  // one sender left
    copy.release();
    EXPECT_EQ(rx.receive_for(10s).status, ReceiveStatus::Closed);
    EXPECT_EQ(rx.try_receive().status, ReceiveStatus::Closed);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
    auto [tx, rx] = make_channel<int>();
    { auto gone = std::move(rx); }
    EXPECT_FALSE(tx.send(1));
}

}  // namespace
}  // namespace quorvex::watch
