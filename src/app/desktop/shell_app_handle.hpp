#pragma once
// The command bodies' view of the application, over the window: events to
// the page and the system opener. Exists before the window does (the command
// table is created first); events sent before it is attached are not delivered.

#include <memory>
#include <mutex>

#include "app/app_handle.hpp"
#include "platform/window/web_window.hpp"

namespace quorvex::desktop {

class ShellAppHandle final : public app::AppHandle {
public:
    void attach(std::shared_ptr<window::WebWindow> window);
    bool emit(std::string_view event, std::string payload_json) override;
    Status open_local_path(const std::string& path) override;

private:
    std::mutex mutex_;
    std::weak_ptr<window::WebWindow> window_;
};

}  // namespace quorvex::desktop
