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

#include "support/file_bytes.hpp"

namespace quorvex::settings::testing {

class SettingsTestEnv : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("quorvex_settings_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "config");
        if (const char* old = ::getenv("XDG_CONFIG_HOME")) old_config_home_ = old;
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }

    void TearDown() override {
        if (old_config_home_) ::setenv("XDG_CONFIG_HOME", old_config_home_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path root() const { return root_; }
    std::filesystem::path config_folder() const { return root_ / "config" / "Quorvex"; }
    std::filesystem::path settings_path() const { return config_folder() / "settings.json"; }

    void write_settings_file(const std::string& bytes) const {
        std::filesystem::create_directories(config_folder());
        std::ofstream(settings_path(), std::ios::binary) << bytes;
    }

    std::string read_settings_file() const { return read_file(settings_path()); }

    static std::string read_file(const std::filesystem::path& path) { return quorvex::test::read_file_text(path); }

private:
    std::filesystem::path root_;
    std::optional<std::string> old_config_home_;
};

}  // namespace quorvex::settings::testing
