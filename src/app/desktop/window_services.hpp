/*
 * Implements the router's shell interface. A window must be attached for dialogs to get a parent;
 * until then they are shown with a null parent.
 */
#pragma once
// The shell services of the router, served by the real window.

#include <memory>

#include "app/desktop/bridge_router.hpp"
#include "platform/window/web_window.hpp"

namespace quorvex::desktop {

class WindowServices final : public ShellServices {
public:
    // Replaces any earlier window; later dialogs use the new one.
    void attach(std::shared_ptr<window::WebWindow> window) { window_ = std::move(window); }

    void open_dialog(const window::FileDialogOptions& options,
                     std::function<void(std::vector<std::string>)> done) override;
    void save_dialog(const window::FileDialogOptions& options,
                     std::function<void(std::optional<std::string>)> done) override;
    void message_dialog(const std::string& title, const std::string& message, std::function<void()> done) override;
    Status open_url(const std::string& url) override;

private:
    // Null when no window is attached.
    GtkWindow* parent() const { return window_ ? window_->gtk_window() : nullptr; }
    // Shared ownership keeps the window alive for as long as these services hold it.
    std::shared_ptr<window::WebWindow> window_;
};

}  // namespace quorvex::desktop
