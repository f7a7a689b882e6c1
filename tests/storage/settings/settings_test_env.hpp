/*
 * Provides the custom_macro builder and SettingsTestEnv, whose paths all derive from one scratch
 * folder. config_folder and settings_path mirror where the commands put the file,
 * <XDG_CONFIG_HOME>/Quorvex/settings.json. SetUp and TearDown swap the variable in and restore the
 * caller's value afterwards.
 */
#pragma once
// A private configuration root for settings tests: XDG_CONFIG_HOME points at a
// fresh temporary folder for the lifetime of the fixture.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "records/settings.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::test {

// A custom macro of the given format and suffix, optionally with an output folder.
inline records::Macro custom_macro(std::string name, records::OutputFormat format, std::string suffix,
                                   std::optional<std::string> output_dir = std::nullopt) {
    records::Macro macro;
    macro.name = std::move(name);
    macro.description = "custom";
    macro.options.format = format;
    macro.filenameSuffix = std::move(suffix);
    macro.outputDir = std::move(output_dir);
    return macro;
}

class SettingsTestEnv : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "config");
        // Saves the caller's XDG_CONFIG_HOME so TearDown can restore it, or unset it when there
        // was none. Without this, one test's root would carry over into the next.
        if (const char* old = ::getenv("XDG_CONFIG_HOME")) old_config_home_ = old;
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }

    void TearDown() override {
        if (old_config_home_) ::setenv("XDG_CONFIG_HOME", old_config_home_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }

    std::filesystem::path root() const { return root_; }
    std::filesystem::path config_folder() const { return root_ / "config" / "Quorvex"; }
    std::filesystem::path settings_path() const { return config_folder() / "settings.json"; }

    void write_settings_file(const std::string& bytes) const {
        std::filesystem::create_directories(config_folder());
        // Binary mode writes the bytes unchanged, so broken, BOM-prefixed or non-UTF-8 content
        // reaches the file exactly as given.
        std::ofstream(settings_path(), std::ios::binary) << bytes;
    }

    std::string read_settings_file() const { return read_file(settings_path()); }

    static std::string read_file(const std::filesystem::path& path) { return quorvex::test::read_file_text(path); }

private:
    ScratchDir scratch_;
    // root_ refers into scratch_. This is valid because scratch_ is declared, and so constructed,
    // first.
    const std::filesystem::path& root_ = scratch_.path();
    std::optional<std::string> old_config_home_;
};

}  // namespace quorvex::test
