/*
 * Checks how the user_dirs lookups derive folders from HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
 * TMPDIR and a user-dirs.dirs file. The fixture creates a home directory with .config inside a
 * scratch directory, points HOME at it and clears both XDG variables. ScopedEnv guards then
 * restore each variable when a test ends. Tests nest further guards on top to vary one variable at
 * a time.
 */
#include "platform/user_dirs/user_dirs.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/scratch_dir.hpp"
#include "support/special_files.hpp"

namespace fs = std::filesystem;
using namespace quorvex::platform;

namespace {

// Sets (or clears) one environment variable for the lifetime of the guard.
class ScopedEnv {
public:
    // The name pointer is kept rather than copied, so it must outlive the guard; every caller here
    // passes a string literal.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    // Copying is blocked so that only one guard restores the variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class UserDirsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates .config up front so that write_user_dirs can open its file there.
        fs::create_directories(home() / ".config");
        home_env_.emplace("HOME", home().string());
        config_env_.emplace("XDG_CONFIG_HOME", std::nullopt);
        data_env_.emplace("XDG_DATA_HOME", std::nullopt);
    }
    // Restores the environment in the reverse order of SetUp, before the scratch directory is
    // destroyed.
    void TearDown() override {
        data_env_.reset();
        config_env_.reset();
        home_env_.reset();
    }
    fs::path home() const { return root_ / "home"; }
    void write_user_dirs(const std::string& text) {
        std::ofstream(home() / ".config" / "user-dirs.dirs") << text;
    }

    quorvex::test::ScratchDir scratch_;
    // This is a reference into scratch_, so scratch_ must stay declared first; otherwise it would
    // bind to an object that is not yet built.
    const fs::path& root_ = scratch_.path();
    std::optional<ScopedEnv> home_env_, config_env_, data_env_;
};

TEST_F(UserDirsTest, BaseFoldersFallBackToHome) {
    EXPECT_EQ(home_dir().value(), home());
    EXPECT_EQ(roaming_app_data_dir().value(), home() / ".config");
    EXPECT_EQ(app_data_dir().value(), home() / ".config" / "com.halvorn.quorvex");
    EXPECT_EQ(data_home_dir().value(), home() / ".local" / "share");
    EXPECT_EQ(log_dir().value(), home() / ".local" / "share" / "com.halvorn.quorvex" / "logs");
}

// The outer check after the block shows the lookups read the variables on every call rather than
// caching them.
TEST_F(UserDirsTest, XdgVariablesAreReadAtEachCall) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/srv/config");
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(roaming_app_data_dir().value(), fs::path("/srv/config"));
        EXPECT_EQ(app_data_dir().value(), fs::path("/srv/config/com.halvorn.quorvex"));
        EXPECT_EQ(data_home_dir().value(), fs::path("/srv/data"));
        EXPECT_EQ(log_dir().value(), fs::path("/srv/data/com.halvorn.quorvex/logs"));
    }
    EXPECT_EQ(roaming_app_data_dir().value(), home() / ".config");
}

// Both a relative value and an empty value fall back to the HOME-based defaults.
TEST_F(UserDirsTest, RelativeOrEmptyXdgVariablesAreIgnored) {
    for (const char* value : {"relative/config", ""}) {
        ScopedEnv config("XDG_CONFIG_HOME", value);
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(roaming_app_data_dir().value(), home() / ".config") << value;
        EXPECT_EQ(log_dir().value(), home() / ".local/share/com.halvorn.quorvex/logs") << value;
    }
}

TEST_F(UserDirsTest, MissingHomeFailsEveryHomeBasedLookup) {
    // Both an unset HOME and a relative HOME count as no home.
    for (std::optional<std::string> value : {std::optional<std::string>{}, std::optional<std::string>{"relative"}}) {
        ScopedEnv no_home("HOME", value);
        EXPECT_FALSE(home_dir().has_value());
        EXPECT_FALSE(roaming_app_data_dir().has_value());
        EXPECT_FALSE(app_data_dir().has_value());
        EXPECT_FALSE(log_dir().has_value());
        EXPECT_FALSE(documents_dir().has_value());
        EXPECT_FALSE(desktop_dir().has_value());
    }
    // app_data_dir still succeeds without HOME when XDG_CONFIG_HOME is absolute.
    ScopedEnv no_home("HOME", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(app_data_dir().value(), fs::path("/srv/config/com.halvorn.quorvex"));
}

TEST_F(UserDirsTest, UserFoldersDefaultWithoutUserDirsFile) {
    EXPECT_EQ(documents_dir().value(), home() / "Documents");
    EXPECT_EQ(downloads_dir().value(), home() / "Downloads");
    EXPECT_EQ(pictures_dir().value(), home() / "Pictures");
    EXPECT_EQ(desktop_dir().value(), home() / "Desktop");
}

TEST_F(UserDirsTest, UserFoldersComeFromUserDirsFile) {
    // Desktop is set. Download points at $HOME/ itself. Documents has spaces around '=' and
    // escaped quotes. Every PICTURES line is rejected: a wrong key, no quotes, a relative path,
    // $HOME without a slash, and an unclosed quote. Music has no getter checked here.
    write_user_dirs(
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
        "  XDG_DOCUMENTS_DIR = \"/data/My \\\"Docs\\\"\"\n"
        "XDG_PICTURES_DIRX=\"$HOME/Wrong\"\n"
        "XDG_PICTURES_DIR=$HOME/Unquoted\n"
        "XDG_PICTURES_DIR=\"relative/Wrong\"\n"
        "XDG_PICTURES_DIR=\"$HOMEWrong\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Unclosed\n"
        "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_EQ(desktop_dir().value(), home() / "Schreibtisch");
    EXPECT_EQ(downloads_dir().value(), home());
    EXPECT_EQ(documents_dir().value(), fs::path("/data/My \"Docs\""));
    // With every Pictures line rejected, the default HOME/Pictures stays in force.
    EXPECT_EQ(pictures_dir().value(), home() / "Pictures");
}

TEST_F(UserDirsTest, LastAssignmentInUserDirsFileWins) {
    write_user_dirs("XDG_PICTURES_DIR=\"$HOME/First\"\nXDG_PICTURES_DIR=\"$HOME/Second\"\n");
    EXPECT_EQ(pictures_dir().value(), home() / "Second");
}

TEST_F(UserDirsTest, UserDirsFileFollowsXdgConfigHome) {
    fs::path other = root_ / "other-config";
    fs::create_directories(other);
    // $HOME inside this file still expands to HOME, not to the config directory the file was read
    // from.
    std::ofstream(other / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n";
    ScopedEnv config("XDG_CONFIG_HOME", other.string());
    EXPECT_EQ(documents_dir().value(), home() / "Elsewhere");
}

// A pipe or a device as user-dirs.dirs answers at once, as a missing file does.
TEST_F(UserDirsTest, SpecialUserDirsFileCountsAsAbsent) {
    for (const auto& special : quorvex::test::special_files()) {
        special.make(home() / ".config" / "user-dirs.dirs");
        EXPECT_EQ(pictures_dir().value(), home() / "Pictures") << special.label;
        // Removed so that the next kind of special file can be created at the same path.
        fs::remove(home() / ".config" / "user-dirs.dirs");
    }
}

TEST_F(UserDirsTest, TempDirFollowsTmpdir) {
    ScopedEnv tmp("TMPDIR", root_.string());
    EXPECT_EQ(temp_dir().value(), root_);
}

}  // namespace
