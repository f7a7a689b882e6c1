// The shared reader of the program's own small files answers at once for
// every kind of path, reads regular files whole and stops at its limit.

#include "common/regular_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.hpp"
#include "support/special_files.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

TEST(RegularFile, ReadsRegularFilesAndRefusesTheRest) {
    test::ScratchDir dir;
    dir.write("text", "hello");
    dir.write("empty", "");
    dir.write("big", std::string(100, 'x'));
    fs::create_symlink(dir / "text", dir / "link");
    fs::create_directory(dir / "folder");
    const auto& specials = test::special_files();
    for (std::size_t i = 0; i < specials.size(); ++i) specials[i].make(dir / ("special" + std::to_string(i)));

    struct Case {
        fs::path path;
        bool ok;
        std::string expected;  // the content, or the error
    };
    const Case cases[] = {
        {dir / "text", true, "hello"},
        {dir / "empty", true, ""},
        {dir / "link", true, "hello"},
        {dir / "big", false, (dir / "big").string() + " is larger than 99 bytes"},
        {dir / "special0", false, (dir / "special0").string() + " is not a regular file"},
        {dir / "special1", false, (dir / "special1").string() + " is not a regular file"},
        {dir / "folder", false, "Is a directory"},
        {dir / "missing", false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto read = read_regular_file(c.path, 99);
        ASSERT_EQ(read.has_value(), c.ok) << c.path;
        EXPECT_EQ(c.ok ? *read : read.error().outermost(), c.expected) << c.path;
    }
    EXPECT_TRUE(read_regular_file(dir / "big", 100));  // exactly the limit
}

// Opened for writing (the log), a pipe with no reader neither blocks nor is taken.
TEST(RegularFile, WritingRefusesAPipeAndCreatesAMissingFile) {
    test::ScratchDir dir;
    ::mkfifo((dir / "pipe").c_str(), 0600);
    const auto pipe = open_regular_file(dir / "pipe", O_WRONLY | O_APPEND | O_CREAT, 0644);
    ASSERT_FALSE(pipe);
    EXPECT_EQ(pipe.error(), std::errc::not_supported);
    EXPECT_TRUE(open_regular_file(dir / "new", O_WRONLY | O_APPEND | O_CREAT, 0644));
    EXPECT_TRUE(fs::is_regular_file(dir / "new"));
}

}  // namespace
}  // namespace quorvex
