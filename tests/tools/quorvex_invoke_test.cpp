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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/input_kinds.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

extern char** environ;

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// quorvex_invoke (or a copy of it at `program`) as a child process with its
// standard input and output piped.
class InvokeProcess {
public:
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
        posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
        posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
        std::vector<char*> argv{program.data()};
        for (auto& option : options) argv.push_back(option.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        input_ = ::fdopen(in_pipe[1], "w");
        reader_ = std::thread([this, fd = out_pipe[0]] { read_lines(fd); });
    }
    ~InvokeProcess() {
        close_input();
        wait_exit();
    }

    void send(const json& call) {
        const std::string line = call.dump() + "\n";
        std::fwrite(line.data(), 1, line.size(), input_);
        std::fflush(input_);
    }
    void close_input() {
        if (input_ != nullptr) std::fclose(std::exchange(input_, nullptr));
    }
    int wait_exit() {
        if (reader_.joinable()) reader_.join();
        if (pid_ > 0) {
            ::waitpid(std::exchange(pid_, 0), &status_, 0);
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // The answer line of call `id`, waiting for it.
    json answer(int id) {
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
    std::vector<json> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void read_lines(int fd) {
        FILE* out = ::fdopen(fd, "r");
        char* buffer = nullptr;
        std::size_t capacity = 0;
        while (::getline(&buffer, &capacity, out) > 0) {
            json line = json::parse(buffer, nullptr, false);
            EXPECT_FALSE(line.is_discarded()) << buffer;
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
            changed_.notify_all();
        }
        std::free(buffer);
        std::fclose(out);
    }

    pid_t pid_ = 0;
    int status_ = 0;
    FILE* input_ = nullptr;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<json> lines_;
};

std::string write_png(const test::ScratchDir& dir, const std::string& name, std::uint32_t size, std::uint32_t seed) {
    test::PngSpec spec;
    spec.width = size;
    spec.height = size;
    spec.seed = seed;
    test::write_file(dir / name, test::make_png(spec));
    return (dir / name).string();
}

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

TEST(QuorvexInvoke, TwoConversionsAtOnceOneIsRefused) {
    test::ScratchDir dir;
    const std::string input = write_png(dir, "big.png", 800, 7);
    const json options = {{"format", "avif"}, {"speed", 6}};
    InvokeProcess driver;
    driver.send({{"id", 1}, {"cmd", "convert_image"},
                 {"args", {{"inputPath", input}, {"outputPath", (dir / "1.avif").string()}, {"options", options}}}});
    driver.send({{"id", 2}, {"cmd", "convert_image"},
                 {"args", {{"inputPath", input}, {"outputPath", (dir / "2.avif").string()}, {"options", options}}}});
    const json first = driver.answer(1);
    const json second = driver.answer(2);
    ASSERT_NE(first.contains("ok"), second.contains("ok")) << first << second;
    const json& refused = first.contains("ok") ? second : first;
    EXPECT_EQ(refused["err"], "A conversion is already in progress");

    // Once the first has answered, a new call runs; the cached pixels are reused.
    driver.send({{"id", 3}, {"cmd", "convert_image"},
                 {"args", {{"inputPath", input}, {"outputPath", (dir / "3.webp").string()},
                           {"options", {{"format", "webp"}}}}}});
    EXPECT_TRUE(driver.answer(3).contains("ok"));
    driver.send({{"id", 4}, {"cmd", "get_session_stats"}});
    EXPECT_EQ(driver.answer(4)["ok"][1], 2);
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
}

TEST(QuorvexInvoke, BatchPrintsItsEventsBeforeItsAnswer) {
    test::ScratchDir dir;
    const std::vector<std::string> inputs = {write_png(dir, "a.png", 40, 1), (dir / "broken.png").string(),
                                             write_png(dir, "c.png", 30, 2)};
    test::write_text(inputs[1], "broken");
    InvokeProcess driver;
    driver.send({{"id", "batch"}, {"cmd", "convert_batch"},
                 {"args", {{"request", {{"inputPaths", inputs}, {"outputDir", (dir / "out").string()},
                                        {"options", {{"format", "png"}}}}}}}});
    driver.close_input();
    EXPECT_EQ(driver.wait_exit(), 0);
    const auto lines = driver.lines();
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i]["event"], "conversion-progress");
    EXPECT_EQ(lines[3]["event"], "conversion-complete");
    EXPECT_EQ(lines[4]["id"], "batch");
    EXPECT_EQ(lines[3]["payload"], (json{{"Ok", lines[4]["ok"]}}));
    EXPECT_EQ(lines[4]["ok"]["failed"][0]["error"], "Failed to decode image");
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
    EXPECT_EQ(lines[0], (json{{"opened", dir.path().string()}}));
    EXPECT_EQ(lines[1], (json{{"id", 1}, {"ok", nullptr}}));
}

}

}  // namespace
}  // namespace quorvex
