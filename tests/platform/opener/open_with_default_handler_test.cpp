/*
 * Checks that open_with_default_handler starts the program named xdg-open found on PATH and hands
 * it the path as exactly one argument, and that it fails with a readable error when no such
 * program exists. Each call runs inside with_path, which points PATH at a directory chosen by the
 * test. The scripted opener writes its arguments to a temporary file and then moves it into place,
 * so wait_for_file only ever reads a complete line.
 */
#include "platform/opener/open_with_default_handler.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

namespace quorvex::platform {
namespace {

// Runs `body` with PATH set to `path`, restoring it afterwards.
template <class Body>
void with_path(const std::string& path, Body body) {
    const char* old = std::getenv("PATH");
    // The value is copied because setenv may reuse the storage the getenv pointer refers to.
    const std::string saved = old ? old : "";
    ::setenv("PATH", path.c_str(), 1);
    body();
    ::setenv("PATH", saved.c_str(), 1);
}

std::string wait_for_file(const std::filesystem::path& path) {
    // Polls 500 times at 10 ms intervals, about five seconds in all, because the opener may finish
    // after the call returns; an empty result makes the caller's comparison fail.
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(path);
        std::string text;
        if (in && std::getline(in, text)) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(OpenWithDefaultHandler, HandsTheAbsolutePathAsOneArgument) {
    test::ScratchDir dir;
    const auto log = dir / "args.txt";
    // A stand-in opener that records its arguments, one per line.
    test::write_text(dir / "bin/xdg-open",
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" + log.string() + ".tmp'\n"
                        "echo >> '" + log.string() + ".tmp'\n/bin/mv '" + log.string() + ".tmp' '" + log.string() + "'\n");
    ::chmod((dir / "bin/xdg-open").c_str(), 0755);
    // The leading dash would be read as an option, and the space, semicolon and $(x) would be
    // split or run by a shell; if the name were split at the space, the log would hold two fields
    // instead of one.
    const std::string odd = (dir / "-odd name; $(x)").string();
    std::filesystem::create_directory(odd);

    with_path((dir / "bin").string(), [&] { EXPECT_TRUE(open_with_default_handler(odd)); });
    // Each argument is followed by '|', so a single argument gives exactly the path plus one '|'.
    EXPECT_EQ(wait_for_file(log), odd + "|");
}

TEST(OpenWithDefaultHandler, FailsWhenNoOpenerCanBeStarted) {
    test::ScratchDir dir;
    // The directory dir/empty is never created, so PATH lookup finds nothing.
    with_path((dir / "empty").string(), [&] {
        const auto result = open_with_default_handler(dir.path().string());
        ASSERT_FALSE(result);
        // The outermost error names the program and gives the system's message for a missing file.
        EXPECT_EQ(result.error().outermost(), "xdg-open: No such file or directory");
    });
}

}  // namespace
}  // namespace quorvex::platform
