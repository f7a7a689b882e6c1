// The test driver end to end: calls in on standard input, answers and events out.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_release.hpp"
#include "support/input_kinds.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

// Passed to posix_spawn so each driver inherits this process's environment, including the XDG
// folders the tests set just before starting one.
extern char** environ;

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// quorvex_invoke (or a copy of it at `program`) as a child process with its
// standard input and output piped.
class InvokeProcess {
public:
    // Spawns the program with the given options as arguments; the child reads calls from in_pipe
    // and writes lines into out_pipe, while a reader thread collects those lines until the child
    // closes its output.
    explicit InvokeProcess(std::vector<std::string> options = {},
                           std::string program = std::string(QUORVEX_BINARY_DIR) + "/quorvex_invoke") {
        int in_pipe[2];
        int out_pipe[2];
        EXPECT_EQ(::pipe(in_pipe), 0);
        EXPECT_EQ(::pipe(out_pipe), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
        // The child closes the parent's pipe ends, so its standard input reaches end of file once
        // input_ is closed, and the reader sees end of file once the child exits.
        posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
        posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
        std::vector<char*> argv{program.data()};
        for (auto& option : options) argv.push_back(option.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        // By now the child's pipe ends are closed in this process too; otherwise neither side
        // would ever see end of file.
        input_ = ::fdopen(in_pipe[1], "w");
        reader_ = std::thread([this, fd = out_pipe[0]] { read_lines(fd); });
    }
    // Closing input first lets the driver answer its outstanding calls and exit; joining the
    // reader before that would block forever.
    ~InvokeProcess() {
        close_input();
        wait_exit();
    }

    void send(const json& call) { send_line(call.dump()); }
    // Flushes at once because the driver dispatches each line as it arrives and a test usually
    // waits for that call's answer next.
    void send_line(const std::string& text) {
        const std::string line = text + "\n";
        std::fwrite(line.data(), 1, line.size(), input_);
        std::fflush(input_);
    }
    void close_input() {
        // std::exchange sets input_ to null, so the destructor's second call does nothing.
        if (input_ != nullptr) std::fclose(std::exchange(input_, nullptr));
    }
    // Joins the reader first, which ends only when the child closes its output, then reaps the
    // child; pid_ drops to 0 so later calls return the stored status without waiting again. A
    // child ended by a signal gives -1.
    int wait_exit() {
        if (reader_.joinable()) reader_.join();
        if (pid_ > 0) {
            ::waitpid(std::exchange(pid_, 0), &status_, 0);
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // The answer line of call `id` (null: of a line without a readable id), waiting for it.
    json answer(const json& id) {
        // Rescans every collected line on each wakeup and returns the first whose id equals the
        // given one; after 120 s without a match the result stays JSON null, which fails the
        // caller's comparisons. Passing nullptr matches the driver's {"id":null} line for
        // malformed input, while event and opened lines have no id and never match.
        std::unique_lock lock(mutex_);
        json found;
        changed_.wait_for(lock, std::chrono::seconds(120), [&] {
            for (const auto& line : lines_)
                if (line.contains("id") && line["id"] == id) {
                    found = line;
                    return true;
                }
            return false;
        });
        return found;
    }
    // The first event line named `name`, waiting for it.
    json event(const std::string& name) {
        // Same wait as answer, matched on the event name instead of the id.
        std::unique_lock lock(mutex_);
        json found;
        changed_.wait_for(lock, std::chrono::seconds(120), [&] {
            for (const auto& line : lines_)
                if (line.contains("event") && line["event"] == name) {
                    found = line;
                    return true;
                }
            return false;
        });
        return found;
    }
    // Returns a copy taken under the lock, so the caller can inspect it while the reader keeps
    // appending.
    std::vector<json> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    // POSIX getline grows buffer as needed and keeps the trailing newline, which the JSON parser
    // accepts as whitespace. Parsing without exceptions turns a bad line into a discarded value
    // that fails the test yet is still stored, so line counts stay true.
    void read_lines(int fd) {
        FILE* out = ::fdopen(fd, "r");
        char* buffer = nullptr;
        std::size_t capacity = 0;
        while (::getline(&buffer, &capacity, out) > 0) {
            json line = json::parse(buffer, nullptr, false);
            EXPECT_FALSE(line.is_discarded()) << buffer;
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
            // Every appended line wakes all waiters in answer and event, which then rescan from
            // the start.
            changed_.notify_all();
        }
        std::free(buffer);
        std::fclose(out);
    }

    pid_t pid_ = 0;
    int status_ = 0;
    FILE* input_ = nullptr;
    std::thread reader_;
    // Guards lines_; changed_ is signalled each time a line is appended.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<json> lines_;
};

// A square noise PNG of size by size pixels under dir; returns its path as a string.
std::string write_png(const test::ScratchDir& dir, const std::string& name, std::uint32_t size, std::uint32_t seed) {
    test::PngSpec spec;
    spec.width = size;
    spec.height = size;
    spec.seed = seed;
    test::write_file(dir / name, test::make_png(spec));
    return (dir / name).string();
}

// Ids 1 to 3 fail in the table: an unknown command, a missing key, and a raw-bytes payload where
// an object was expected. Id 4 has no args at all and still succeeds, since the driver substitutes
// an empty object. Exactly four lines means no events or other output.
TEST(QuorvexInvoke, AnswersErrorsOfTheTableAndOfTheShell) {
    InvokeProcess driver;
    driver.send({{"id", 1}, {"cmd", "convert_images"}, {"args", json::object()}});
    driver.send({{"id", 2}, {"cmd", "get_image_info"}, {"args", json::object()}});
    driver.send({{"id", 3}, {"cmd", "get_image_info"}, {"bytes", {1, 2}}});
    driver.send({{"id", 4}, {"cmd", "get_session_stats"}});
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
    EXPECT_EQ(driver.answer(1), (json{{"id", 1}, {"err", "Command convert_images not found"}}));
    EXPECT_EQ(driver.answer(2)["err"],
              "invalid args `path` for command `get_image_info`: command get_image_info missing required key path");
    EXPECT_EQ(driver.answer(3)["err"],
              "invalid args `path` for command `get_image_info`: command get_image_info expected a value for key "
              "path but the IPC call used a bytes payload");
    EXPECT_EQ(driver.answer(4), (json{{"id", 4}, {"ok", {0, 0}}}));
    EXPECT_EQ(driver.lines().size(), 4u);
}

TEST(QuorvexInvoke, DeeplyNestedArgumentsAreRefusedAndTheDriverCarriesOn) {
    // 300,000 opening and closing brackets, far past the 128-level limit named in the errors.
    const std::string deep = std::string(300'000, '[') + std::string(300'000, ']');
    InvokeProcess driver;
    driver.send_line(R"({"id":1,"cmd":"get_image_info","args":{"path":)" + deep + "}}");
    driver.send_line(R"({"id":2,"cmd":"convert_image","args":{"inputPath":"/a.png","outputPath":"/b.avif","options":{"resize":)" +
                     deep + "}}}");
    driver.send_line(R"({"id":3,"cmd":"get_session_stats","args":{"unused":)" + deep + "}}");
    // Here the deep value sits outside args, so the whole line is rejected as malformed and
    // answered with a null id; that answer is what answer(nullptr) finds below.
    driver.send_line(R"({"id":4,"cmd":"get_session_stats","extra":)" + deep + "}");
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
    EXPECT_EQ(driver.answer(1)["err"],
              "invalid args `path` for command `get_image_info`: nested deeper than 128 levels");
    EXPECT_EQ(driver.answer(2)["err"],
              "invalid args `options` for command `convert_image`: nested deeper than 128 levels");
    EXPECT_EQ(driver.answer(3), (json{{"id", 3}, {"ok", {0, 0}}}));  // keys a command does not read are ignored
    const auto lines = driver.lines();
    // Four lines: one answer per call, none lost after the rejected lines.
    ASSERT_EQ(lines.size(), 4u);
    const json malformed = driver.answer(nullptr);
    EXPECT_TRUE(malformed.value("err", "").starts_with("malformed call line")) << malformed.dump().substr(0, 80);
}

TEST(QuorvexInvoke, TwoConversionsAtOnceOneIsRefused) {
    test::ScratchDir dir;
    // A large 800 by 800 noise image keeps the first AVIF conversion busy while the second call
    // arrives.
    const std::string input = write_png(dir, "big.png", 800, 7);
    const json options = {{"format", "avif"}, {"speed", 6}};
    InvokeProcess driver;
    driver.send({{"id", 1}, {"cmd", "convert_image"},
                 {"args", {{"inputPath", input}, {"outputPath", (dir / "1.avif").string()}, {"options", options}}}});
    driver.send({{"id", 2}, {"cmd", "convert_image"},
                 {"args", {{"inputPath", input}, {"outputPath", (dir / "2.avif").string()}, {"options", options}}}});
    const json first = driver.answer(1);
    const json second = driver.answer(2);
    // Exactly one of the two succeeds; which one depends on dispatch order, so the refused one is
    // picked afterwards.
    ASSERT_NE(first.contains("ok"), second.contains("ok")) << first << second;
    const json& refused = first.contains("ok") ? second : first;
    EXPECT_EQ(refused["err"], "A conversion is already in progress");

    // Once the first has answered, a new call runs; the cached pixels are reused.
    driver.send({{"id", 3}, {"cmd", "convert_image"},
                 {"args", {{"inputPath", input}, {"outputPath", (dir / "3.webp").string()},
                           {"options", {{"format", "webp"}}}}}});
    EXPECT_TRUE(driver.answer(3).contains("ok"));
    // Sent only after id 3 answered, so all conversions have finished when the stats are read.
    driver.send({{"id", 4}, {"cmd", "get_session_stats"}});
    EXPECT_EQ(driver.answer(4)["ok"][1], 2);
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
}

TEST(QuorvexInvoke, BatchPrintsItsEventsBeforeItsAnswer) {
    test::ScratchDir dir;
    const std::vector<std::string> inputs = {write_png(dir, "a.png", 40, 1), (dir / "broken.png").string(),
                                             write_png(dir, "c.png", 30, 2)};
    // Writes text where a PNG is expected, so this input exists but fails to decode.
    test::write_text(inputs[1], "broken");
    InvokeProcess driver;
    driver.send({{"id", "batch"}, {"cmd", "convert_batch"},
                 {"args", {{"request", {{"inputPaths", inputs}, {"outputDir", (dir / "out").string()},
                                        {"options", {{"format", "png"}}}}}}}});
    driver.close_input();
    // wait_exit joins the reader, so every line is collected before lines() is read.
    EXPECT_EQ(driver.wait_exit(), 0);
    const auto lines = driver.lines();
    // One progress event per input, the failed one included, then the completion event, then the
    // answer: five lines in that order.
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i]["event"], "conversion-progress");
    EXPECT_EQ(lines[3]["event"], "conversion-complete");
    EXPECT_EQ(lines[4]["id"], "batch");
    // The completion event carries the same result as the answer, wrapped under "Ok".
    EXPECT_EQ(lines[3]["payload"], (json{{"Ok", lines[4]["ok"]}}));
    EXPECT_EQ(lines[4]["ok"]["failed"][0]["error"], "Failed to decode image");
}

TEST(QuorvexInvoke, WatchConvertsADroppedFileAndReportsIt) {
    test::ScratchDir dir;
    std::filesystem::create_directories(dir / "in");
    const std::string picture = write_png(dir, "pic.png", 20, 3);
    const json config = {{"watchDir", (dir / "in").string()},
                         {"outputDir", (dir / "out").string()},
                         {"options", {{"format", "webp"}}},
                         {"recursive", false}};
    InvokeProcess driver;
    driver.send({{"id", 1}, {"cmd", "get_watch_status"}});
    // No watch is running yet, so the status is null.
    EXPECT_EQ(driver.answer(1)["ok"], nullptr);
    driver.send({{"id", 2}, {"cmd", "start_watch_folder"}, {"args", {{"config", config}}}});
    EXPECT_EQ(driver.answer(2)["ok"], (json{{"watchDir", (dir / "in").string()},
                                            {"outputDir", (dir / "out").string()},
                                            {"recursive", false},
                                            {"processedCount", 0},
                                            {"errorCount", 0}}));

    // Copying the file into the watched folder is what triggers the conversion; event() waits up
    // to 120 s for its report.
    std::filesystem::copy_file(picture, dir / "in" / "pic.png");
    const json event = driver.event("watch-event");
    EXPECT_EQ(event["payload"]["kind"], "success");
    EXPECT_EQ(event["payload"]["inputPath"], (dir / "in" / "pic.png").string());
    EXPECT_EQ(event["payload"]["outputPath"], (dir / "out" / "pic.webp").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "pic.webp"));

    driver.send({{"id", 3}, {"cmd", "get_watch_status"}});
    EXPECT_EQ(driver.answer(3)["ok"]["processedCount"], 1);
    // A second start without config fails in argument checking, and the running watch survives it,
    // as the stop below answers true.
    driver.send({{"id", 4}, {"cmd", "start_watch_folder"}, {"args", json::object()}});
    EXPECT_EQ(driver.answer(4)["err"],
              "invalid args `config` for command `start_watch_folder`: command start_watch_folder missing required "
              "key config");
    driver.send({{"id", 5}, {"cmd", "stop_watch_folder"}});
    EXPECT_EQ(driver.answer(5)["ok"], true);
    // Stopping again when nothing runs answers false instead of an error.
    driver.send({{"id", 6}, {"cmd", "stop_watch_folder"}});
    EXPECT_EQ(driver.answer(6)["ok"], false);
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
}

TEST(QuorvexInvoke, OpenPathIsPrintedNotOpened) {
    test::ScratchDir dir;
    test::write_text(dir / "a.png", "x");
    InvokeProcess driver;
    driver.send({{"id", 1}, {"cmd", "open_path"}, {"args", {{"path", (dir / "a.png").string()}}}});
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
    const auto lines = driver.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The opener receives the folder holding the file, printed before the call's answer.
    EXPECT_EQ(lines[0], (json{{"opened", dir.path().string()}}));
    EXPECT_EQ(lines[1], (json{{"id", 1}, {"ok", nullptr}}));
}

// Every command that reads an input answers each kind of path at once: a
// named pipe or a device never holds a call, nor the conversion guard.
TEST(QuorvexInvoke, EveryCommandAnswersEachKindOfInputAtOnce) {
    test::ScratchDir dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // PngSpec fields in order: a 24 by 12, 8-bit RGBA image for the kinds that hold an image.
    const auto inputs = test::make_input_kinds(dir / "in", test::make_png({24, 12, 8, 6}));
    InvokeProcess driver;
    int id = 0;
    // Sends the next id and waits for its answer, so calls run one after another.
    const auto call = [&](const std::string& cmd, const json& args) {
        driver.send({{"id", ++id}, {"cmd", cmd}, {"args", args}});
        return driver.answer(id);
    };

    // A batch of all of them first: the guard must be free again afterwards.
    std::vector<std::string> paths;
    for (const auto& input : inputs) paths.push_back(input.path.string());
    const json batch = call("convert_batch", {{"request", {{"inputPaths", paths}, {"outputDir", (dir / "batch").string()},
                                                           {"options", {{"format", "png"}}}}}});
    ASSERT_TRUE(batch.contains("ok")) << batch;
    // Two of the input kinds convert; the failures of every other kind are keyed by path below and
    // checked per kind.
    EXPECT_EQ(batch["ok"]["successful"].size(), 2u);
    std::map<std::string, std::string> batch_errors;
    for (const auto& failed : batch["ok"]["failed"]) batch_errors[failed["path"].get<std::string>()] = failed["error"].get<std::string>();

    int n = 0;
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.label);
        const std::string path = input.path.string();
        const std::string output = (dir / ("out-" + std::to_string(++n) + ".webp")).string();
        // The first three answers are conversions and the last two information commands; the index
        // ranges below rely on this order.
        const json answers[] = {
            call("convert_image", {{"inputPath", path}, {"outputPath", output}, {"options", {{"format", "webp"}}}}),
            call("convert_multisize", {{"request", {{"inputPath", path}, {"outputDir", (dir / "sizes").string()},
                                                    {"options", {{"format", "png"}}},
                                                    {"sizes", {{{"name", "s"}, {"width", 8}, {"suffix", "-s"}}}}}}}),
            call("run_macro", {{"name", "Thumbnail 400"}, {"inputPath", path}}),
            call("get_image_info", {{"path", path}}),
            call("estimate_size", {{"path", path}, {"options", json::object()}}),
        };
        // Image kinds must succeed for all five commands and be absent from the batch's failures.
        if (input.is == test::InputKind::Is::Image) {
            for (const auto& answer : answers) EXPECT_TRUE(answer.contains("ok")) << answer;
            EXPECT_FALSE(batch_errors.contains(path)) << batch_errors[path];
            continue;
        }
        // The conversions word it as the engine's input reading; the two
        // information commands first ask whether the path exists at all.
        const bool special = input.is == test::InputKind::Is::Special;
        // Special kinds get the same kind-specific message from every command; other kinds fail
        // the engine's stat in conversions and the existence check in the information commands.
        const std::string read_error = special ? test::not_regular_message(input) : "Failed to stat input file";
        const std::string facts_error = special ? read_error : "File does not exist: " + path;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(answers[i]["err"], read_error) << answers[i];
        for (int i = 3; i < 5; ++i) EXPECT_EQ(answers[i]["err"], facts_error) << answers[i];
        EXPECT_EQ(batch_errors[path], read_error);
    }
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
}

