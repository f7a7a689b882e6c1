#include "watch/worker/watch_worker.hpp"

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

std::string stem_text(const fs::path& path) {
    const std::string stem = path.stem().string();
    return stem.empty() || !is_valid_utf8(stem) ? std::string("output") : stem;
}

void handle_settled_path(const fs::path& path, const WatchWorkerInputs& in) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;  // gone, a folder, or unreadable
    const std::string extension = extension_text(path);
    if (!converter::is_supported_input_extension(extension)) {
        emit_watch_event(*in.sink, WatchSkipped{path, "Unsupported extension ." + extension});
        return;
    }
    // Sub-folders are not rebuilt: every output lands in the output folder.
    const fs::path output = in.output_dir / (stem_text(path) + "." + records::extension_of(in.options.format));
    const auto admitted = converter::admit_conversion(path, in.options);
    auto converted = converter::decode_and_convert(path, output, in.options);
    if (!converted) {
        in.counters->errors.fetch_add(1, std::memory_order_relaxed);
        emit_watch_event(*in.sink, WatchFailure{path, converted.error().outermost()});
        return;
    }
    in.counters->processed.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t saved =
        converted->originalSize > converted->newSize ? converted->originalSize - converted->newSize : 0;
    emit_watch_event(*in.sink, WatchSuccess{path, output, saved});
}

// Handles every pending path that has been quiet for the debounce time.
// Path text -> time of its last event.
using PendingPaths = std::unordered_map<std::string, Clock::time_point>;

void run_pass(PendingPaths& pending, const WatchWorkerInputs& in) {
    const auto now = Clock::now();
    std::vector<std::string> settled;
    for (const auto& [path, last_event] : pending)
        if (now - last_event >= WATCH_DEBOUNCE_MS) settled.push_back(path);
    for (const std::string& path : settled) {
        pending.erase(path);
        handle_settled_path(fs::path(path), in);
    }
}

}  // namespace

void forward_watch_events(Sender<fs::path>& events, Result<platform::FileChange> change) {
    if (!change) return;
    if (change->kind != platform::FileChangeKind::Create && change->kind != platform::FileChangeKind::Modify) return;
    for (fs::path& path : change->paths) (void)events.send(std::move(path));
}

void watch_worker_loop(WatchWorkerInputs in) {
    PendingPaths pending;
    for (;;) {
        auto received = in.events.receive_for(WATCH_DEBOUNCE_MS);
        if (received.status == ReceiveStatus::Value) {
            pending.insert_or_assign(std::move(*received.value).native(), Clock::now());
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
