#pragma once
// The one application window: a GTK window holding a WebKit web view that
// shows the application's own page from a custom scheme. The window knows
// nothing of commands or assets: it serves its schemes, forwards page calls
// and delivers events through the narrow callbacks given at creation.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "platform/window/page_reply.hpp"
#include "platform/window/scheme_reply.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace quorvex::window {

// One call of the page: the message as JSON text and its reply.
using MessageHandler = std::function<void(const std::string& message_json, PageReply reply)>;

struct WindowOptions {
    std::string title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    bool centred = true;
    // Persistent website data (local storage) and cache of the web view.
    std::filesystem::path data_dir;
    std::filesystem::path cache_dir;
    // The page's own scheme; its origin is "<page_scheme>://localhost".
    std::string page_scheme;
    SchemeHandler page_handler;
    // The scheme that serves local files to the page.
    std::string asset_scheme;
    SchemeHandler asset_handler;
    // The global the page posts its calls through:
    // window[bridge_global].postMessage(message) returns a promise of the answer.
    std::string bridge_global;
    MessageHandler message_handler;
    // Scripts added to every load of the main frame, in this order, before the page's own.
    std::vector<std::string> user_scripts;
    // PNG bytes of the window icon (empty: none).
    std::string icon_png;
    // Runs on the main thread each time the main frame finished loading.
    std::function<void()> on_load_finished;
    // Runs on the main thread once the window has been closed and destroyed.
    std::function<void()> on_closed;
    // Runs on the main thread when the page's web process has ended (crashed,
    // killed, out of memory), with the reason in words. The page is gone until
    // reload() is called.
    std::function<void(const std::string& reason)> on_web_process_ended;
};

class WebWindow : public std::enable_shared_from_this<WebWindow> {
public:
    // Creates and shows the window and starts loading "<page_scheme>://localhost/".
    // Needs an initialised GTK; main thread only.
    static Result<std::shared_ptr<WebWindow>> create(WindowOptions options);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // Delivers an event to the page as
    // window.__QUORVEX_BRIDGE__.receive(name, payload). Any thread. Returns
    // false when the payload is no JSON or the page is not loaded.
    bool emit(std::string_view event, std::string payload_json);

    // Closes the window (which ends the main loop). Any thread.
    void close();

    // Loads the page anew (in a new web process when the last one ended). Main thread.
    void reload();
    // Puts a plain text in place of the page, drawn by the window itself (no
    // web process needed). Main thread.
    void show_message(const std::string& text);

    GtkWindow* gtk_window() const;
    // The web view, as a widget.
    GtkWidget* view_widget() const;
    // True for an address of the window's own page.
    bool is_page_uri(std::string_view uri) const;

    struct Impl;

private:
    explicit WebWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvex::window
