/*
 * Forwards each shell request from the router to the platform window functions, with the attached
 * window as the dialog parent. Dialog results reach the router only through the `done` callbacks
 * passed along.
 */
#include "app/desktop/window_services.hpp"

#include "platform/window/system_opener.hpp"

namespace quorvex::desktop {

void WindowServices::open_dialog(const window::FileDialogOptions& options,
                                 std::function<void(std::vector<std::string>)> done) {
    // `parent()` is nullptr until a window is attached.
    window::show_open_dialog(parent(), options, std::move(done));
}

void WindowServices::save_dialog(const window::FileDialogOptions& options,
                                 std::function<void(std::optional<std::string>)> done) {
    window::show_save_dialog(parent(), options, std::move(done));
}

void WindowServices::message_dialog(const std::string& title, const std::string& message,
                                    std::function<void()> done) {
    window::show_message_dialog(parent(), title, message, std::move(done));
}

// Needs no window; the platform's status is returned as it is.
Status WindowServices::open_url(const std::string& url) { return window::open_uri_with_default_handler(url); }

}  // namespace quorvex::desktop
