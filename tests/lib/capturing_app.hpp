#pragma once
// An application handle that records events and opened paths, and the
// calls of a command table as futures.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app_handle.hpp"
#include "lib/command_table.hpp"

namespace quorvex::testing {

struct Event {
    std::string name;
    std::string payload;
    nlohmann::json json() const { return nlohmann::json::parse(payload); }
};

class CapturingApp final : public app::AppHandle {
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

    integration::UpdateSource update_source() const override { return update; }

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
    integration::UpdateSource update = AppHandle::update_source();  // set before the calls start

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    std::vector<std::string> opened_;
    int attempts_ = 0;
};

struct Answer {
    bool ok = false;
    std::string body;
    nlohmann::json json() const { return nlohmann::json::parse(body); }
};

// Starts one call; the future holds its answer. An unknown name answers the
// shell's not-found text, as the shell would.
inline std::future<Answer> start_call(app::CommandTable& table, const std::string& name, app::CallPayload payload) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    const bool handled = table.invoke_handler(name, std::move(payload), [promise](bool ok, std::string body) {
        promise->set_value(Answer{ok, std::move(body)});
    });
    if (!handled) promise->set_value(Answer{false, "Command " + name + " not found"});
    return future;
}

inline Answer call(app::CommandTable& table, const std::string& name, app::CallPayload payload = nlohmann::json::object()) {
    return start_call(table, name, std::move(payload)).get();
}

}  // namespace quorvex::testing
