#pragma once
// One watch's counts of converted and failed files: written only by its
// worker, read by the status command; released with their last holder.
// `folder_gone` is set by the worker when the watched folder went away and
// the watch ended on its own.

#include <atomic>
#include <cstdint>

namespace quorvex::watch {

struct WatchCounters {
    std::atomic<std::uint64_t> processed{0};
    std::atomic<std::uint64_t> errors{0};
    std::atomic<bool> folder_gone{false};
};

}  // namespace quorvex::watch
