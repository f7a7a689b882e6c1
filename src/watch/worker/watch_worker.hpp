#pragma once
// The worker of one folder watch: paths arrive from the watcher's handler;
// once the whole tree has been quiet for WATCH_DEBOUNCE_MS, every path that
// settled is converted (its output keeping the file's sub-folder under the
// output folder), counted and reported as a "watch-event". A file that its
// writer still holds open, or that changed while it was converted, waits for
// a later pass. A file waiting under a folder that is renamed or moved inside
// the tree is handled under its new path. When the watched folder goes away,
// the watch ends.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <variant>

#include "common/error.hpp"
#include "common/event_sink.hpp"
#include "platform/file_watcher/file_watcher.hpp"
#include "records/conversion_options.hpp"
#include "watch/paths/mirrored_output.hpp"
#include "watch/state/channel.hpp"
#include "watch/state/watch_counters.hpp"

namespace quorvex::watch {

inline constexpr std::chrono::milliseconds WATCH_DEBOUNCE_MS{400};

inline constexpr const char* WATCHED_FOLDER_GONE = "The watched folder was removed or moved; the watch has stopped";

// What the watcher's handler passes on to the worker.
struct PathChanged {
    std::filesystem::path path;
    bool still_writing = false;  // created or written, not yet closed by its writer
};
struct FolderRenamed {
    std::filesystem::path from;
    std::filesystem::path to;
};
struct WatchedFolderGone {
    std::filesystem::path folder;
};
using WatchNotice = std::variant<PathChanged, FolderRenamed, WatchedFolderGone>;

struct WatchWorkerInputs {
    Receiver<WatchNotice> events;
    Receiver<std::monostate> stop;
    WatchFolders folders;
    records::ConversionOptions options;
    std::shared_ptr<WatchCounters> counters;
    std::shared_ptr<EventSink> sink;
    // Test-only: runs with a file's output path once it is built, before the conversion.
    std::function<void(const std::filesystem::path&)> before_conversion_for_test{};
};

// The watcher's handler: sends the paths of created and modified entries,
// folders renamed inside the tree and the loss of the watched folder to the
// worker; everything else, and the watcher's errors, is dropped.
void forward_watch_events(Sender<WatchNotice>& events, Result<platform::FileChange> change);

// The worker's body; returns when the watch has ended.
void watch_worker_loop(WatchWorkerInputs inputs);

// Runs the loop on a detached thread of its own.
Status start_watch_worker(WatchWorkerInputs inputs);

}  // namespace quorvex::watch
