#include "app/desktop/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "app/desktop/startup_thread.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::desktop {
namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(initial_file_from_args({"quorvex", "/no/such/file.png", image}), std::nullopt);
    EXPECT_EQ(initial_file_from_args({"quorvex", temp.path().string()}), std::nullopt);  // a folder
    EXPECT_EQ(initial_file_from_args({"quorvex", link}), link);             // kept unchanged, link followed
    EXPECT_EQ(initial_file_from_args({"quorvex", (temp.path() / "link-dir").string()}), std::nullopt);
    EXPECT_EQ(initial_file_from_args({"quorvex", ""}), std::nullopt);
}

TEST(StartupThread, RunsTheWorkWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool ran = false;
    auto status = run_on_startup_thread([&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        ran = true;
    });
    ASSERT_TRUE(status);
    EXPECT_TRUE(ran);  // joined before returning
    EXPECT_GE(stack, 8u * 1024u * 1024u);
}

}  // namespace
}  // namespace quorvex::desktop