// An output path that is another input of the same run (links followed) is
// refused for that entry, and the input keeps its bytes.
TEST(QuorvexInvoke, BatchNeverWritesOverItsOwnInputs) {
    test::ScratchDir dir;
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "elsewhere");
    // 16 by 16, 8-bit RGB; every input gets these same bytes so a kept file can be compared
    // afterwards.
    const auto png = test::make_png({16, 16, 8, 2});
    for (const char* name : {"src/b.png", "src/b.avif", "src/a.gif", "src/a.png", "src/d.png", "elsewhere/x.png"})
        test::write_file(dir / name, png);
    // The output of d.png to WebP is a link to another input.
    fs::create_symlink(dir / "elsewhere/x.png", dir / "src/d.webp");
    const std::string src = (dir / "src").string();
    const auto at = [&](const std::string& name) { return (dir / name).string(); };

    // Case 1: b.png to AVIF lands on src/b.avif, another input, and b.avif's own output is itself.
    // Case 2: a.gif to PNG lands on src/a.png. Case 3: d.png lands on the link to x.png, while
    // x.png writes src/x.webp, so one entry converts.
    const struct {
        std::vector<std::string> inputs;
        std::string format;
        std::string refused_input;  // whose output is another input
        std::string kept;           // that other input
        std::size_t converted;
    } cases[] = {
        // The second entry's output is itself: refused as well, as a clash or by the engine.
        {{at("src/b.png"), at("src/b.avif")}, "avif", at("src/b.png"), at("src/b.avif"), 0},
        {{at("src/a.gif"), at("src/a.png")}, "png", at("src/a.gif"), at("src/a.png"), 0},
        {{at("src/d.png"), at("elsewhere/x.png")}, "webp", at("src/d.png"), at("elsewhere/x.png"), 1},
    };
    InvokeProcess driver;
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused_input);
        // All outputs go to src, whatever folder the inputs are in.
        driver.send({{"id", ++id}, {"cmd", "convert_batch"},
                     {"args", {{"request", {{"inputPaths", c.inputs}, {"outputDir", src},
                                            {"options", {{"format", c.format}}}}}}}});
        const json answer = driver.answer(id);
        ASSERT_TRUE(answer.contains("ok")) << answer;
        EXPECT_EQ(answer["ok"]["successful"].size(), c.converted);
        std::string refusal;
        for (const auto& failed : answer["ok"]["failed"])
            if (failed["path"] == c.refused_input) refusal = failed["error"].get<std::string>();
        const std::string stem = fs::path(c.refused_input).stem().string();
        // The message names the planned output path in src, not where a link there points.
        EXPECT_EQ(refusal, "Output path is another input of this batch, refusing to overwrite it: " + src + "/" + stem +
                               "." + c.format);
        // Compares the whole file with the bytes written before the run.
        EXPECT_EQ(test::read_file_bytes(c.kept), png) << "the other input was overwritten";
    }
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
}

