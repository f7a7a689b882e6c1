#pragma once
// The running watch's status and the payload of "watch-event".

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace quorvex::records {

struct WatchStatus {
    std::string watchDir;
    std::string outputDir;
    bool recursive = false;
    std::uint64_t processedCount = 0;
    std::uint64_t errorCount = 0;
    bool operator==(const WatchStatus&) const = default;
};

// One handled file of a watch, by its kind. Paths are written as UTF-8 text,
// invalid sequences as U+FFFD.
struct WatchSuccess {
    std::filesystem::path inputPath;
    std::filesystem::path outputPath;
    std::uint64_t bytesSaved = 0;
    bool operator==(const WatchSuccess&) const = default;
};
struct WatchSkipped {
    std::filesystem::path inputPath;
    std::string reason;
    bool operator==(const WatchSkipped&) const = default;
};
struct WatchFailure {
    std::filesystem::path inputPath;
    std::string error;
    bool operator==(const WatchFailure&) const = default;
};
using WatchEvent = std::variant<WatchSuccess, WatchSkipped, WatchFailure>;

}  // namespace quorvex::records
