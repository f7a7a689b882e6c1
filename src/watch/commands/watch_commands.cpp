/*
 * Starts, stops and reports the folder watch held in WatchState. Starting checks both folders and
 * creates the output folder. It then connects a file watcher to a worker through an event channel,
 * and gives the worker a stop channel whose sender goes into the installed ActiveWatch. Installing
 * replaces any running watch, which is then ended; stopping takes the watch out of the state and
 * ends it.
 */
#include "watch/commands/watch_commands.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/folder_walk.hpp"
#include "watch/commands/quoted_path.hpp"
#include "watch/paths/output_inside_watch.hpp"
#include "watch/worker/watch_worker.hpp"

namespace quorvex::watch {

namespace fs = std::filesystem;

Result<WatchStatus> start_watch_folder(WatchState& state, std::shared_ptr<EventSink> sink,
                                       const records::WatchConfig& config) {
    const fs::path watch_dir(config.watchDir);
    const fs::path output_dir(config.outputDir);

    std::error_code ec;
    // With an error_code, a missing or unreadable folder does not throw; is_directory just returns
    // false.
    if (!fs::is_directory(watch_dir, ec))
        return fail("Watch directory does not exist or is not a directory: " + config.watchDir);

    // The check depends on recursion: without it an output folder inside the watched one is
    // allowed, as the two messages show.
    if (output_inside_watch(watch_dir, output_dir, config.recursive))
        return fail(config.recursive
                        ? "Output directory must not be the watched directory or lie inside it: " + config.outputDir
                        : "Output directory must not be the watched directory: " + config.outputDir);

    // Made name by name, so that a deep output folder is made as well.
    if (auto made = open_making_folders(output_dir); !made)
        return std::unexpected(folder_failure("Failed to create output directory", made.error()));

    // Shared by the worker and the installed watch, so the status can read the counts the worker
    // adds, and stop can read folder_gone.
    auto counters = std::make_shared<WatchCounters>();
    auto [event_tx, event_rx] = make_channel<WatchNotice>();
    auto [stop_tx, stop_rx] = make_channel<std::monostate>();

    // The handler owns a copy of the event sender and passes each change, or each watcher error,
    // to forward_watch_events.
    auto watcher = platform::FileWatcher::create(
        [tx = event_tx](Result<platform::FileChange> change) mutable { forward_watch_events(tx, std::move(change)); });
    if (!watcher) return fail("Failed to create filesystem watcher: " + watcher.error().outermost());

    if (auto watching = (*watcher)->watch(watch_dir, config.recursive); !watching)
        return fail("Failed to start watching " + quoted_path(config.watchDir) + ": " + watching.error().outermost());

    auto started = start_watch_worker(WatchWorkerInputs{std::move(event_rx), std::move(stop_rx),
                                                        WatchFolders{watch_dir, output_dir, config.recursive},
                                                        config.options, counters, std::move(sink),
                                                        state.before_conversion_for_test});
    // Returning here drops the watcher and the stop sender, and leaves the state untouched,
    // because nothing has been installed yet.
    if (!started) return std::unexpected(std::move(started.error()));

    // The watcher's handler now holds the only sender of the event channel.
    event_tx.release();

    auto installed = state.install(ActiveWatch{config.watchDir, config.outputDir, config.recursive,
                                               std::move(counters), std::move(stop_tx), std::move(*watcher)});
    // The earlier watch is ended only after the new one is installed, so the state never holds an
    // empty slot between the two.
    if (installed.replaced) end_watch(std::move(*installed.replaced));
    return installed.status;
}

bool stop_watch_folder(WatchState& state) {
    auto active = state.take();
    if (!active) return false;
    // A watch whose folder went away has ended already; only its watcher is left to release.
    const bool was_running = !active->counters->folder_gone.load();
    end_watch(std::move(*active));
    return was_running;
}

std::optional<WatchStatus> get_watch_status(const WatchState& state) { return state.status(); }

}  // namespace quorvex::watch
