/*
 * Tests install_logging, which sends log records to quorvex.log in a given folder and creates the
 * folder when it is missing. Each test installs logging with standard output turned off, writes
 * through the log functions and reads the file back. A record is a UTC date and time in brackets,
 * then the target and level in brackets, then the formatted message; debug records are dropped.
 * The fixture resets the sink on tear-down, so no test's logging outlives its scratch folder.
 */
#include "app/desktop/log_setup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/log.hpp"
#include "support/scratch_dir.hpp"
#include "support/special_files.hpp"

namespace quorvex::desktop {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// getline drops each newline, so a file ending in "\n" gives no empty last element.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Empty input counts as not digits, so a substring cut short by a short line cannot pass.
bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "[YYYY-MM-DD][HH:MM:SS]" followed by `rest`.
void expect_line(const std::string& line, const std::string& rest) {
    // 22 is the length of the two bracketed stamps; whatever follows is compared with rest.
    ASSERT_GE(line.size(), 22u) << line;
    const std::string_view l = line;
    // Checks the fixed positions of the brackets, dashes and colons, and that every field between
    // them is all digits.
    EXPECT_TRUE(l[0] == '[' && digits(l.substr(1, 4)) && l[5] == '-' && digits(l.substr(6, 2)) && l[8] == '-' &&
                digits(l.substr(9, 2)) && l[11] == ']' && l[12] == '[' && digits(l.substr(13, 2)) && l[15] == ':' &&
                digits(l.substr(16, 2)) && l[18] == ':' && digits(l.substr(19, 2)) && l[21] == ']')
        << line;
    EXPECT_EQ(l.substr(22), rest);
}

struct LogFixture : ::testing::Test {
    test::ScratchDir temp;
    fs::path folder = temp.path() / "nested/logs";
    void TearDown() override { log::set_sink({}); }
};

TEST_F(LogFixture, WritesInfoAndAboveInTheLineFormat) {
    // Options not named here, such as the file size limit, keep their defaults.
    ASSERT_TRUE(install_logging({.folder = folder, .to_stdout = false}));
    log::info("quorvex_lib", "Quorvex starting up...");
    // Debug is below the kept level, so three lines are expected, not four.
    log::debug("quorvex_lib::converter::commands", "not kept");
    log::warn("quorvex_lib::converter::metadata", "careful: {}", 42);
    log::error("quorvex_lib::watch", "broken");

    auto written = lines(read(folder / "quorvex.log"));
    ASSERT_EQ(written.size(), 3u);
    expect_line(written[0], "[quorvex_lib][INFO] Quorvex starting up...");
    expect_line(written[1], "[quorvex_lib::converter::metadata][WARN] careful: 42");
    expect_line(written[2], "[quorvex_lib::watch][ERROR] broken");
}

TEST_F(LogFixture, TimeIsUtc) {
    setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14: a local clock would show another date or hour
    tzset();
    ASSERT_TRUE(install_logging({.folder = folder, .to_stdout = false}));
    // The record's second falls between before and after; matching the UTC stamp of either one
    // allows for a second boundary passing during the call.
    const std::time_t before = std::time(nullptr);
    log::info("quorvex_lib", "now");
    const std::time_t after = std::time(nullptr);
    // The zone is restored before any check, so the rest of the process runs in the default zone.
    unsetenv("TZ");
    tzset();

    auto line = lines(read(folder / "quorvex.log")).at(0);
    auto stamp = [](std::time_t t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "[%Y-%m-%d][%H:%M:%S]", &tm);
        return std::string(buf);
    };
    EXPECT_TRUE(line.starts_with(stamp(before)) || line.starts_with(stamp(after))) << line;
}

TEST_F(LogFixture, FileIsReplacedPastItsLimitWithNoBackup) {
    ASSERT_TRUE(install_logging({.folder = folder, .max_file_bytes = 40000, .to_stdout = false}));
    const std::string message(100, 'm');
    for (int i = 0; i < 1000; ++i) log::info("quorvex_lib", "{} {}", i, message);  // ~140 kB in all

    const auto file = folder / "quorvex.log";
    // The limit applies to the single file: once it is passed, the file is started over instead of
    // being rotated to a backup.
    EXPECT_LE(fs::file_size(file), 40000u);
    int files = 0;
    // Counts everything in the log folder; a backup file would make this more than 1.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1);
    auto written = lines(read(file));
    ASSERT_FALSE(written.empty());
    // The newest record survives the replacement.
    expect_line(written.back(), "[quorvex_lib][INFO] 999 " + message);
    // The file started anew: its first record is not the first ever written.
    EXPECT_EQ(written.front().find("[INFO] 0 "), std::string::npos);
}

TEST_F(LogFixture, AppendsToAnExistingFile) {
    fs::create_directories(folder);
    // The earlier line must survive installation, so opening the file appends and does not
    // truncate it.
    std::ofstream(folder / "quorvex.log") << "earlier line\n";
    ASSERT_TRUE(install_logging({.folder = folder, .to_stdout = false}));
    log::info("quorvex_lib", "later");
    auto written = lines(read(folder / "quorvex.log"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "earlier line");
}

// A pipe or a device as the log file is left alone: start-up goes on with the
// standard output alone instead of hanging or writing into the device.
TEST_F(LogFixture, SpecialLogFileIsRefusedAndStartUpGoesOn) {
    // Each kind of special file is tried in turn; installation still succeeds and logging still
    // works without the special file being replaced by a regular one.
    for (const auto& special : test::special_files()) {
        fs::create_directories(folder);
        special.make(folder / "quorvex.log");
        ASSERT_TRUE(install_logging({.folder = folder, .to_stdout = false})) << special.label;
        log::info("quorvex_lib", "Quorvex starting up...");
        EXPECT_FALSE(fs::is_regular_file(folder / "quorvex.log")) << special.label;
        // Removed so the next kind can be created at the same path.
        fs::remove(folder / "quorvex.log");
    }
}

TEST_F(LogFixture, UncreatableFolderFails) {
    // A regular file at blocker makes creating blocker/logs fail.
    temp.write("blocker", "a file where the folder should be");
    auto status = install_logging({.folder = temp.path() / "blocker/logs", .to_stdout = false});
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().outermost().find("Failed to create log folder"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::desktop
