// The file manager's "Convert with Quorvex" entry: written, rewritten,
// queried and removed through the real commands, in a private data folder.

#include "integration/commands/shell_extension.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "app/capturing_app.hpp"
#include "app/command_table.hpp"
#include "platform/desktop_entry/desktop_entry.hpp"
#include "support/command_output.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"
#include "support/special_files.hpp"

namespace quorvex::integration {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quorvex::test::call;

// Points XDG_DATA_HOME at the scratch folder's "data", so the real commands write the entry under
// dir_/data/applications; the previous value is restored after each test.
class ShellExtensionTest : public test::ScratchDirTest {
protected:
    ShellExtensionTest() = default;

    void SetUp() override {
        ScratchDirTest::SetUp();
        // An unset variable stays nullopt, so TearDown unsets it rather than setting it to an
        // empty string.
        if (const char* old = ::getenv("XDG_DATA_HOME")) old_data_home_ = old;
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        if (old_data_home_) ::setenv("XDG_DATA_HOME", old_data_home_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        // The base TearDown runs only after the environment has been restored.
        ScratchDirTest::TearDown();
    }

    fs::path applications() const { return dir_ / "data" / "applications"; }
    fs::path entry() const { return applications() / "Quorvex.Convert.desktop"; }
    std::string entry_text() const { return test::read_file_text(entry()); }
    // "<absent>" makes a missing key fail comparisons with a readable value.
    std::string field(const std::string& key) const {
        return platform::desktop_entry_value(entry_text(), key).value_or("<absent>");
    }
    // Every name in the applications folder but the MIME cache that
    // update-desktop-database may leave there.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(applications()))
            if (e.path().filename() != "mimeinfo.cache") names.push_back(e.path().filename().string());
        return names;
    }
    // Both helpers return the command's answer body as JSON text, for example "true" or "null".
    test::Answer set(bool enabled) { return call(*table_, "set_shell_extension", json{{"enabled", enabled}}); }
    std::string registered() { return call(*table_, "is_shell_extension_registered").body; }

    std::shared_ptr<test::CapturingApp> app_ = std::make_shared<test::CapturingApp>();
    // Members are initialised in declaration order, so app_ exists before make_command_table
    // receives it.
    std::unique_ptr<app::CommandTable> table_ = app::make_command_table(app_, std::nullopt);

private:
    std::optional<std::string> old_data_home_;
};

// A second enable must leave the same bytes and no stray temporary file, and removing an absent
// entry is not an error.
TEST_F(ShellExtensionTest, EnableTwiceThenDisableTwice) {
    EXPECT_EQ(registered(), "false");
    ASSERT_EQ(set(true).body, "null");
    const std::string first = entry_text();
    EXPECT_EQ(registered(), "true");

    const auto again = set(true);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(entry_text(), first);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"Quorvex.Convert.desktop"});  // no temporary left

    for (int i = 0; i < 2; ++i) {
        const auto removed = set(false);
        EXPECT_TRUE(removed.ok);
        EXPECT_EQ(removed.body, "null");
        EXPECT_FALSE(fs::exists(entry()));
        EXPECT_EQ(registered(), "false");
    }
}