TEST(QuorvexInvoke, MultisizeNeverWritesOverItsInput) {
    test::ScratchDir dir;
    const auto png = test::make_png({16, 16, 8, 2});
    test::write_file(dir / "a.png", png);
    InvokeProcess driver;
    // Size "same" has no width and an empty suffix, so its output a.png in the same folder is the
    // input itself; "half" writes a-half.png at width 8.
    driver.send({{"id", 1}, {"cmd", "convert_multisize"},
                 {"args", {{"request", {{"inputPath", (dir / "a.png").string()}, {"outputDir", dir.path().string()},
                                        {"options", {{"format", "png"}}},
                                        {"sizes", {{{"name", "same"}, {"suffix", ""}},
                                                   {{"name", "half"}, {"width", 8}, {"suffix", "-half"}}}}}}}}});
    const json answer = driver.answer(1);
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
    ASSERT_TRUE(answer.contains("ok")) << answer;
    ASSERT_EQ(answer["ok"]["failed"].size(), 1u);
    // A failed size is reported by its name, not by a path.
    EXPECT_EQ(answer["ok"]["failed"][0]["path"], "same");
    EXPECT_EQ(answer["ok"]["failed"][0]["error"],
              "Output path is the input file itself, refusing to overwrite it: " + (dir / "a.png").string());
    EXPECT_EQ(answer["ok"]["successful"].size(), 1u);
    EXPECT_EQ(test::read_file_bytes(dir / "a.png"), png);
}

