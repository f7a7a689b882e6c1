#include "platform/memory/huge_page_heap.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace quorvex::platform {

void restart_with_huge_page_heap(char** argv) {
    constexpr std::string_view kTunable = "glibc.malloc.hugetlb";
    const char* current = std::getenv("GLIBC_TUNABLES");
    std::string tunables = current != nullptr ? current : "";
    if (tunables.find(kTunable) != std::string::npos) return;
    if (!tunables.empty()) tunables += ':';
    // 1: glibc marks its mappings for transparent huge pages (madvise).
    tunables += std::string(kTunable) + "=1";
    if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // Still here: carry on with the heap as it is, leaving no trace.
    if (current != nullptr) {
        ::setenv("GLIBC_TUNABLES", current, 1);
    } else {
        ::unsetenv("GLIBC_TUNABLES");
    }
}

}  // namespace quorvex::platform
