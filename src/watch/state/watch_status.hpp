#pragma once
// The running watch as start_watch_folder and get_watch_status report it.

#include <cstdint>
#include <string>

namespace quorvex::watch {

struct WatchStatus {
    std::string watchDir;
    std::string outputDir;
    bool recursive = false;
    std::uint64_t processedCount = 0;
    std::uint64_t errorCount = 0;
    bool operator==(const WatchStatus&) const = default;
};

// Compact JSON, keys in declaration order.
std::string serialize_watch_status(const WatchStatus& status);

}  // namespace quorvex::watch
