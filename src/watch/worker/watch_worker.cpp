#include "watch/worker/watch_worker.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/text.hpp"
#include "converter/commands/conversion_admission.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/pipeline.hpp"
#include "watch/paths/mirrored_output.hpp"
#include "watch/paths/path_below.hpp"
#include "watch/worker/file_stamp.hpp"
#include "watch/worker/watch_event.hpp"

namespace quorvex::watch {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The extension without its dot; empty when there is none or it is not UTF-8.
std::string extension_text(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    return is_valid_utf8(extension) ? extension : std::string();
}

enum class Handled { Reported, Again };

Handled handle_settled_file(const fs::path& path, const PathState& before, const WatchWorkerInputs& in) {
    const std::string extension = extension_text(path);
    if (!converter::is_supported_input_extension(extension)) {
        emit_watch_event(*in.sink, WatchSkipped{path, "Unsupported extension ." + extension});
        return Handled::Reported;
    }
    const auto mirrored = mirrored_output_path(in.folders, path, in.options.format);
    if (!mirrored) {
        in.counters->errors.fetch_add(1, std::memory_order_relaxed);
        emit_watch_event(*in.sink, WatchFailure{path, mirrored.error().outermost()});
        return Handled::Reported;
    }
    const fs::path& output = mirrored->path;
    if (in.before_conversion_for_test) in.before_conversion_for_test(output);
    const auto admitted = converter::admit_conversion(path, in.options);
    auto converted = converter::decode_and_convert(path, *mirrored, in.options);
    const PathState after = path_state(path);
    if (after.kind == PathKind::Missing) {
        // Renamed or removed under the conversion: a file that was read is
        // reported where its output went; one that was not may turn up again
        // under its folder's new name, or is forgotten.
        if (!converted) return Handled::Again;
    } else if (after != before) {
        return Handled::Again;  // what was read may be half old, half new: the new state settles again
    }
    if (!converted) {
        in.counters->errors.fetch_add(1, std::memory_order_relaxed);
        emit_watch_event(*in.sink, WatchFailure{path, converted.error().outermost()});
        return Handled::Reported;
    }
    in.counters->processed.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t saved =
        converted->originalSize > converted->newSize ? converted->originalSize - converted->newSize : 0;
    emit_watch_event(*in.sink, WatchSuccess{path, output, saved});
    return Handled::Reported;
}

struct PendingPath {
    Clock::time_point last_event;
    bool still_writing = false;
    bool missing = false;  // found gone at the last pass
};
// Path text -> its last event.
using PendingPaths = std::unordered_map<std::string, PendingPath>;

// Handles every pending path that has been quiet for the debounce time.
void run_pass(PendingPaths& pending, const WatchWorkerInputs& in) {
    const auto now = Clock::now();
    std::vector<std::string> settled;
    for (const auto& [path, entry] : pending)
        if (now - entry.last_event >= WATCH_DEBOUNCE_MS) settled.push_back(path);
    for (const std::string& path : settled) {
        PendingPath& entry = pending.at(path);
        const PathState state = path_state(path);
        if (state.kind == PathKind::Missing) {
            // Deleted or moved out of the tree, or below a folder renamed just
            // now whose notice is still on its way: looked for once more at
            // the next pass, then forgotten.
            if (entry.missing) {
                pending.erase(path);
            } else {
                entry.missing = true;
                entry.last_event = now;
            }
            continue;
        }
        if (state.kind == PathKind::NotAFile) {
            pending.erase(path);  // a folder: its files come on their own
            continue;
        }
        if (entry.still_writing) continue;  // its writer's close re-arms it
        pending.erase(path);
        if (handle_settled_file(path, state, in) == Handled::Again)
            pending.insert_or_assign(path, PendingPath{Clock::now()});
    }
}

// A folder renamed or moved inside the tree: what waits below its old name
// waits below the new one, and its output goes under the new name.
void follow_folder_rename(PendingPaths& pending, const fs::path& from, const fs::path& to) {
    std::vector<std::pair<fs::path, PendingPath>> moved;
    for (auto it = pending.begin(); it != pending.end();) {
        const auto rest = relative_below(fs::path(it->first), from);
        if (!rest || rest->empty()) {
            ++it;
            continue;
        }
        moved.emplace_back(to / *rest, PendingPath{Clock::now(), it->second.still_writing});
        it = pending.erase(it);
    }
    for (auto& [path, entry] : moved) pending.insert_or_assign(std::move(path).native(), entry);
}

}  // namespace

void forward_watch_events(Sender<WatchNotice>& events, Result<platform::FileChange> change) {
    if (!change) return;
    switch (change->kind) {
        case platform::FileChangeKind::Create:
        case platform::FileChangeKind::Modify:
            for (fs::path& path : change->paths) (void)events.send(PathChanged{std::move(path), change->still_writing});
            return;
        case platform::FileChangeKind::FolderRenamed:
            if (change->paths.size() == 2)
                (void)events.send(FolderRenamed{std::move(change->paths[0]), std::move(change->paths[1])});
            return;
        case platform::FileChangeKind::FolderGone:
            for (fs::path& path : change->paths) (void)events.send(WatchedFolderGone{std::move(path)});
            return;
        case platform::FileChangeKind::Remove:
            return;
    }
}

void watch_worker_loop(WatchWorkerInputs in) {
    PendingPaths pending;
    for (;;) {
        auto received = in.events.receive_for(WATCH_DEBOUNCE_MS);
        if (received.status == ReceiveStatus::Value) {
            if (auto* gone = std::get_if<WatchedFolderGone>(&*received.value)) {
                // Counted as ended before the page hears of it; what was pending
                // names paths that no longer lead into the watch.
                in.counters->folder_gone.store(true);
                emit_watch_event(*in.sink, WatchFailure{gone->folder, WATCHED_FOLDER_GONE});
                return;
            }
            if (auto* renamed = std::get_if<FolderRenamed>(&*received.value)) {
                follow_folder_rename(pending, renamed->from, renamed->to);
            } else {
                auto& changed = std::get<PathChanged>(*received.value);
                pending.insert_or_assign(std::move(changed.path).native(),
                                         PendingPath{Clock::now(), changed.still_writing});
            }
        } else if (received.status == ReceiveStatus::TimedOut) {
            run_pass(pending, in);
        } else {
            return;  // the watcher has released the only sender
        }
        if (in.stop.try_receive().status != ReceiveStatus::Empty) return;
    }
}

Status start_watch_worker(WatchWorkerInputs inputs) {
    try {
        std::thread(watch_worker_loop, std::move(inputs)).detach();
    } catch (const std::exception& e) {
        return fail(std::string("Failed to start the watch worker: ") + e.what());
    }
    return {};
}

}  // namespace quorvex::watch
