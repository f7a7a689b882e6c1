#include "platform/memory/process_memory.hpp"

#include <malloc.h>

#if defined(QUORVEX_JEMALLOC)
#include <jemalloc/jemalloc.h>
#endif

namespace quorvex::platform {

#if defined(QUORVEX_JEMALLOC)

// jemalloc's settings are fixed at build time (allocator_options.cpp) and
// read before the first allocation; nothing is left to set here.
void set_up_process_memory() {}

void release_free_memory() {
    // Every arena (4096: MALLCTL_ARENAS_ALL) hands back its unused pages at
    // once, instead of after their decay time.
    ::mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
}

std::string heap_description() {
    const char* thp = nullptr;
    std::size_t size = sizeof(thp);
    if (::mallctl("opt.thp", static_cast<void*>(&thp), &size, nullptr, 0) != 0 || thp == nullptr) return "jemalloc";
    return std::string("jemalloc thp:") + thp;
}

#else

void set_up_process_memory() {
    // Serves blocks up to 32 MiB (the largest threshold glibc accepts on
    // 64-bit systems; a fixed value also stops it from moving) from the
    // arenas instead of fresh mappings per image.
    constexpr int kMmapThresholdBytes = 32 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
    // Free memory at the top of an arena is kept up to this much; a thread's
    // arena heap is at most 64 MiB, so its pages stay for the next image.
    constexpr int kTrimThresholdBytes = 256 << 20;
    ::mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}

void release_free_memory() { ::malloc_trim(0); }

std::string heap_description() { return "glibc"; }

#endif

}  // namespace quorvex::platform
