// The programs start again once with glibc's huge-page tunable, keeping
// their arguments and any tunables the user set.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// Runs the probe through the shell with `env` prefixed, answering its output.
std::string run_probe(const std::string& env) {
    const std::string command = "env -u GLIBC_TUNABLES -u PROBE_RUNS " + env + " '" HUGE_PAGE_HEAP_PROBE
                                "' 'two words' 'caf\xc3' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    std::string out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    ::pclose(pipe);
    return out;
}

TEST(HugePageHeap, StartsAgainOnceWithTheTunableAndTheSameArguments) {
    struct Case {
        const char* env;
        const char* runs;
        const char* tunables;
    };
    const Case cases[] = {
        {"", "2", "glibc.malloc.hugetlb=1"},
        {"GLIBC_TUNABLES=glibc.malloc.arena_max=2", "2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        // The user's own choice, off included, is left alone.
        {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0", "1", "glibc.malloc.hugetlb=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        EXPECT_EQ(run_probe(c.env), std::string("runs=") + c.runs + "\ntunables=" + c.tunables +
                                        "\narg=two words\narg=caf\xc3\n");
    }
}

}  // namespace