TEST_F(ShellExtensionTest, EntryStartsTheRunningProgramWithTheChosenFile) {
    ASSERT_TRUE(set(true).ok);
    // The running test binary is the program that enabled the entry, so Exec must name it, quoted
    // and followed by %f.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(field("Type"), "Application");
    EXPECT_EQ(field("Name"), "Convert with Quorvex");
    EXPECT_EQ(field("Exec"), "\"" + self.string() + "\" %f");
    EXPECT_EQ(field("Icon"), "com.halvorn.quorvex");
    EXPECT_EQ(field("MimeType"),
              "image/png;image/jpeg;image/webp;image/gif;image/bmp;image/tiff;image/vnd.microsoft.icon;"
              "image/avif;image/heic;image/heif;");

    // Without the validator the test is skipped; with it, stderr is merged so any warning makes
    // the output differ from "status=0".
    const std::string validator = test::command_output("command -v desktop-file-validate");
    if (validator.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    EXPECT_EQ(test::command_output("desktop-file-validate '" + entry().string() + "' 2>&1; echo status=$?"),
              "status=0\n");
}

TEST_F(ShellExtensionTest, EnablingFromAnotherPlaceRewritesThePaths) {
    // The first path holds a space; the second enable replaces the entry, so only the newer path
    // remains.
    ASSERT_TRUE(enable_shell_extension_for("/opt/old place/quorvex"));
    ASSERT_TRUE(enable_shell_extension_for("/opt/new/quorvex"));
    EXPECT_EQ(field("Exec"), "\"/opt/new/quorvex\" %f");
    EXPECT_EQ(registered(), "true");
}

// Invalid bytes become the UTF-8 replacement character; '%' is doubled; '$', '`', '"' and '\' get
// a backslash. A newline in the path must be escaped in the file, since the text still has exactly
// seven line breaks.
TEST_F(ShellExtensionTest, ProgramPathsAreQuotedAndInvalidTextReplaced) {
    const struct {
        std::string program;
        std::string exec;  // the Exec value once read back (value escapes undone)
    } cases[] = {
        {"/opt/q\xffx/quorvex", "\"/opt/q\xEF\xBF\xBDx/quorvex\" %f"},
        {"/home/a b/100%/$HOME/`x`/\"q\"\\/quorvex", "\"/home/a b/100%%/\\$HOME/\\`x\\`/\\\"q\\\"\\\\/quorvex\" %f"},
        {"/tmp/line\nbreak/quorvex", "\"/tmp/line\nbreak/quorvex\" %f"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(enable_shell_extension_for(c.program));
        const std::string text = entry_text();
        EXPECT_TRUE(is_valid_utf8(text));
        EXPECT_EQ(field("Exec"), c.exec);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << "one line per key";
    }
}

// A pipe or a device as the entry is no entry: the query answers false at
// once, and enabling puts a real entry in its place.
TEST_F(ShellExtensionTest, SpecialFileAsTheEntryIsNoEntry) {
    // symlink_status is used so a symlink to a regular file would not pass as a real entry.
    for (const auto& special : test::special_files()) {
        fs::create_directories(applications());
        special.make(entry());
        EXPECT_EQ(registered(), "false") << special.label;
        ASSERT_EQ(set(true).body, "null") << special.label;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry()))) << special.label;
        EXPECT_EQ(registered(), "true") << special.label;
        fs::remove(entry());
    }
}

// Only a MimeType key in the [Desktop Entry] group counts: spaces around '=' are allowed and a
// trailing ';' is optional, but "image/pngx", "MimeTypes" or the key in another group do not
// match, and an empty file is not registered.
TEST_F(ShellExtensionTest, RegisteredOnlyWhenTheEntryOffersPng) {
    const struct {
        const char* text;
        bool registered;
    } cases[] = {
        {"[Desktop Entry]\nMimeType=image/png;\n", true},
        {"[Desktop Entry]\nName=x\nMimeType = image/jpeg;image/png\n", true},
        {"[Desktop Entry]\nMimeType=image/jpeg;image/webp;\n", false},
        {"[Desktop Entry]\nMimeType=image/pngx;\n", false},
        {"[Desktop Entry]\nMimeTypes=image/png;\n", false},
        {"[Other]\nMimeType=image/png;\n[Desktop Entry]\nName=x\n", false},
        {"", false},
    };
    fs::create_directories(applications());
    for (const auto& c : cases) {
        std::ofstream(entry(), std::ios::binary) << c.text;
        EXPECT_EQ(registered(), c.registered ? "true" : "false") << c.text;
    }
    fs::remove(entry());
    // A folder at the entry's path cannot be read as an entry, so the query answers false.
    fs::create_directories(entry());  // not a readable file
    EXPECT_EQ(registered(), "false");
}

// Places where the entry cannot be written or removed, also for root
// (permission bits would not stop it).
TEST_F(ShellExtensionTest, FailuresAreReportedAndLeaveNoPartialEntry) {
    // Failures end with the system's code in the form " (os error N)".
    const auto os_error = [](const std::string& text) {
        return text.find(" (os error ") != std::string::npos && text.back() == ')';
    };

    // The applications folder is a file: neither enabling nor disabling can reach the entry.
    fs::create_directories(applications().parent_path());
    // With a regular file in place of the applications folder, both enabling and disabling fail,
    // and nothing counts as registered.
    std::ofstream(applications()) << "not a folder";
    for (const bool enabled : {true, false}) {
        const auto answer = set(enabled);
        EXPECT_FALSE(answer.ok) << enabled;
        EXPECT_TRUE(os_error(answer.body)) << answer.body;
    }
    EXPECT_EQ(registered(), "false");
    fs::remove(applications());

    // The entry's name is taken by a folder: the rename fails and the
    // temporary entry goes away; removing it fails too.
    fs::create_directories(entry() / "inside");
    for (const bool enabled : {true, false}) {
        const auto answer = set(enabled);
        EXPECT_FALSE(answer.ok) << enabled;
        EXPECT_EQ(answer.body, "Is a directory (os error 21)");
    }
    EXPECT_EQ(folder_names(), std::vector<std::string>{"Quorvex.Convert.desktop"});
    EXPECT_TRUE(fs::is_directory(entry() / "inside"));
}

}  // namespace
}  // namespace quorvex::integration
