/*
 * Holds the single active watch behind a mutex; install and take swap it out, so the caller ends
 * the old watch outside the lock.
 */
#include "watch/state/watch_state.hpp"

namespace quorvex::watch {

void end_watch(ActiveWatch watch) {
    watch.watcher.reset();
    watch.stop_tx.release();
}

WatchStatus WatchState::status_of(const ActiveWatch& watch) {
    return WatchStatus{watch.watch_dir, watch.output_dir, watch.recursive,
                       watch.counters->processed.load(std::memory_order_relaxed),
                       watch.counters->errors.load(std::memory_order_relaxed)};
}

WatchState::Installed WatchState::install(ActiveWatch watch) {
    std::lock_guard lock(mutex_);
    Installed result;
    // The previous watch, if any, moves into the result still running, for the caller to end.
    result.replaced = std::exchange(active_, std::move(watch));
    result.status = status_of(*active_);
    return result;
}

std::optional<ActiveWatch> WatchState::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(active_, std::nullopt);
}

std::optional<WatchStatus> WatchState::status() const {
    std::lock_guard lock(mutex_);
    // Once the worker has marked folder_gone, an installed watch reports nothing.
    if (!active_ || active_->counters->folder_gone.load()) return std::nullopt;
    return status_of(*active_);
}

}  // namespace quorvex::watch
