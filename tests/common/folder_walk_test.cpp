/*
 * Tests how output folders are opened and written into. open_making_folders follows links that
 * already exist and makes missing folders. OutputPlace::confined, opened through
 * open_output_folder, refuses any link or non-folder below its root. write_file_atomically_in
 * writes by name into a folder handle that is already open. Errors are checked by their innermost
 * or sole message, and the link targets are checked for staying untouched.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/atomic_write.hpp"
#include "common/folder_walk.hpp"
#include "common/output_place.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

using FolderWalk = test::ScratchDirTest;

const std::vector<std::uint8_t> kBytes{'n', 'e', 'w'};

// Links in folders that exist are the user's choice and are followed; the
// folders the walk makes are its own.
TEST_F(FolderWalk, MakesWhatIsMissingAndFollowsLinksThatExist) {
    fs::create_directories(dir_ / "real");
    fs::create_directory_symlink(dir_ / "real", dir_ / "link");
    // The existing link is followed, so made/deeper is created under real.
    auto folder = open_making_folders(dir_ / "link" / "made" / "deeper");
    ASSERT_TRUE(folder.has_value()) << folder.error().joined();
    // The full path given beside the name does not decide where the file goes; the
    // FileGoesIntoTheOpenedFolderAfterItsNameWasSwappedForALink test below shows that.
    ASSERT_TRUE(write_file_atomically_in(*folder, "x.bin", dir_ / "x.bin", kBytes).has_value());
    EXPECT_EQ(test::read_file_bytes(dir_ / "real" / "made" / "deeper" / "x.bin"), kBytes);

    std::ofstream(dir_ / "file") << "x";
    // Walking through a regular file fails with the system's ENOTDIR text.
    const auto through_file = open_making_folders(dir_ / "file" / "sub");
    ASSERT_FALSE(through_file.has_value());
    EXPECT_EQ(through_file.error().innermost(), "Not a directory");
    // A single 300-byte component exceeds the name limit and fails before anything is made.
    const auto too_long = open_making_folders(dir_ / std::string(300, 'n'));
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error().innermost(), "File name too long");

    // A link to a place that is gone is missing, and nothing is made there.
    fs::create_directory_symlink(dir_ / "unmounted" / "disk", dir_ / "gone");
    const auto through_gone = open_making_folders(dir_ / "gone" / "sub");
    ASSERT_FALSE(through_gone.has_value());
    EXPECT_EQ(through_gone.error().innermost(), "No such file or directory");
    // The link's missing target folder is not created.
    EXPECT_FALSE(fs::exists(dir_ / "unmounted"));
}

// A confined place refuses every link below its root: a folder, a deeper
// folder, the file itself; and a file where a folder should be.
TEST_F(FolderWalk, ConfinedPlaceRefusesLinksAndNonFoldersBelowItsRoot) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out / "a" / "b");
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", out / "linked");
    fs::create_directory_symlink(dir_ / "elsewhere", out / "a" / "deep-link");
    std::ofstream(out / "a" / "file") << "x";
    fs::create_symlink(dir_ / "elsewhere" / "x.bin", out / "a" / "b" / "x.bin");
    // Every folder refusal shares this prefix followed by the offending path, which is the first
    // bad component and not any deeper one.
    const std::string folder_refusal = "Output folder is a link or not a folder, refusing to write through it: ";
    const struct {
        fs::path sub_folders;
        std::string error;
    } cases[] = {
        {"linked", folder_refusal + (out / "linked").string()},
        {"linked/new", folder_refusal + (out / "linked").string()},
        {"a/deep-link", folder_refusal + (out / "a" / "deep-link").string()},
        {"a/file", folder_refusal + (out / "a" / "file").string()},
        {"a/b", "Output file is a link, refusing to write through it: " + (out / "a" / "b" / "x.bin").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub_folders);
        // Root out, the sub-folders below it, and the file path inside them.
        const auto folder = open_output_folder(OutputPlace::confined(out, c.sub_folders, out / c.sub_folders / "x.bin"), "context");
        ASSERT_FALSE(folder.has_value());
        // The chain holds only the refusal, so the "context" argument is not added on these
        // failures.
        EXPECT_EQ(folder.error().chain(), std::vector<std::string>{c.error});
    }
    // Nothing was created through either link.
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));

    // Missing folders below a confined root are made, as long as no link is met.
    const auto made = open_output_folder(OutputPlace::confined(out, "a/new/newer", out / "a/new/newer/x.bin"), "context");
    ASSERT_TRUE(made.has_value()) << made.error().joined();
    EXPECT_TRUE(fs::is_directory(out / "a" / "new" / "newer"));
}

// Once open, the folder is the one written into, whatever its name leads to
// by the time of the write.
TEST_F(FolderWalk, FileGoesIntoTheOpenedFolderAfterItsNameWasSwappedForALink) {
    fs::create_directories(dir_ / "elsewhere");
    std::ofstream(dir_ / "elsewhere" / "x.bin") << "precious";
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        auto folder = open_making_folders(dir_ / "out");
        ASSERT_TRUE(folder.has_value());
        // After opening, the folder is moved away and a link to elsewhere takes its name.
        fs::rename(dir_ / "out", dir_ / "away");
        fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "out");
        AtomicWriteOptions options;
        options.unnamed_temporary = unnamed;
        ASSERT_TRUE(write_file_atomically_in(*folder, "x.bin", dir_ / "out" / "x.bin", kBytes, options).has_value());
        // The file lands in the moved folder that was opened, and the file in elsewhere keeps its
        // content.
        EXPECT_EQ(test::read_file_bytes(dir_ / "away" / "x.bin"), kBytes);
        EXPECT_EQ(test::read_file_text(dir_ / "elsewhere" / "x.bin"), "precious");
        // The link and the moved folder are removed so the next iteration can open a fresh out.
        fs::remove(dir_ / "out");
        fs::remove_all(dir_ / "away");
    }
}

// A link as the file is written through unless the caller refuses links;
// then it stays as it was.
TEST_F(FolderWalk, LinkAsTheFileIsWrittenThroughOnlyWhenFollowed) {
    std::ofstream(dir_ / "real.bin") << "old";
    fs::create_directories(dir_ / "out");
    // The relative target is resolved from out, so it points at dir_/real.bin.
    fs::create_symlink("../real.bin", dir_ / "out" / "x.bin");
    auto folder = open_making_folders(dir_ / "out");
    ASSERT_TRUE(folder.has_value());
    AtomicWriteOptions refusing;
    refusing.follow_target_link = false;
    const auto refused = write_file_atomically_in(*folder, "x.bin", dir_ / "out" / "x.bin", kBytes, refusing);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().outermost(),
              "Target is a symbolic link, expected a regular file: " + (dir_ / "out" / "x.bin").string());
    // The refused write leaves the link's target unchanged.
    EXPECT_EQ(test::read_file_text(dir_ / "real.bin"), "old");

    // By default the link is followed: the real file gets the bytes and the link itself remains.
    ASSERT_TRUE(write_file_atomically_in(*folder, "x.bin", dir_ / "out" / "x.bin", kBytes).has_value());
    EXPECT_EQ(test::read_file_bytes(dir_ / "real.bin"), kBytes);
    EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "x.bin"));
}

}  // namespace
}  // namespace quorvex
