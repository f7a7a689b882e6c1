#pragma once
// The desktop program's one running folder watch, if any. The lock is held
// only to read or swap the contents, never while a watch is created or ended.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/file_watcher/file_watcher.hpp"
#include "watch/state/channel.hpp"
#include "watch/state/watch_counters.hpp"
#include "watch/state/watch_status.hpp"

namespace quorvex::watch {

struct ActiveWatch {
    std::string watch_dir;   // as the configuration gave it
    std::string output_dir;  // as the configuration gave it
    bool recursive = false;
    std::shared_ptr<WatchCounters> counters;
    // Members go in reverse order: the watcher (and with it the event
    // channel's only sender) first, then the stop channel closes.
    Sender<std::monostate> stop_tx;
    std::unique_ptr<platform::FileWatcher> watcher;
};

// Ends a watch: releases its watcher, then closes its stop channel. The
// worker notices at its next check; nothing here waits for it.
void end_watch(ActiveWatch watch);

class WatchState {
public:
    struct Installed {
        WatchStatus status;                  // of the watch just installed
        std::optional<ActiveWatch> replaced;  // to be ended by the caller
    };

    Installed install(ActiveWatch watch);
    std::optional<ActiveWatch> take();
    // Nothing when no watch is installed or the installed one has ended
    // because its folder went away.
    std::optional<WatchStatus> status() const;

    // Test-only: handed to the worker of every watch started from here.
    std::function<void(const std::filesystem::path&)> before_conversion_for_test;

private:
    static WatchStatus status_of(const ActiveWatch& watch);

    mutable std::mutex mutex_;
    std::optional<ActiveWatch> active_;
};

}  // namespace quorvex::watch
