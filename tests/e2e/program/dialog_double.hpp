#pragma once
// The shell services of the end-to-end program: the open and save dialogs
// answer from a queue the scenario fills, message dialogs close at once, and
// each of them is recorded; opening links goes to the window's own service.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/desktop/bridge_router.hpp"

namespace quorvex::e2e {

class DialogDouble final : public desktop::ShellServices {
public:
    explicit DialogDouble(desktop::ShellServices& window_services) : window_services_(window_services) {}

    // One answer per later open or save dialog, in order: a list of paths
    // (one or more), or nothing for a cancelled dialog. Main thread.
    void queue(std::optional<std::vector<std::string>> answer) { answers_.push_back(std::move(answer)); }
    // Every dialog asked for so far, oldest first (see dialog_double.cpp).
    const nlohmann::json& asked() const { return asked_; }

    void open_dialog(const window::FileDialogOptions& options,
                     std::function<void(std::vector<std::string>)> done) override;
    void save_dialog(const window::FileDialogOptions& options,
                     std::function<void(std::optional<std::string>)> done) override;
    void message_dialog(const std::string& title, const std::string& message, std::function<void()> done) override;
    Status open_url(const std::string& url) override { return window_services_.open_url(url); }

private:
    // The next queued answer; a cancel (logged) when none is left.
    std::optional<std::vector<std::string>> next_answer(const char* kind);

    desktop::ShellServices& window_services_;
    std::deque<std::optional<std::vector<std::string>>> answers_;
    nlohmann::json asked_ = nlohmann::json::array();
};

}  // namespace quorvex::e2e
