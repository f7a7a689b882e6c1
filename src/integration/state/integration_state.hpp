#pragma once
// The file the desktop program was started with, handed to the page once.

#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvex::integration {

class IntegrationState {
public:
    explicit IntegrationState(std::optional<std::filesystem::path> initial_file)
        : initial_file_(std::move(initial_file)) {}

    // The launch file on the first call; nothing on every later call.
    std::optional<std::filesystem::path> take_initial_file() {
        std::lock_guard lock(mutex_);
        return std::exchange(initial_file_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<std::filesystem::path> initial_file_;
};

}  // namespace quorvex::integration
