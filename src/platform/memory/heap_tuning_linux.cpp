#include "platform/memory/heap_tuning.hpp"

#include <malloc.h>

namespace quorvex::platform {

void tune_heap_for_images() {
    // The largest threshold glibc accepts on 64-bit systems (half its arena
    // heap size); a fixed value also stops the threshold from moving.
    constexpr int kMmapThresholdBytes = 32 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
    // Free memory at the top of an arena is kept up to this much; a thread's
    // arena heap is at most 64 MiB, so its pages stay for the next image.
    constexpr int kTrimThresholdBytes = 256 << 20;
    ::mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}

void release_free_heap() { ::malloc_trim(0); }

}  // namespace quorvex::platform
