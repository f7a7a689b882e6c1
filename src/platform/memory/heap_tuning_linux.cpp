#include "platform/memory/heap_tuning.hpp"

#include <malloc.h>

namespace quorvex::platform {

void tune_heap_for_images() {
    // The largest threshold glibc accepts on 64-bit systems (half its arena
    // heap size); a fixed value also stops the threshold from moving.
    constexpr int kMmapThresholdBytes = 32 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
}

}  // namespace quorvex::platform
