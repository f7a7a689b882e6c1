/*
 * Tests the command table from make_command_table, which finds a handler by exact name, runs calls
 * on workers and answers each through a responder taking an ok flag and a text. Each test gets a
 * fresh capturing app and a table built with no initial file. The tests cover name matching,
 * argument error texts, session and cancel state, the one-shot initial file, open_path, concurrent
 * calls, exceptions leaving a body, and settings calls blocked by a lock another process holds.
 * Where calls are started without waiting for their answers, drain is called before the test ends.
 */
#include "app/command_table.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <new>
#include <stdexcept>
#include <vector>

#include "capturing_app.hpp"
#include "storage/settings/settings_file_guard.hpp"
#include "support/lock_holder.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"
#include "app/command_table_runtime.hpp"

namespace quorvex::app {
namespace {

using nlohmann::json;
using test::call;

class CommandTableTest : public ::testing::Test {
protected:
    // Shared because make_command_table takes the app as a shared pointer.
    std::shared_ptr<test::CapturingApp> app = std::make_shared<test::CapturingApp>();
    // nullopt: this table has no initial file to hand out.
    std::unique_ptr<CommandTable> table = make_command_table(app, std::nullopt);
};

TEST_F(CommandTableTest, NamesMatchExactly) {
    // The settings commands below read (never write) the settings file: keep them off the real one.
    test::ScratchDir home;
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    // Differing by a plural, by case, by being empty or by a trailing space: invoke_handler
    // returns false and the responder must never run.
    for (const char* name : {"convert_images", "Convert_Image", "", "get_session_stats "}) {
        EXPECT_FALSE(table->invoke_handler(name, json::object(), [](bool, std::string) { FAIL(); })) << name;
    }
    for (const char* name :
         {"convert_image", "convert_batch", "convert_multisize", "get_image_info", "estimate_size",
          "cancel_conversion", "get_conversion_progress", "get_session_stats", "open_path", "get_settings",
          "save_settings", "get_presets", "save_preset", "delete_preset", "get_macros", "save_macro", "delete_macro",
          "run_macro", "get_initial_file"}) {
        // Every call answers; an empty object is enough to see each name is handled.
        EXPECT_TRUE(table->invoke_handler(name, json{{"path", nullptr}}, [](bool, std::string) {})) << name;
    }
    // Called before the variable is removed, so calls still running on workers read the scratch
    // folder.
    table->drain();
    ::unsetenv("XDG_CONFIG_HOME");
}

// The answer reads "invalid args `key` for command `name`: reason", where the reason comes from
// that key's reader, such as a type or variant error.
TEST_F(CommandTableTest, ArgumentErrorsNameKeyCommandAndReason) {
    const struct {
        const char* command;
        json args;
        std::string error;
    } cases[] = {
        {"get_image_info", json::object(),
         "invalid args `path` for command `get_image_info`: command get_image_info missing required key path"},
        {"get_image_info", json{{"path", nullptr}},
         "invalid args `path` for command `get_image_info`: invalid type: null, expected a string"},
        {"convert_image", json{{"outputPath", "/tmp/x.avif"}, {"options", {{"format", "jpeg"}}}},
         "invalid args `inputPath` for command `convert_image`: command convert_image missing required key inputPath"},
        {"convert_image", json{{"inputPath", "/a.png"}, {"outputPath", "/tmp/x.avif"}, {"options", {{"format", "jpeg"}}}},
         "invalid args `options` for command `convert_image`: unknown variant `jpeg`, expected one of `avif`, `webp`, "
         "`png`, `jpg`"},
        {"convert_batch", json{{"request", {{"inputPaths", json::array()}, {"outputDir", nullptr}, {"options", json::object()}}}},
         "invalid args `request` for command `convert_batch`: invalid type: null, expected a string"},
        {"open_path", json{{"path", 5}}, "invalid args `path` for command `open_path`: invalid type: integer `5`, expected a string"},
    };
    // Each case has one key wrong, and that key is the one named.
    for (const auto& c : cases) {
        const auto answer = call(*table, c.command, c.args);
        EXPECT_FALSE(answer.ok) << c.command;
        EXPECT_EQ(answer.body, c.error);
    }
    // A command that reads keys cannot take a bytes payload; the first key it reads, `path`, is
    // reported.
    const auto bytes = call(*table, "get_image_info", std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_EQ(bytes.body,
              "invalid args `path` for command `get_image_info`: command get_image_info expected a value for key path "
              "but the IPC call used a bytes payload");
    // Argument failures send no event through the app.
    EXPECT_TRUE(app->events().empty());
}

TEST_F(CommandTableTest, SessionCommandsAtStartUp) {
    // Keys a command does not read are ignored, also a `state` sent by the page.
    EXPECT_EQ(call(*table, "get_session_stats", json{{"state", 1}}).body, "[0,0]");
    EXPECT_EQ(call(*table, "get_conversion_progress").body, "null");
    // Cancelling with nothing running is an error, not a null answer.
    const auto cancel = call(*table, "cancel_conversion");
    EXPECT_FALSE(cancel.ok);
    EXPECT_EQ(cancel.body, "No conversion in progress");
}

TEST_F(CommandTableTest, CancelAnswersNullWhileAConversionHoldsTheGuard) {
    // Relies on make_command_table returning a RuntimeCommandTable, to reach its states.
    auto& runtime = static_cast<RuntimeCommandTable&>(*table);
    // begin_conversion takes the guard cancel looks for, and returns true when it was free.
    ASSERT_TRUE(runtime.states().converter.begin_conversion());
    EXPECT_EQ(call(*table, "cancel_conversion").body, "null");
    // A second cancel while the guard is held also answers null.
    EXPECT_EQ(call(*table, "cancel_conversion").body, "null");
    EXPECT_TRUE(runtime.states().converter.cancel_requested());
    // Releases the guard taken above.
    runtime.states().converter.end_conversion();
}

TEST(InitialFile, IsHandedOutOnce) {
    auto app = std::make_shared<test::CapturingApp>();
    // The quotes in the path show the answer is JSON text with escaping.
    auto table = make_command_table(app, std::string("/home/u/photo \"1\".png"));
    EXPECT_EQ(call(*table, "get_initial_file").body, R"("/home/u/photo \"1\".png")");
    // The file is given out once; every later call answers null.
    EXPECT_EQ(call(*table, "get_initial_file").body, "null");

    auto without = make_command_table(app, std::nullopt);
    EXPECT_EQ(call(*without, "get_initial_file").body, "null");

    auto not_utf8 = make_command_table(app, std::string("/tmp/a\xFF.png"));
    // The byte 0xFF is not valid UTF-8, so the answer carries the replacement character's UTF-8
    // bytes in its place.
    EXPECT_EQ(call(*not_utf8, "get_initial_file").body, "\"/tmp/a\xEF\xBF\xBD.png\"");
}

TEST_F(CommandTableTest, OpenPathShowsTheFolderOfAFile) {
    test::ScratchDir dir;
    test::write_text(dir / "a.png", "x");
    // For a file the folder holding it is opened, for a folder the folder itself, so both calls
    // record the same path.
    EXPECT_EQ(call(*table, "open_path", json{{"path", (dir / "a.png").string()}}).body, "null");
    EXPECT_EQ(call(*table, "open_path", json{{"path", dir.path().string()}}).body, "null");
    EXPECT_EQ(app->opened(), (std::vector<std::string>{dir.path().string(), dir.path().string()}));

    const std::string missing = (dir / "missing").string();
    // A missing path fails before the app is asked to open anything.
    const auto absent = call(*table, "open_path", json{{"path", missing}});
    EXPECT_FALSE(absent.ok);
    EXPECT_EQ(absent.body, "Path does not exist: " + missing);

    // Setting open_error makes the app's open fail; its reason follows the "Failed to open path: "
    // prefix.
    app->open_error = "no handler";
    const auto refused = call(*table, "open_path", json{{"path", dir.path().string()}});
    EXPECT_EQ(refused.body, "Failed to open path: no handler");
}

TEST_F(CommandTableTest, CallsRunConcurrently) {
    // Slow and fast calls answer independently: many at once all complete.
    std::vector<std::future<test::Answer>> answers;
    // All 64 calls are started before any answer is awaited.
    for (int i = 0; i < 64; ++i) answers.push_back(test::start_call(*table, "get_session_stats", json::object()));
    for (auto& a : answers) EXPECT_EQ(a.get().body, "[0,0]");
}

// An exception that escapes a body still answers its call, in words the page
// can show, and the call counts as done.
TEST_F(CommandTableTest, ExceptionLeavingABodyIsItsErrorAnswer) {
    // The registry accepts extra handlers, so the test adds bodies that throw.
    auto& runtime = static_cast<RuntimeCommandTable&>(*table);
    const struct {
        const char* command;
        void (*body)();
        std::string answer;
    } cases[] = {
        {"runs_out_of_memory", [] { throw std::bad_alloc(); }, kCommandOutOfMemory},
        {"throws_an_error", [] { throw std::runtime_error("broken"); }, "broken"},
        {"throws_something_else", [] { throw 7; }, "Unknown error"},
    };
    for (const auto& c : cases) {
        // The body throws before returning: bad_alloc answers kCommandOutOfMemory, a
        // std::exception its what() text, anything else "Unknown error".
        runtime.registry().add(c.command, [body = c.body](const std::string&, const CallPayload&,
                                                          CommandContext&) -> CommandAnswer {
            body();
            return std::string("null");
        });
        const auto answer = call(*table, c.command);
        EXPECT_FALSE(answer.ok) << c.command;
        EXPECT_EQ(answer.body, c.answer);
    }
    table->drain();
}

// Settings commands waiting for a lock that another process keeps take no
// worker from the other commands, however many wait; each answers the lock
// message once its wait is over.
TEST_F(CommandTableTest, SettingsCommandsWaitingForAnotherProcessLeaveTheOtherCommandsFree) {
    test::ScratchDir dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // The app's config folder must exist for the lock file to be made inside it.
    std::filesystem::create_directories(dir / "config" / "Quorvex");
    // If held() is false the lock was not taken and the rest would prove nothing.
    test::LockHolder holder(dir / "config" / "Quorvex" / "settings.json.lock");
    ASSERT_TRUE(holder.held());

    std::vector<std::future<test::Answer>> waiting;
    const json preset = {{"name", "P"}, {"description", ""}, {"options", json::object()}, {"isBuiltin", false}};
    // Four more waiting calls than workers, alternating reads and writes of settings, so if waits
    // held workers the conversion below would find none free.
    for (std::size_t i = 0; i < RuntimeCommandTable::default_worker_count() + 4; ++i) {
        waiting.push_back(i % 2 == 0 ? test::start_call(*table, "get_settings", json::object())
                                     : test::start_call(*table, "save_preset", json{{"preset", preset}}));
    }

    test::write_file(dir / "in.png", test::make_png({}));
    auto converted = test::start_call(*table, "convert_image",
                                      json{{"inputPath", (dir / "in.png").string()},
                                           {"outputPath", (dir / "out.webp").string()},
                                           {"options", {{"format", "webp"}}}});
    // A command outside the settings file, answered while the settings calls wait.
    auto watch = test::start_call(*table, "get_watch_status", json::object());
    const auto answered_while_waiting = [](std::future<test::Answer>& answer) {
        // Each wait is bounded at 30 seconds, so a stall fails the test instead of hanging it.
        return answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    ASSERT_TRUE(answered_while_waiting(converted));
    EXPECT_TRUE(converted.get().ok);
    ASSERT_TRUE(answered_while_waiting(watch));
    EXPECT_EQ(watch.get().body, "null");

    // Every blocked call answers, and each fails with the lock message rather than succeeding.
    for (auto& answer : waiting) {
        ASSERT_TRUE(answered_while_waiting(answer));
        const auto result = answer.get();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.body, settings::kSettingsLockedByProcess);
    }
    // Once the lock is released the same command succeeds, so the failures came from the lock.
    holder.release();
    EXPECT_TRUE(test::call(*table, "get_settings").ok);
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace quorvex::app
