#pragma once
// What the watch tests share: an event sink that records "watch-event"
// payloads, small PNG files, and waiting with generous time-outs.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/event_sink.hpp"
#include "converter/commands/test_images.hpp"
#include "support/file_bytes.hpp"

namespace quorvex::watch::testing {

using namespace std::chrono_literals;

inline constexpr auto WAIT_LIMIT = std::chrono::seconds(120);
// Long enough for a few worker passes: what has not arrived by then never will.
inline constexpr auto SETTLE_TIME = std::chrono::milliseconds(1500);

class CapturingSink final : public EventSink {
public:
    bool emit(std::string_view event, std::string payload_json) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            names_.emplace_back(event);
            events_.push_back(nlohmann::json::parse(payload_json));
            hook = on_emit;
        }
        changed_.notify_all();
        if (hook) hook();
        return true;
    }
    std::vector<nlohmann::json> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex_);
        return names_;
    }
    // Waits until at least `count` events have arrived.
    bool wait_for_count(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, WAIT_LIMIT, [&] { return events_.size() >= count; });
    }

    std::function<void()> on_emit;  // set before the watch starts; runs on the worker

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> names_;
    std::vector<nlohmann::json> events_;
};

inline std::vector<std::uint8_t> png_bytes(std::uint32_t seed, std::uint32_t side = 16) {
    quorvex::testing::PngSpec spec;
    spec.width = side;
    spec.height = side;
    spec.seed = seed;
    return quorvex::testing::make_png(spec);
}

inline void write_png(const std::filesystem::path& path, std::uint32_t seed = 1, std::uint32_t side = 16) {
    test::write_file_bytes(path, png_bytes(seed, side));
}

inline bool wait_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

}  // namespace quorvex::watch::testing