// A build without an update endpoint answers at once, without a request; the
// driver's --update-endpoint still points the check at a test server.
TEST(QuorvexInvoke, WithoutAnEndpointTheUpdateCheckAsksNoOne) {
    // Skipped when the build has an endpoint, since then the check would make a request.
    if (!app::configured_update_endpoint().empty()) GTEST_SKIP() << "this build sets an update endpoint";
    InvokeProcess driver;
    driver.send({{"id", 1}, {"cmd", "check_for_updates_now"}});
    EXPECT_EQ(driver.answer(1), (json{{"id", 1}, {"err", "Updater not available: no update endpoint is configured"}}));
}

// Two windows (two processes) at once: one saves presets while the other's
// settings window changes settings; every preset and every change survives.
TEST(QuorvexInvoke, SettingsChangesNeverLoseConcurrentPresets) {
    test::ScratchDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // Each key is set to a single value in every round, so the final settings do not depend on how
    // the two processes interleave.
    const json changes[] = {{{"playSoundOnComplete", true}}, {{"theme", "dark"}},
                            {{"showNotifications", false}},  {{"defaultOutputDir", "/out"}},
                            {{"checkForUpdates", false}}};
    // 40 rounds apply each of the five changes eight times and save 80 presets in all: 40 named p
    // and 40 named w.
    constexpr int kRounds = 40;
    {
        // The scope ends both drivers, closing their input and waiting for exit, before the
        // variable is unset.
        InvokeProcess presets;
        InvokeProcess window;
        for (int i = 0; i < kRounds; ++i) {
            const json preset = {{"name", "p" + std::to_string(i)}, {"description", ""}, {"options", json::object()}};
            presets.send({{"id", i}, {"cmd", "save_preset"}, {"args", {{"preset", preset}}}});
            window.send({{"id", i}, {"cmd", "update_settings"}, {"args", {{"changes", changes[i % 5]}}}});
            // The same window saves presets too, between its own changes.
            window.send({{"id", 1000 + i}, {"cmd", "save_preset"},
                         {"args", {{"preset", {{"name", "w" + std::to_string(i)}, {"description", ""},
                                                {"options", json::object()}}}}}});
        }
        // Answers are awaited only after all calls are sent, so both processes handle many calls
        // at once.
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(presets.answer(i)["ok"], nullptr) << presets.answer(i);
            EXPECT_EQ(window.answer(i)["ok"], nullptr) << window.answer(i);
            EXPECT_EQ(window.answer(1000 + i)["ok"], nullptr) << window.answer(1000 + i);
        }
        window.send({{"id", 9000}, {"cmd", "get_settings"}});
        const json stored = window.answer(9000)["ok"];
        // Presets from both processes must all be stored: 2 * 40 = 80.
        EXPECT_EQ(stored["customPresets"].size(), 2u * kRounds);
        EXPECT_EQ(stored["playSoundOnComplete"], true);
        EXPECT_EQ(stored["theme"], "dark");
        EXPECT_EQ(stored["showNotifications"], false);
        EXPECT_EQ(stored["defaultOutputDir"], "/out");
        EXPECT_EQ(stored["checkForUpdates"], false);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

// The menu entry names the program that enabled it: after the program moved
// (here into a folder whose name is not valid UTF-8) enabling rewrites it.
TEST(QuorvexInvoke, ShellEntryFollowsTheProgramAndTheUpdateCheckAnswers) {
    test::ScratchDir data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const std::filesystem::path original = std::string(QUORVEX_BINARY_DIR) + "/quorvex_invoke";
    const std::filesystem::path moved_dir =
        std::string(QUORVEX_BINARY_DIR) + "/invoke-moved-" + std::to_string(::getpid()) + "/q\xff";
    std::filesystem::create_directories(moved_dir);
    std::error_code linked;
    // A hard link gives the program a second path without copying; if linking fails the file is
    // copied instead.
    std::filesystem::create_hard_link(original, moved_dir / "quorvex_invoke", linked);
    if (linked) std::filesystem::copy_file(original, moved_dir / "quorvex_invoke");
    // Returns the Exec= line of the desktop entry without its newline; at + 1 skips the newline
    // before Exec=.
    const auto exec_line = [&] {
        const std::string text = test::read_file_text(data / "applications/Quorvex.Convert.desktop");
        const auto at = text.find("\nExec=");
        return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    {
        InvokeProcess driver;
        driver.send({{"id", 1}, {"cmd", "set_shell_extension"}, {"args", {{"enabled", true}}}});
        EXPECT_EQ(driver.answer(1), (json{{"id", 1}, {"ok", nullptr}}));
        driver.send({{"id", 2}, {"cmd", "is_shell_extension_registered"}});
        EXPECT_EQ(driver.answer(2), (json{{"id", 2}, {"ok", true}}));
        EXPECT_EQ(exec_line(), "Exec=\"" + original.string() + "\" %f");
    }
    {
        // Runs the moved copy with an http endpoint, which the check refuses, after filling
        // {{current_version}} with the running version.
        InvokeProcess driver({"--update-endpoint", "http://127.0.0.1:9/{{current_version}}.json"},
                             (moved_dir / "quorvex_invoke").string());
        driver.send({{"id", 1}, {"cmd", "set_shell_extension"}, {"args", {{"enabled", true}}}});
        EXPECT_EQ(driver.answer(1), (json{{"id", 1}, {"ok", nullptr}}));
        // The invalid byte is shown as U+FFFD, whose UTF-8 bytes are EF BF BD.
        const std::string shown = (moved_dir.parent_path() / "q\xEF\xBF\xBD/quorvex_invoke").string();
        EXPECT_EQ(exec_line(), "Exec=\"" + shown + "\" %f");
        driver.send({{"id", 2}, {"cmd", "check_for_updates_now"}});
        EXPECT_EQ(driver.answer(2)["err"],
                  "Update check failed: the update endpoint is not an https address: http://127.0.0.1:9/1.0.2.json");
        // Disabling removes the registration, as the following query answers false.
        driver.send({{"id", 3}, {"cmd", "set_shell_extension"}, {"args", {{"enabled", false}}}});
        EXPECT_EQ(driver.answer(3), (json{{"id", 3}, {"ok", nullptr}}));
        driver.send({{"id", 4}, {"cmd", "is_shell_extension_registered"}});
        EXPECT_EQ(driver.answer(4), (json{{"id", 4}, {"ok", false}}));
    }
    // Removes the per-process folder along with the moved copy.
    std::filesystem::remove_all(moved_dir.parent_path());
    ::unsetenv("XDG_DATA_HOME");
}

// An update replaces the program file while it runs: the entry names the new
// file, never the kernel's "<path> (deleted)"; with no file left, enabling fails.
TEST(QuorvexInvoke, ShellEntryNamesTheFileThatReplacedTheRunningProgram) {
    test::ScratchDir data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const std::filesystem::path original = std::string(QUORVEX_BINARY_DIR) + "/quorvex_invoke";
    const std::filesystem::path program = data / "bin" / "quorvex";
    std::filesystem::create_directories(program.parent_path());
    // A private copy, so it can be deleted and replaced while the driver runs from it.
    std::filesystem::copy_file(original, program);
    const std::string entry = (data / "applications/Quorvex.Convert.desktop").string();
    {
        InvokeProcess driver({}, program.string());
        // Waiting for an answer proves the process has started before its file is replaced.
        driver.send({{"id", 0}, {"cmd", "get_settings"}});  // started and running
        ASSERT_TRUE(driver.answer(0).contains("ok")) << driver.answer(0);
        // Removing and copying puts a new file at the same path while the old one is still
        // running.
        std::filesystem::remove(program);
        std::filesystem::copy_file(original, program);
        driver.send({{"id", 1}, {"cmd", "set_shell_extension"}, {"args", {{"enabled", true}}}});
        EXPECT_EQ(driver.answer(1), (json{{"id", 1}, {"ok", nullptr}}));
        EXPECT_NE(test::read_file_text(entry).find("\nExec=\"" + program.string() + "\" %f\n"), std::string::npos)
            << test::read_file_text(entry);

        // With no file left at that path, enabling fails with an error naming it.
        std::filesystem::remove(program);
        driver.send({{"id", 2}, {"cmd", "set_shell_extension"}, {"args", {{"enabled", true}}}});
        EXPECT_EQ(driver.answer(2),
                  (json{{"id", 2},
                        {"err", "Couldn't resolve current_exe: the program file " + program.string() +
                                    " no longer exists"}}));
    }
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace quorvex
