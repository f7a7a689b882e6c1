#pragma once
// The folder-watch commands: start (replacing a running watch), stop, status.

#include <memory>
#include <optional>

#include "common/error.hpp"
#include "common/event_sink.hpp"
#include "records/requests.hpp"
#include "watch/state/watch_state.hpp"

namespace quorvex::watch {

// Checks the folders, starts the watcher and the worker, installs the new
// watch and only then ends the previous one. A failure leaves a running
// watch untouched. The worker reports "watch-event" to `sink`.
Result<WatchStatus> start_watch_folder(WatchState& state, std::shared_ptr<EventSink> sink,
                                       const records::WatchConfig& config);

// Ends the running watch; false when none was running (a watch that ended
// because its folder went away no longer runs).
bool stop_watch_folder(WatchState& state);

std::optional<WatchStatus> get_watch_status(const WatchState& state);

}  // namespace quorvex::watch
