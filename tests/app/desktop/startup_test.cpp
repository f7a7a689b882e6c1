/*
 * Tests start-up helpers: initial_file_from_args, which takes the file named by the first
 * command-line argument; WebProcessRecovery, which decides whether to reload after the web process
 * ends; and run_on_startup_thread, which runs work on a thread with a larger stack.
 */
#include "app/desktop/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "app/desktop/startup_thread.hpp"
#include "app/desktop/web_process_recovery.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::desktop {
namespace {

namespace fs = std::filesystem;

// Only argv[1] is looked at: it must exist and be a regular file once links are followed, and it
// is returned as given.
TEST(InitialFile, FirstArgumentWhenItIsAnExistingFile) {
    test::ScratchDir temp;
    const auto image = temp.write("a.png").string();
    const auto second = temp.write("b.png").string();
    fs::create_symlink(image, temp.path() / "link.png");
    fs::create_symlink(temp.path(), temp.path() / "link-dir");
    const std::string link = (temp.path() / "link.png").string();

    EXPECT_EQ(initial_file_from_args({"quorvex"}), std::nullopt);
    EXPECT_EQ(initial_file_from_args({}), std::nullopt);
    EXPECT_EQ(initial_file_from_args({"quorvex", image}), image);
    EXPECT_EQ(initial_file_from_args({"quorvex", image, second}), image);   // later ones ignored
    // When the first argument is missing, a later valid one is not used in its place.
    EXPECT_EQ(initial_file_from_args({"quorvex", "/no/such/file.png", image}), std::nullopt);
    EXPECT_EQ(initial_file_from_args({"quorvex", temp.path().string()}), std::nullopt);  // a folder
    EXPECT_EQ(initial_file_from_args({"quorvex", link}), link);             // kept unchanged, link followed
    EXPECT_EQ(initial_file_from_args({"quorvex", (temp.path() / "link-dir").string()}), std::nullopt);
    EXPECT_EQ(initial_file_from_args({"quorvex", ""}), std::nullopt);
}

// A path typed in a terminal reaches the page absolute: the page has no working folder.
TEST(InitialFile, RelativePathsBecomeAbsolute) {
    test::ScratchDir temp;
    temp.write("a.png");
    fs::create_directories(temp.path() / "sub");
    // up links back to temp, so ./up/a.png exists from sub while a.png alone does not.
    fs::create_symlink(temp.path(), temp.path() / "sub" / "up");
    const fs::path before = fs::current_path();
    fs::current_path(temp.path() / "sub");
    const std::string sub = fs::current_path().string();
    // The result is the working folder joined with the given path, with only ./ pieces dropped; ..
    // and links stay as given.
    const std::pair<std::string, std::string> cases[] = {
        {"../a.png", sub + "/../a.png"},
        {"./up/a.png", sub + "/up/a.png"},
        {"up/./a.png", sub + "/up/a.png"},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(initial_file_from_args({"quorvex", given}), expected) << given;
    EXPECT_EQ(initial_file_from_args({"quorvex", "a.png"}), std::nullopt);  // not in the working folder
    // Restored so later tests do not run from inside the scratch folder.
    fs::current_path(before);
}

// A page whose web process ends is reloaded; ending again soon after shows a
// message instead of looping through reloads.
TEST(WebProcessRecovery, ReloadsUnlessTheProcessEndedAgainSoon) {
    using Action = WebProcessRecovery::Action;
    using std::chrono::seconds;
    const auto t0 = WebProcessRecovery::Clock::time_point{} + seconds(1000);
    const struct {
        std::vector<seconds> ends;  // after t0
        std::vector<Action> actions;
    } cases[] = {
        {{seconds(0)}, {Action::Reload}},
        {{seconds(0), seconds(5)}, {Action::Reload, Action::ShowMessage}},
        {{seconds(0), seconds(31), seconds(62)}, {Action::Reload, Action::Reload, Action::Reload}},
    };
    for (const auto& c : cases) {
        WebProcessRecovery recovery;
        std::vector<Action> actions;
        // From the cases: a second end 5 s after a reload shows the message, while ends 31 s apart
        // each reload, so the window is more than 5 and at most 31 seconds.
        for (const auto end : c.ends) actions.push_back(recovery.on_end(t0 + end));
        EXPECT_EQ(actions, c.actions);
    }
}

TEST(StartupThread, RunsTheWorkWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool ran = false;
    auto status = run_on_startup_thread([&] {
        pthread_attr_t attributes;
        // pthread_getattr_np reports the calling thread's actual stack size, which shows what
        // run_on_startup_thread set up.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        ran = true;
    });
    ASSERT_TRUE(status);
    EXPECT_TRUE(ran);  // joined before returning
    // 8 MiB is 8388608 bytes; the check is at-least because the size may be rounded up.
    EXPECT_GE(stack, 8u * 1024u * 1024u);
}

}  // namespace
}  // namespace quorvex::desktop
