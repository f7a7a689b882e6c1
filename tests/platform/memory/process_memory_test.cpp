// The programs set their memory up in the process itself: each starts once,
// keeps its name, leaves GLIBC_TUNABLES as the user had it, and runs when
// started through the dynamic loader.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kLoader = "/lib64/ld-linux-x86-64.so.2";

// The heap's huge-page setting in force in the programs.
#ifdef QUORVEX_JEMALLOC
constexpr const char* kHeapThp = "always";
#else
constexpr const char* kHeapThp = "(none)";  // glibc's heap: sanitized builds
#endif

struct Program {
    const char* comm;  // its name in /proc/<pid>/comm
    const char* path;
    std::vector<std::string> args;
};

std::vector<Program> programs() {
    std::vector<Program> list{
        {"quorvex_cli", QUORVEX_CLI_PATH, {"--version"}},
        {"quorvex_invoke", QUORVEX_INVOKE_PATH, {}},  // input closed at once: nothing to do
    };
#ifdef QUORVEX_DESKTOP_PATH
    // Without a display it stops at its window, after the start-up under test.
    list.push_back({"quorvex", QUORVEX_DESKTOP_PATH, {}});
#endif
    return list;
}

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs `argv` with standard input empty, the probe preloaded and logging to
// `log`, no display, and GLIBC_TUNABLES set to `tunables` or unset.
Outcome run(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& log,
        const std::optional<std::string>& tunables) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto name = text.substr(0, text.find('='));
        if (name == "GLIBC_TUNABLES" || name == "LD_PRELOAD" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
            name == "HOME" || name == "ASAN_OPTIONS")
            continue;
        env.emplace_back(text);
    }
    env.push_back(std::string("LD_PRELOAD=") + START_PROBE);
    env.push_back("START_PROBE_LOG=" + log.string());
    env.push_back("HOME=" + dir.string());
    // The probe is preloaded ahead of the sanitizer runtime of sanitized builds.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
    if (tunables) env.push_back("GLIBC_TUNABLES=" + *tunables);

    const fs::path out_file = dir / "out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = argv;
    std::vector<char*> arg_ptrs, env_ptrs;
    for (auto& a : args) arg_ptrs.push_back(a.data());
    arg_ptrs.push_back(nullptr);
    for (auto& e : env) env_ptrs.push_back(e.data());
    env_ptrs.push_back(nullptr);
    Outcome result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = quorvex::test::read_file_text(out_file);
    return result;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ProcessMemory, ProgramsStartOnceUnderTheirNameWithTheUsersEnvironment) {
    const std::optional<std::string> user_settings[] = {std::nullopt, "glibc.malloc.arena_max=2"};
    for (const Program& program : programs()) {
        for (const auto& tunables : user_settings) {
            SCOPED_TRACE(std::string(program.comm) + " with GLIBC_TUNABLES " + tunables.value_or("(unset)"));
            quorvex::test::ScratchDir dir;
            const fs::path log = dir / "probe.log";
            std::vector<std::string> argv{program.path};
            argv.insert(argv.end(), program.args.begin(), program.args.end());
            run(argv, dir.path(), log, tunables);

            const auto lines = lines_of(quorvex::test::read_file_text(log));
            const std::string state =
                std::string(" comm=") + program.comm + " tunables=" + tunables.value_or("(unset)");
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), "start" + state + " thp=" + kHeapThp);
            // One program image from start to end: no second start, and the
            // same name and environment at exit when it exits normally.
            for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "exit" + state);
        }
    }
}

TEST(ProcessMemory, ProgramsRunThroughTheDynamicLoader) {
    ASSERT_TRUE(fs::exists(kLoader));
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.comm);
        quorvex::test::ScratchDir dir;
        std::vector<std::string> argv{program.path};
        argv.insert(argv.end(), program.args.begin(), program.args.end());
        const Outcome direct = run(argv, dir.path(), dir / "direct.log", std::nullopt);
        argv.insert(argv.begin(), kLoader);
        const Outcome loaded = run(argv, dir.path(), dir / "loaded.log", std::nullopt);
        EXPECT_EQ(loaded.status, direct.status);
        EXPECT_EQ(loaded.out, direct.out);
        EXPECT_EQ(lines_of(quorvex::test::read_file_text(dir / "loaded.log")).size(),
                  lines_of(quorvex::test::read_file_text(dir / "direct.log")).size());
    }
}

}  // namespace
