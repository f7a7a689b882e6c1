/*
 * Tests check_output_path, which vets an output path before any conversion work starts and returns
 * either success or an error whose outermost message gives the reason and quotes the path. The
 * cases cover relative paths, existing folders, parent folders that do not exist yet, devices,
 * pipes and sockets, files the process may not write, and Windows-reserved device stems. Each test
 * makes its own scratch folder, so no files are shared between tests.
 */
#include "converter/commands/check_output_path.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/wait.h>

#include "support/output_kinds.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

namespace quorvex::converter {
namespace {

TEST(CheckOutputPath, RejectsRelativePathsAndExistingFolders) {
    test::ScratchDir dir;
    const auto relative = check_output_path("out.avif");
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error().outermost(), "Output path must be absolute: out.avif");

    const std::string folder = dir.path().string();
    // The bare folder and the same path with a trailing slash must both be caught as a directory,
    // and the message repeats the path exactly as it was given.
    for (const std::string& path : {folder, folder + "/"}) {
        const auto result = check_output_path(path);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().outermost(), "Output path is a directory, expected a file: " + path);
    }
}

TEST(CheckOutputPath, AcceptsMissingFoldersBelowAnExistingRoot) {
    test::ScratchDir dir;
    EXPECT_TRUE(check_output_path((dir / "new1/new2/x.png").string()));
    // Here the parent chain under the root does not exist at all, and the check still accepts it.
    EXPECT_TRUE(check_output_path("/quorvex-no-such-folder/new/x.webp"));
    // An existing file as the parent passes here; the write fails later with its own message.
    test::write_text(dir / "file", "x");
    EXPECT_TRUE(check_output_path((dir / "file/x.png").string()));
}

TEST(CheckOutputPath, RefusesDevicesPipesAndSocketsBeforeAnyWork) {
    test::ScratchDir dir;
    // Each special output carries its path, the kind word used in the message and the file type it
    // must still have after the call.
    for (const auto& output : test::make_special_outputs(dir.path())) {
        const auto result = check_output_path(output.path.string());
        ASSERT_FALSE(result) << output.path;
        EXPECT_EQ(result.error().outermost(),
                  "Output path is a " + output.kind + ", expected a regular file: " + output.path.string());
        EXPECT_EQ(test::file_type(output.path), output.type);
    }
}

TEST(CheckOutputPath, RefusesAFileTheUserMayNotWrite) {
    test::ScratchDir dir;
    const auto kept = dir / "kept.png";
    test::write_text(kept, "x");
    // The file is read-only for owner and others, while the folder stays fully open, so a refusal
    // can only come from the file's own mode.
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // The check runs in a child so that dropping privileges leaves the test runner untouched. The
    // exit code carries the verdict: 0 for the expected refusal, 1 for any other outcome, and 3 if
    // the switch of user failed.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // For root every file is writable: ask as an ordinary user.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const auto result = check_output_path(kept.string());
        ::_exit(!result && result.error().outermost() ==
                                "Output path is not writable, refusing to replace it: " + kept.string()
                    ? 0
                    : 1);
    }
    // The parent waits for this one child and needs a normal exit with code 0. A signal or any
    // other code fails the test.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The stem is the name without its last extension, so "con.tar.gz" (stem "con.tar") passes while
// "PRN.tar" fails. COM and LPT need exactly one ASCII digit, and 0 counts.
TEST(CheckOutputPath, ReservedDeviceStemsKeepTheirWrittenCase) {
    test::ScratchDir dir;
    const struct {
        const char* name;
        const char* reserved_stem;  // nullptr: accepted
    } cases[] = {
        {"con.png", "con"},       {"Nul.webp", "Nul"},         {"com1.avif", "com1"}, {"LPT0.jpg", "LPT0"},
        {"aux", "aux"},           {"PRN.tar", "PRN"},          {"COM10.png", nullptr}, {"com.png", nullptr},
        {"console.png", nullptr}, {"con.tar.gz", nullptr},     {"lpt.png", nullptr},  {"COMx.png", nullptr},
        {"com\xC2\xB9.png", nullptr},  // superscript one is not an ASCII digit
    };
    for (const auto& c : cases) {
        const auto result = check_output_path((dir / c.name).string());
        if (c.reserved_stem == nullptr) {
            // gtest evaluates the streamed text only when the expectation fails, so error() is
            // never read from a successful result.
            EXPECT_TRUE(result) << c.name << ": " << result.error().outermost();
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().outermost(), std::string("Reserved Windows device name: ") + c.reserved_stem);
        }
    }
}

// A stem containing a byte that is not valid UTF-8 skips the reserved-name test, so this path is
// accepted.
TEST(CheckOutputPath, StemThatIsNotUtf8IsNotTested) {
    EXPECT_TRUE(check_output_path("/tmp/c\xFFon.png"));
}

}  // namespace
}  // namespace quorvex::converter
