/*
 * When an environment variable names an end-to-end script, reads the whole file and runs it as an
 * async function in the window's page. It logs the result or the error, then closes the window
 * after a delay taken from a second variable. An unreadable script also leads to the close.
 */
#include "lib/desktop/e2e_hook.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <glib.h>

#include "common/log.hpp"

namespace quorvex::desktop {

namespace {

constexpr const char* kTarget = "quorvex_lib::e2e";

void close_later(const std::shared_ptr<window::WebWindow>& window) {
    const char* delay_text = std::getenv("QUORVEX_E2E_CLOSE_DELAY_MS");
    // An unset or non-numeric delay gives strtoul's 0, meaning no delay.
    const unsigned delay = delay_text ? static_cast<unsigned>(std::strtoul(delay_text, nullptr, 10)) : 0u;
    // A weak pointer kept on the heap lets the timer skip a window that is already gone. GLib's
    // destroy callback deletes it once the source is removed.
    auto* weak = new std::weak_ptr<window::WebWindow>(window);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, delay,
        [](gpointer data) -> gboolean {
            if (auto w = static_cast<std::weak_ptr<window::WebWindow>*>(data)->lock()) w->close();
            return G_SOURCE_REMOVE;
        },
        weak, [](gpointer data) { delete static_cast<std::weak_ptr<window::WebWindow>*>(data); });
}

}  // namespace

bool e2e_requested() { return std::getenv("QUORVEX_E2E_SCRIPT") != nullptr; }

void run_e2e_script(const std::shared_ptr<window::WebWindow>& window) {
    // Only the first call in the process runs the script.
    static bool started = false;
    if (started || !e2e_requested()) return;
    started = true;
    std::ifstream file(std::getenv("QUORVEX_E2E_SCRIPT"), std::ios::binary);
    std::stringstream body;
    body << file.rdbuf();
    if (!file) {
        log::warn(kTarget, "e2e script unreadable: {}", std::getenv("QUORVEX_E2E_SCRIPT"));
        close_later(window);
        return;
    }
    log::info(kTarget, "e2e script started");
    window->call_async_function(body.str(), [weak = std::weak_ptr(window)](Result<std::string> result) {
        if (result) log::info(kTarget, "e2e result: {}", *result);
        else log::warn(kTarget, "e2e script failed: {}", result.error().outermost());
        if (auto w = weak.lock()) close_later(w);
    });
}

}  // namespace quorvex::desktop
