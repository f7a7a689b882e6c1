#pragma once
// Scratch folders for tests: a fresh, empty folder of its own under the
// system's temporary folder, removed with the object, so parallel runs never
// share one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace quorvex::test {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes `text` to `relative` (creating its folders); the file's path.
    std::filesystem::path write(const std::string& relative, const std::string& text = "x") const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::filesystem::path path_;
};

// A fixture with a scratch folder of its own for each test, at `dir_`.
class ScratchDirTest : public ::testing::Test {
protected:
    ScratchDir scratch_;
    const std::filesystem::path& dir_ = scratch_.path();
};

}  // namespace quorvex::test
