/*
 * Drives the settings file through the public commands. It covers where the file lives, what
 * happens with a missing, malformed, oversized or special file, the exact bytes written, the lock
 * file shared between processes, and writes that go through a temporary file and a rename. Each
 * test runs under SettingsTestEnv, so XDG_CONFIG_HOME points at a scratch folder. loading_commands
 * turns every command that reads the file into a closure returning Status, so one loop can assert
 * the same failure across all of them. Some tests fork a child or hold the lock through
 * test::LockHolder to cause failures that one thread alone cannot.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "common/atomic_write.hpp"
#include "converter/commands/run_macro.hpp"
#include "records/json.hpp"
#include "storage/settings/settings_commands.hpp"
#include "storage/settings/settings_file.hpp"
#include "storage/settings/settings_file_guard.hpp"
#include "storage/settings/settings_test_env.hpp"
#include "storage/settings/settings_update.hpp"
#include "support/lock_holder.hpp"
#include "support/result_matchers.hpp"
#include "support/special_files.hpp"

namespace quorvex::settings {
namespace {

namespace fs = std::filesystem;
using test::SettingsTestEnv;

// The exact bytes save_settings writes for a default AppSettings: two-space indent, keys in a
// fixed order, and no newline after the closing brace.
const std::string DEFAULT_SETTINGS_FILE = R"({
  "defaultOutputDir": null,
  "defaultOptions": {
    "format": "avif",
    "quality": 80,
    "speed": 4,
    "lossless": false,
    "chromaSubsampling": "Yuv420",
    "stripMetadata": false,
    "resize": {
      "type": "none"
    },
    "resizeAlgorithm": "lanczos",
    "lockAspectRatio": true,
    "preventUpscale": true
  },
  "customPresets": [],
  "customMacros": [],
  "theme": "system",
  "rememberWindowPosition": true,
  "windowPosition": null,
  "windowSize": null,
  "showNotifications": true,
  "playSoundOnComplete": false,
  "openFolderAfterConversion": false,
  "checkForUpdates": true,
  "recentDirectories": []
})";

// Only defaultOptions and customPresets are required; every other key takes its default. The
// NoCustomPresets and NoDefaultOptions broken-file cases show that dropping either one makes the
// file fail to parse.
const std::string MINIMAL_SETTINGS_FILE = R"({"defaultOptions":{},"customPresets":[]})";

records::ConversionPreset preset_named(std::string name) {
    records::ConversionPreset preset;
    preset.name = std::move(name);
    preset.description = "test preset";
    return preset;
}

records::Macro macro_named(std::string name) {
    records::Macro macro;
    macro.name = std::move(name);
    macro.description = "test macro";
    macro.filenameSuffix = "_t";
    return macro;
}

// Every command that reads the settings file, reduced to its error (if any).
std::vector<std::pair<std::string, std::function<Status()>>> loading_commands() {
    // Turns any expected-like result into a Status by dropping the value and keeping only the
    // error. This lets commands with different return types share one list.
    auto status_of = [](auto result) -> Status {
        if (result) return {};
        return std::unexpected(result.error());
    };
    return {
        {"get_settings", [=] { return status_of(get_settings()); }},
        {"get_presets", [=] { return status_of(get_presets()); }},
        {"save_preset", [] { return save_preset(preset_named("P")); }},
        {"delete_preset", [] { return delete_preset("P"); }},
        {"get_macros", [=] { return status_of(get_macros()); }},
        {"save_macro", [] { return save_macro(macro_named("M")); }},
        {"delete_macro", [] { return delete_macro("M"); }},
        {"run_macro", [=] { return status_of(converter::run_macro("Web 1920", "/nowhere/cat.png")); }},
    };
}

using SettingsFileTest = SettingsTestEnv;

// A missing file is not an error. get_settings returns the defaults and creates the config folder,
// but writes no settings file.
TEST_F(SettingsFileTest, AbsentFileGivesDefaultsAndWritesNothing) {
    auto settings = get_settings();
    ASSERT_OK(settings);
    EXPECT_EQ(*settings, records::AppSettings{});
    EXPECT_TRUE(fs::is_directory(config_folder()));
    EXPECT_FALSE(fs::exists(settings_path()));
}

TEST_F(SettingsFileTest, PathFollowsConfigHomeAtEachCall) {
    // settings_file_path reads XDG_CONFIG_HOME on each call, so changing the variable mid-test
    // moves the path to <config home>/Quorvex/settings.json. The fixture's TearDown restores the
    // variable afterwards.
    EXPECT_EQ(settings_file_path().value(), settings_path());
    ::setenv("XDG_CONFIG_HOME", (root() / "elsewhere").c_str(), 1);
    EXPECT_EQ(settings_file_path().value(), root() / "elsewhere" / "Quorvex" / "settings.json");
}

TEST_F(SettingsFileTest, UncreatableConfigFolderFailsEveryCommand) {
    // A regular file named Quorvex sits where the config folder belongs, so creating the folder
    // fails. Every command, save_settings included, must report that before it touches any
    // settings.
    std::ofstream(root() / "config" / "Quorvex") << "a file where the folder should be";
    for (const auto& [command, run] : loading_commands()) {
        auto status = run();
        ASSERT_FALSE(status.has_value()) << command;
        EXPECT_EQ(status.error().outermost(), "Failed to create config directory") << command;
    }
    auto saved = save_settings(records::AppSettings{});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().outermost(), "Failed to create config directory");
}

TEST_F(SettingsFileTest, SavedFileHasThePrettyFormByteForByte) {
    ASSERT_TRUE(save_settings(records::AppSettings{}).has_value());
    // Compared byte for byte with DEFAULT_SETTINGS_FILE, so any change in the writer's key order,
    // indent or final newline fails this test.
    EXPECT_EQ(read_settings_file(), DEFAULT_SETTINGS_FILE);
}

TEST_F(SettingsFileTest, SavedRecordRoundTripsAndMatchesTheWriter) {
    records::AppSettings settings;
    // The embedded quotes test string escaping, and the negative window x tests that signed values
    // are written correctly.
    settings.defaultOutputDir = "/home/u/out \"q\"";
    settings.customPresets.push_back(preset_named("P"));
    settings.customPresets.back().options.resize = records::ResizeMode::fit_within(1080, 720);
    settings.customMacros.push_back(macro_named("M"));
    settings.theme = records::Theme::Dark;
    settings.windowPosition = std::pair<std::int32_t, std::int32_t>{-100, 50};
    settings.windowSize = std::pair<std::uint32_t, std::uint32_t>{1400, 900};
    settings.recentDirectories = {"/a", "/b"};

    ASSERT_TRUE(save_settings(settings).has_value());
    const std::string text = read_settings_file();
    EXPECT_EQ(text, records::serialize_settings_pretty(settings));
    // The windowPosition pair must appear as an array with one element per line at the nested
    // indent. The file must end with the closing brace.
    EXPECT_NE(text.find("\n  \"windowPosition\": [\n    -100,\n    50\n  ],\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(get_settings().value(), settings);
}

TEST_F(SettingsFileTest, MinimalFileLoadsAsDefaults) {
    // Whitespace before and after the object is accepted. A byte order mark, or whitespace alone,
    // is not (see the broken-file cases).
    write_settings_file(" \t\r\n" + MINIMAL_SETTINGS_FILE + "\n\n");
    EXPECT_EQ(get_settings().value(), records::AppSettings{});
}

struct BrokenFile {
    const char* label;
    std::string content;
    const char* message;
};

// Lets gtest print each parameter by its label instead of dumping its bytes.
void PrintTo(const BrokenFile& broken, std::ostream* out) { *out << broken.label; }

class BrokenSettingsFileTest : public SettingsTestEnv, public ::testing::WithParamInterface<BrokenFile> {};

// Every reading command fails with the case's message and leaves the broken bytes unchanged.
// save_settings then succeeds and replaces the file, and the repaired record reads back.
TEST_P(BrokenSettingsFileTest, BlocksEveryCommandUntilSaveSettingsRepairsIt) {
    const BrokenFile& broken = GetParam();
    write_settings_file(broken.content);

    for (const auto& [command, run] : loading_commands()) {
        auto status = run();
        ASSERT_FALSE(status.has_value()) << command;
        EXPECT_EQ(status.error().outermost(), broken.message) << command;
        EXPECT_EQ(read_settings_file(), broken.content) << command << " changed the broken file";
    }

    records::AppSettings repaired;
    repaired.customPresets.push_back(preset_named("kept"));
    ASSERT_TRUE(save_settings(repaired).has_value());
    EXPECT_EQ(get_settings().value(), repaired);
}

// Every case fails to parse except invalid UTF-8, which is rejected while reading and gives
// "Failed to read settings file". Truncated cuts DEFAULT_SETTINGS_FILE mid-object at 200 bytes.
// UnknownTheme shows that theme names are case-sensitive: "Dark" is refused, while "dark" and
// "light" are accepted elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSettingsFileTest,
    ::testing::Values(
        BrokenFile{"Empty", "", "Failed to parse settings file"},
        BrokenFile{"WhiteSpaceOnly", " \n\t ", "Failed to parse settings file"},
        BrokenFile{"ByteOrderMark", "\xEF\xBB\xBF" + MINIMAL_SETTINGS_FILE, "Failed to parse settings file"},
        BrokenFile{"TrailingValue", MINIMAL_SETTINGS_FILE + " {}", "Failed to parse settings file"},
        BrokenFile{"Truncated", DEFAULT_SETTINGS_FILE.substr(0, 200), "Failed to parse settings file"},
        BrokenFile{"NoCustomPresets", R"({"defaultOptions":{}})", "Failed to parse settings file"},
        BrokenFile{"NoDefaultOptions", R"({"customPresets":[]})", "Failed to parse settings file"},
        BrokenFile{"UnknownTheme", R"({"defaultOptions":{},"customPresets":[],"theme":"Dark"})",
                   "Failed to parse settings file"},
        BrokenFile{"NotUtf8", "{\"defaultOptions\":{},\"customPresets\":[],\"recentDirectories\":[\"\xC3\x28\"]}",
                   "Failed to read settings file"}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.label); });

// The error chain has two entries: the fixed outer message, and the parser's own text naming the
// missing field.
TEST_F(SettingsFileTest, ParseErrorKeepsTheReaderMessageInside) {
    write_settings_file(R"({"customPresets":[]})");
    auto settings = get_settings();
    ASSERT_FALSE(settings.has_value());
    ASSERT_EQ(settings.error().chain().size(), 2u);
    EXPECT_TRUE(settings.error().chain()[1].starts_with("missing field `defaultOptions`")) << settings.error().joined();
}

TEST_F(SettingsFileTest, FolderInPlaceOfTheFileFailsReadAndWrite) {
    // A folder at the settings path makes both the read and the write fail, and the folder itself
    // is left in place. Afterwards the config folder holds only that folder and the lock file, so
    // the failed write leaves no temporary behind.
    fs::create_directories(settings_path());
    auto loaded = get_settings();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().outermost(), "Failed to read settings file");

    auto saved = save_settings(records::AppSettings{});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().outermost(), "Failed to write settings file");
    EXPECT_TRUE(fs::is_directory(settings_path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(config_folder()), {}), 2) << "only the folder and the lock file";
}

// A pipe or a device where the settings file is fails every command at once
// with the usual read error; one where the lock file is leaves the settings usable.
TEST_F(SettingsFileTest, SpecialFilesInPlaceOfTheSettingsAnswerAtOnce) {
    for (const auto& special : test::special_files()) {
        fs::create_directories(config_folder());
        // A pipe or device at the settings path makes a plain read, an add, and a partial update
        // all fail with the same read error.
        special.make(settings_path());
        EXPECT_EQ(get_settings().error().outermost(), "Failed to read settings file") << special.label;
        EXPECT_EQ(save_preset(preset_named("p")).error().outermost(), "Failed to read settings file") << special.label;
        EXPECT_EQ(update_settings({nlohmann::json{{"theme", "dark"}}}).error().outermost(),
                  "Failed to read settings file")
            << special.label;
        fs::remove(settings_path());

        // The lock file's name is the settings path with ".lock" appended. With a special file
        // there, save_preset still succeeds and the preset reads back.
        fs::path lock = settings_path();
        lock += ".lock";
        fs::remove(lock);
        special.make(lock);
        EXPECT_TRUE(save_preset(preset_named("p"))) << special.label;
        EXPECT_EQ(get_settings().value().customPresets.size(), 1u) << special.label;
        fs::remove(lock);
        fs::remove(settings_path());
    }
}

// Unknown keys at any level load without error. save_preset then writes from the parsed record, so
// none of them survive.
TEST_F(SettingsFileTest, UnknownKeysLoadAndAreDroppedByTheNextSave) {
    write_settings_file(R"({"futureKey":{"nested":[1,2]},"defaultOptions":{"futureOption":1},"customPresets":[]})");
    ASSERT_TRUE(get_settings().has_value());
    ASSERT_TRUE(save_preset(preset_named("P")).has_value());
    const std::string text = read_settings_file();
    EXPECT_EQ(text.find("future"), std::string::npos) << text;
}

// save_settings writes the given record whole. The macro saved first is gone because the partial
// record's customMacros is empty.
TEST_F(SettingsFileTest, SaveSettingsReplacesTheRecordWhole) {
    ASSERT_TRUE(save_macro(macro_named("M")).has_value());
    auto partial = records::settings_from_json_value(
        nlohmann::json::parse(R"({"defaultOptions":{},"customPresets":[],"theme":"light"})"));
    ASSERT_TRUE(partial.has_value()) << partial.error();
    ASSERT_TRUE(save_settings(*partial).has_value());
    auto loaded = get_settings().value();
    EXPECT_TRUE(loaded.customMacros.empty());
    EXPECT_EQ(loaded.theme, records::Theme::Light);
}

// Settings whose file would pass the size a load accepts would lock the user
// out of them for good: they are refused, and the file stays as it was.
TEST_F(SettingsFileTest, SettingsTooLargeToLoadAreRefusedBeforeTheFileIsTouched) {
    records::AppSettings previous;
    previous.customPresets.push_back(preset_named("precious"));
    ASSERT_TRUE(save_settings(previous).has_value());
    const std::string before = read_settings_file();

    // 17 MiB is more than the 16777216-byte (16 MiB) limit named in the message. Each of the four
    // writing commands must refuse before it writes anything.
    const std::string huge(17 * 1024 * 1024, 'x');
    records::AppSettings oversized = previous;
    oversized.defaultOutputDir = huge;
    for (const auto& [command, run] : std::vector<std::pair<const char*, std::function<Status()>>>{
             {"save_settings", [&] { return save_settings(oversized); }},
             {"update_settings", [&] { return update_settings({nlohmann::json{{"defaultOutputDir", huge}}}); }},
             {"save_preset", [&] { return save_preset(preset_named(huge)); }},
             {"save_macro", [&] { return save_macro(macro_named(huge)); }}}) {
        const Status status = run();
        ASSERT_FALSE(status.has_value()) << command;
        EXPECT_THAT(status.error().outermost(),
                    ::testing::MatchesRegex("Settings are too large to save: [0-9]+ bytes, more than the 16777216 a "
                                            "settings file may hold"))
            << command;
        EXPECT_EQ(read_settings_file(), before) << command;
    }
    EXPECT_EQ(get_settings().value(), previous);
    // Two entries are the settings file and its lock; a temporary left behind would make a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(config_folder()), {}), 2) << "no temporary left beside the file";
}

// Another process that keeps the lock file locked (as a copy of the program
// stuck in the middle of a write would) costs every command a bounded wait
// and a clear message, never an answer that does not come.
TEST_F(SettingsFileTest, LockHeldByAnotherProcessAnswersEveryCommandAfterABoundedWait) {
    ASSERT_TRUE(save_preset(preset_named("kept")).has_value());
    const std::string before = read_settings_file();
    fs::path lock = settings_path();
    lock += ".lock";

    auto commands = loading_commands();
    commands.emplace_back("save_settings", [] { return save_settings(records::AppSettings{}); });
    commands.emplace_back("update_settings", [] { return update_settings({nlohmann::json{{"theme", "dark"}}}); });
    {
        test::LockHolder holder(lock);
        ASSERT_TRUE(holder.held());
        for (const auto& [command, run] : commands) {
            // Each command runs on its own thread, so a command that never returned would block
            // only its future. After 60 seconds the test stops waiting and fails.
            auto answer = std::async(std::launch::async, run);
            const bool answered = answer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
            if (!answered) holder.release();  // so that the call can end and the test report it
            ASSERT_TRUE(answered) << command;
            const Status status = answer.get();
            ASSERT_FALSE(status.has_value()) << command;
            // The same fixed message is expected from every command while another holder keeps the
            // lock.
            EXPECT_EQ(status.error().outermost(), kSettingsLockedByProcess) << command;
        }
        EXPECT_EQ(read_settings_file(), before);
    }
    // Once the other process lets go, the next command has the settings at once.
    ASSERT_TRUE(save_preset(preset_named("after")).has_value());
    // save_preset appends, so the newest preset comes last in the list.
    EXPECT_EQ(get_presets().value().back().name, "after");
}

// A lock file that is a link is never followed: a link to a missing path
// would make the lock create a file wherever it points. The settings stay
// usable, only without the lock between processes.
TEST_F(SettingsFileTest, LockFileThatIsALinkIsNotFollowed) {
    fs::create_directories(config_folder());
    fs::path lock = settings_path();
    lock += ".lock";
    const fs::path target = root() / "elsewhere.lock";
    // The link's target does not exist, so following the link while locking would create a file
    // there.
    fs::create_symlink(target, lock);

    ASSERT_TRUE(save_preset(preset_named("P")).has_value());
    EXPECT_EQ(get_settings().value().customPresets.size(), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link's target was created";
    EXPECT_TRUE(fs::is_symlink(lock));
}

// The whole-file write goes through a temporary file and a rename, so a write
// that fails leaves the previous file complete.
class CrashSafeWriteTest : public SettingsTestEnv {
protected:
    // The path the atomic writer uses for its temporary file. Making a folder there forces
    // creating the temporary to fail.
    fs::path temp_path() const { return temporary_path_for(settings_path(), "settings"); }

    records::AppSettings previous_settings() const {
        records::AppSettings settings;
        settings.customPresets.push_back(preset_named("precious"));
        return settings;
    }

    records::AppSettings larger_settings() const {
        records::AppSettings settings = previous_settings();
        // Twenty macros push the serialized file past 4000 bytes, well over the 2048-byte
        // file-size limit the fork test sets.
        for (int i = 0; i < 20; ++i) settings.customMacros.push_back(macro_named("macro " + std::to_string(i)));
        return settings;
    }
};

TEST_F(CrashSafeWriteTest, FailedTemporaryFileLeavesThePreviousFile) {
    ASSERT_TRUE(save_settings(previous_settings()).has_value());
    const std::string before = read_settings_file();
    fs::create_directories(temp_path());

    // delete_macro of a name that is not stored still fails with the write error, so it too goes
    // through the whole-file write.
    for (const auto& [command, run] : std::vector<std::pair<const char*, std::function<Status()>>>{
             {"save_settings", [this] { return save_settings(larger_settings()); }},
             {"save_preset", [] { return save_preset(preset_named("new")); }},
             {"delete_macro", [] { return delete_macro("any"); }}}) {
        auto status = run();
        ASSERT_FALSE(status.has_value()) << command;
        EXPECT_EQ(status.error().outermost(), "Failed to write settings file") << command;
        EXPECT_EQ(read_settings_file(), before) << command;
    }
    EXPECT_EQ(get_settings().value(), previous_settings());
}

TEST_F(CrashSafeWriteTest, WriteThatFailsPartWayLeavesThePreviousFile) {
    ASSERT_TRUE(save_settings(previous_settings()).has_value());
    const std::string before = read_settings_file();
    // The previous file must fit under the 2048-byte limit and the new one must not, so only the
    // new write is cut short.
    ASSERT_LT(before.size(), 2000u);
    ASSERT_GT(records::serialize_settings_pretty(larger_settings()).size(), 4000u);

    // A file-size limit makes the write stop after a few kilobytes, as a full disk would.
    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing
        // the process, so save_settings can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child reports only through its exit code. _exit ends the forked copy without running
        // gtest's or static objects' teardown.
        auto status = save_settings(larger_settings());
        ::_exit(!status && status.error().outermost() == "Failed to write settings file" ? 0 : 1);
    }
    int wait_status = 0;
    ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 0) << "the limited write did not fail as expected";

    EXPECT_EQ(read_settings_file(), before);
    // After the cut-short write, any entry other than the settings file must end in ".lock". A
    // leftover temporary under another name fails this loop.
    for (const auto& entry : fs::directory_iterator(config_folder())) {
        EXPECT_EQ(entry.path().extension(), entry.path() == settings_path() ? ".json" : ".lock")
            << "left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace quorvex::settings
