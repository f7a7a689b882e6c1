#pragma once
// The payload of "watch-event": one handled file of a watch.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "common/event_sink.hpp"

namespace quorvex::watch {

inline constexpr const char* WATCH_EVENT = "watch-event";

struct WatchSuccess {
    std::filesystem::path inputPath;
    std::filesystem::path outputPath;
    std::uint64_t bytesSaved = 0;
};
struct WatchSkipped {
    std::filesystem::path inputPath;
    std::string reason;
};
struct WatchFailure {
    std::filesystem::path inputPath;
    std::string error;
};
using WatchEvent = std::variant<WatchSuccess, WatchSkipped, WatchFailure>;

// Compact JSON, the tag `kind` first; paths with invalid UTF-8 shown with U+FFFD.
std::string serialize_watch_event(const WatchEvent& event);

// Emits "watch-event"; a failed delivery is ignored.
void emit_watch_event(EventSink& sink, const WatchEvent& event);

}  // namespace quorvex::watch
