#pragma once
// One watch's counts of converted and failed files: written only by its
// worker, read by the status command; released with their last holder.

#include <atomic>
#include <cstdint>

namespace quorvex::watch {

struct WatchCounters {
    std::atomic<std::uint64_t> processed{0};
    std::atomic<std::uint64_t> errors{0};
};

}  // namespace quorvex::watch
