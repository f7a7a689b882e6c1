/*
 * Tests write_file_atomically and temporary_path_for against real files in the fixture's scratch
 * folder dir_. Each case prepares a target, writes it, and then checks its content, its file type
 * and how many entries the folder holds, so any leftover temporary shows up as an extra entry.
 * Failures are provoked in several ways: a file-size limit, a child process killed by the
 * before_rename hook, special files, a FIFO swapped in by that hook, and a read-only file written
 * by an unprivileged child. Limits and signal handlers that a test changes are restored before its
 * checks, and forked children keep kills and identity changes out of the test process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/atomic_write.hpp"
#include "common/text.hpp"
#include "support/file_bytes.hpp"
#include "support/output_kinds.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// Concatenates text times times, giving an empty string for zero; used to build names of exact
// byte lengths, e.g. 125 two-byte characters make 250 bytes.
std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all += text;
    return all;
}

class AtomicWrite : public test::ScratchDirTest {
protected:
    // Counts every entry of dir_, hidden dot-names included and subfolders not entered, so a stray
    // temporary raises the count.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
};

// The old text is longer than the new one, so an exact "new" proves no tail of the old content
// survived.
TEST_F(AtomicWrite, ReplacesAnExistingFileWhole) {
    const auto target = dir_ / "out.bin";
    std::ofstream(target) << "a much longer old content than the new one";
    const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
    ASSERT_TRUE(write_file_atomically(target, bytes).has_value());
    EXPECT_EQ(test::read_file_text(target), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, FailurePartWayKeepsTheOldFileAndLeavesNoTemporary) {
    const auto target = dir_ / "out.bin";
    std::ofstream(target) << "precious";
    // The file-size limit makes the write fail after its first bytes.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit is lowered, to 4096 bytes against the 100000 written, so the write
    // starts and then fails.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto result = write_file_atomically(target, std::vector<std::uint8_t>(100000, 7));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(test::read_file_text(target), "precious");
    // One entry: the old file stays and the failed temporary is removed.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, WritesThroughALinkAndKeepsPermissions) {
    const auto real = dir_ / "real.bin";
    std::ofstream(real) << "old";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, dir_ / "link.bin");
    ASSERT_TRUE(write_file_atomically(dir_ / "link.bin", std::vector<std::uint8_t>{'n', 'e', 'w'}).has_value());
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.bin"));
    EXPECT_EQ(test::read_file_text(real), "new");
    // Masking with perms::all drops non-permission bits, leaving just owner read and write to
    // compare.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Two entries: the real file and the link, with no temporary beside them.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(AtomicWrite, MissingFolderIsAnError) {
    EXPECT_FALSE(write_file_atomically(dir_ / "no" / "out.bin", std::vector<std::uint8_t>{1}).has_value());
    // The missing folder "no" is not created, so dir_ stays empty.
    EXPECT_EQ(entries(), 0u);
}

// A writer killed after its temporary is complete and named, before the
// rename: the leftover is hidden, and goes with the next write in its folder.
TEST_F(AtomicWrite, TemporaryOfAKilledWriterIsHiddenAndRemovedByTheNextWriteBesideIt) {
    // Runs once with an unnamed and once with a named temporary, since the leftover is expected to
    // be hidden in both modes.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        const auto target = dir_ / "out.avif";
        std::ofstream(target) << "old";
        // The SIGKILL from the hook must end only the child, leaving this process to inspect what
        // it left behind.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            AtomicWriteOptions options;
            options.unnamed_temporary = unnamed;
            options.before_rename = [](const fs::path&) { ::raise(SIGKILL); };
            (void)write_file_atomically(target, std::vector<std::uint8_t>(5000, 1), options);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A signalled exit confirms the hook really ran before the rename.
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(entries(), 2u) << "the killed writer left no temporary to clean";
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path() != target) {
                // Every entry other than the target, i.e. the leftover, must start with a dot.
                EXPECT_TRUE(entry.path().filename().string().starts_with(".")) << entry.path();
            }
        }
        EXPECT_EQ(test::read_file_text(target), "old");

        const auto sibling = dir_ / "sibling.webp";
        ASSERT_TRUE(write_file_atomically(sibling, std::vector<std::uint8_t>{'n', 'e', 'w'}).has_value());
        EXPECT_EQ(test::read_file_text(sibling), "new");
        // Back to two entries, target and sibling, so writing the sibling removed the dead
        // writer's leftover.
        EXPECT_EQ(entries(), 2u);
        // Both files are removed so the next iteration again starts from an empty folder and its
        // counts hold.
        fs::remove(target);
        fs::remove(sibling);
    }
}

// Outputs that are devices, pipes or sockets are never turned into files:
// renaming over /dev/null would replace the system's own node.
TEST_F(AtomicWrite, RefusesEveryTargetThatIsNotARegularFile) {
    const auto outputs = test::make_special_outputs(dir_);
    const std::size_t before = entries();
    for (const auto& output : outputs) {
        const auto written = write_file_atomically(output.path, std::vector<std::uint8_t>{1, 2, 3});
        ASSERT_FALSE(written.has_value()) << output.path;
        EXPECT_THAT(written.error().outermost(), ::testing::HasSubstr("is a " + output.kind + ", expected a regular file"));
        // The node's type is compared after the refused write, so a refusal that had replaced it
        // with a file would fail.
        EXPECT_EQ(test::file_type(output.path), output.type) << output.path;
    }
    // The count is unchanged, so no temporary was left behind next to any refused output.
    EXPECT_EQ(entries(), before);
}

// A name that leaves no room for the usual temporary's additions is replaced
// through a temporary with a shortened name, as often as it is written.
TEST_F(AtomicWrite, NameNearTheFolderLimitIsReplacedAgainAndAgain) {
    const long limit = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
    // Must exceed 250, or the first 250-byte name would not fit in this folder at all.
    ASSERT_GT(limit, 250);
    const struct {
        const char* label;
        std::string name;
        bool unnamed;
    } cases[] = {
        {"250 bytes", std::string(246, 'n') + ".png", true},
        {"the limit, named temporary", std::string(static_cast<std::size_t>(limit) - 4, 'n') + ".png", false},
        // Shortening must not cut a character in two, wherever the cut falls.
        {"two-byte characters", repeated("\xc3\xa9", 125) + ".jpg", true},
        {"two-byte characters, shifted", "n" + repeated("\xc3\xa9", 124) + ".jpg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path target = dir_ / c.name;
        AtomicWriteOptions options;
        options.unnamed_temporary = c.unnamed;
        // Rounds write 1, 2 and 3 bytes, each equal to the round number, so every read proves that
        // write replaced the one before.
        for (const std::uint8_t round : {1, 2, 3}) {
            const auto written = write_file_atomically(target, std::vector<std::uint8_t>(round, round), options);
            ASSERT_TRUE(written.has_value()) << "write " << int(round) << ": " << written.error().joined();
            EXPECT_EQ(test::read_file_bytes(target), std::vector<std::uint8_t>(round, round));
            EXPECT_EQ(entries(), 1u);
        }
        // The name is derived with the argument "12" and must fit the folder limit, stay hidden
        // and stay valid UTF-8 after shortening.
        const std::string temporary = temporary_path_for(target, "12").filename().string();
        EXPECT_LE(temporary.size(), static_cast<std::size_t>(limit));
        EXPECT_TRUE(temporary.starts_with(".")) << temporary;
        EXPECT_TRUE(is_valid_utf8(temporary)) << temporary;
        fs::remove(target);
    }
}

TEST_F(AtomicWrite, TargetSwappedForAPipeBeforeTheRenameIsLeftAlone) {
    const auto target = dir_ / "out.png";
    std::ofstream(target) << "old";
    AtomicWriteOptions options;
    // Between the temporary being ready and the rename, the regular target is replaced by a FIFO.
    options.before_rename = [&](const fs::path&) {
        fs::remove(target);
        ::mkfifo(target.c_str(), 0600);
    };
    const auto written = write_file_atomically(target, std::vector<std::uint8_t>{1, 2, 3}, options);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(test::file_type(target), static_cast<mode_t>(S_IFIFO));
    // One entry, the FIFO, so the temporary was removed after the refusal.
    EXPECT_EQ(entries(), 1u);
}

// A file the user may not write stays as it is, as `cp` would leave it. Run
// as an ordinary user: for root every file is writable.
TEST_F(AtomicWrite, ReadOnlyFileOfAnOrdinaryUserIsNotReplaced) {
    const auto target = dir_ / "kept.jpg";
    std::ofstream(target) << "read only";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder is opened to everyone so the unprivileged child could create a temporary there,
    // and the refusal must come from the file's own permissions.
    fs::permissions(dir_, fs::perms::all);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Only a root child changes identity; if setgid or setuid fails it exits with 3, which the
        // parent reports.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const auto written = write_file_atomically(target, std::vector<std::uint8_t>{'n', 'e', 'w'});
        const bool refused = !written && written.error().outermost() ==
                                             "Target is not writable, refusing to replace it: " + target.string();
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced or another error, 3: could not become an ordinary user";
    // The parent checks the content as well, because a child that replaced the file might still
    // exit with 0.
    EXPECT_EQ(test::read_file_text(target), "read only");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, LeavesTheTemporariesOfRunningWritersAndOfOtherFiles) {
    const auto target = dir_ / "out.png";
    // This process is running; the other name belongs to another target.
    const fs::path ours = temporary_path_for(target, "7");
    const fs::path other = temporary_path_for(dir_ / "other.png", "7");
    std::ofstream(ours) << "in progress";
    std::ofstream(other) << "in progress";
    ASSERT_TRUE(write_file_atomically(target, std::vector<std::uint8_t>{1}).has_value());
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(AtomicWrite, NewFileAppearsWithoutATemporaryName) {
    // Killed before the rename, a writer of a new file has nothing named to leave.
    const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "no unnamed files on this file system";
    ::close(probe);
    const auto target = dir_ / "fresh.webp";
    bool renamed = false;
    AtomicWriteOptions options;
    // The hook records whether a rename step was reached; a new file is expected to appear without
    // one.
    options.before_rename = [&](const fs::path&) { renamed = true; };
    ASSERT_TRUE(write_file_atomically(target, std::vector<std::uint8_t>{1, 2, 3}, options).has_value());
    EXPECT_FALSE(renamed);
    EXPECT_EQ(test::read_file_bytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace quorvex
