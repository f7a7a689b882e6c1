/*
 * Creates a uniquely named folder under the system temporary directory through mkdtemp and deletes
 * it, with everything inside, when destroyed. write() puts a file at a relative path, creating
 * parent folders as needed.
 */
#pragma once
// A fresh folder for one test, removed afterwards.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace quorvex::desktop::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-desktop-XXXXXX").string();
        path_ = std::filesystem::path(mkdtemp(pattern.data()));
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& relative, const std::string& text = "x") const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace quorvex::desktop::testing
