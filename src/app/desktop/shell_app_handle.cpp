/*
 * Holds the window only weakly, so the handle never keeps it alive. emit copies the pointer under
 * the lock, calls the window outside it, and returns false before attach or once the window is
 * gone.
 */
#include "app/desktop/shell_app_handle.hpp"

#include "platform/opener/open_with_default_handler.hpp"

namespace quorvex::desktop {

void ShellAppHandle::attach(std::shared_ptr<window::WebWindow> window) {
    std::lock_guard lock(mutex_);
    window_ = window;
}

bool ShellAppHandle::emit(std::string_view event, std::string payload_json) {
    std::shared_ptr<window::WebWindow> window;
    {
        std::lock_guard lock(mutex_);
        window = window_.lock();
    }
    return window && window->emit(event, std::move(payload_json));
}

Status ShellAppHandle::open_local_path(const std::string& path) {
    return platform::open_with_default_handler(path);
}

}  // namespace quorvex::desktop
