#pragma once
// Records the events a command emits and the paths it asks to open, so a
// test can wait for and look at them.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/event_sink.hpp"
#include "common/path_opener.hpp"

namespace quorvex::test {

struct Event {
    std::string name;
    std::string payload;
    nlohmann::json json() const { return nlohmann::json::parse(payload); }
};

// `Interface` is what the code under test takes: the engine's sink and
// opener, or the desktop's application handle that joins them.
template <class Interface>
class Capturing : public Interface {
public:
    bool emit(std::string_view event, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        ++attempts_;
        if (fail_emits) return false;
        events_.push_back({std::string(event), std::move(payload_json)});
        changed_.notify_all();
        return true;
    }
    Status open_local_path(const std::string& path) override {
        std::lock_guard lock(mutex_);
        opened_.push_back(path);
        if (!open_error.empty()) return fail(open_error);
        return {};
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Event> events_named(const std::string& name) const {
        std::vector<Event> found;
        for (auto& e : events())
            if (e.name == name) found.push_back(e);
        return found;
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    int emit_attempts() const {
        std::lock_guard lock(mutex_);
        return attempts_;
    }
    // Waits until some event named `name` has arrived; false after the timeout.
    bool wait_for_event(const std::string& name, std::chrono::seconds timeout = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (auto& e : events_)
                if (e.name == name) return true;
            return false;
        });
    }

    bool fail_emits = false;   // set before the calls start
    std::string open_error;    // non-empty: the opener fails with it

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    std::vector<std::string> opened_;
    int attempts_ = 0;
};

struct SinkAndOpener : EventSink, PathOpener {};
using CapturingSink = Capturing<SinkAndOpener>;

// A command's answer as the page sees it: compact JSON, or the error text.
struct Answer {
    bool ok = false;
    std::string body;
    nlohmann::json json() const { return nlohmann::json::parse(body); }
};

}  // namespace quorvex::test
