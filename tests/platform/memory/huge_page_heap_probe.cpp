// Restarts with the huge-page heap, then prints GLIBC_TUNABLES and its
// arguments, one per line, and how many times it has run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/memory/huge_page_heap.hpp"

int main(int argc, char** argv) {
    // Counts the starts through the environment, which the restart keeps.
    const char* runs = std::getenv("PROBE_RUNS");
    const std::string count = std::to_string((runs != nullptr ? std::atoi(runs) : 0) + 1);
    setenv("PROBE_RUNS", count.c_str(), 1);
    quorvex::platform::restart_with_huge_page_heap(argv);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("runs=%s\ntunables=%s\n", count.c_str(), tunables != nullptr ? tunables : "(unset)");
    for (int i = 1; i < argc; ++i) std::printf("arg=%s\n", argv[i]);
    return 0;
}
