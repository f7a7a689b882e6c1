#include "scenario_hooks.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glib.h>

#include "common/log.hpp"
#include "dialog_double.hpp"
#include "native_calls.hpp"

namespace quorvex::e2e {

namespace {

constexpr const char* kTarget = "quorvex_lib::e2e";

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Closes the window once the runner's close file exists (at once without one).
void close_when_told(const std::shared_ptr<window::WebWindow>& window) {
    struct Waiter {
        std::weak_ptr<window::WebWindow> window;
        std::string close_file;
    };
    auto* waiter = new Waiter{window, env_or_empty("QUORVEX_E2E_CLOSE_FILE")};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 100,
        [](gpointer data) -> gboolean {
            auto* w = static_cast<Waiter*>(data);
            std::error_code ec;
            if (!w->close_file.empty() && !std::filesystem::exists(w->close_file, ec)) return G_SOURCE_CONTINUE;
            if (auto window = w->window.lock()) window->close();
            return G_SOURCE_REMOVE;
        },
        waiter, [](gpointer data) { delete static_cast<Waiter*>(data); });
}

void run_script(const std::shared_ptr<window::WebWindow>& window) {
    const std::string script_path = env_or_empty("QUORVEX_E2E_SCRIPT");
    std::ifstream file(script_path, std::ios::binary);
    std::stringstream body;
    body << file.rdbuf();
    if (script_path.empty() || !file) {
        log::warn(kTarget, "e2e script failed: cannot read \"{}\"", script_path);
        close_when_told(window);
        return;
    }
    log::info(kTarget, "e2e script started");
    window->call_async_function(body.str(), [weak = std::weak_ptr(window)](Result<std::string> result) {
        if (result) log::info(kTarget, "e2e result: {}", *result);
        else log::warn(kTarget, "e2e script failed: {}", result.error().outermost());
        if (auto w = weak.lock()) close_when_told(w);
    });
}

}  // namespace

desktop::StartupHooks scenario_hooks() {
    // Lives until the process ends, as the shell does.
    static NativeCallContext context{.dialogs = nullptr, .window = {}, .artefacts = env_or_empty("QUORVEX_E2E_ARTEFACTS")};
    static bool started = false;

    desktop::StartupHooks hooks;
    hooks.services = [](desktop::ShellServices& window_services) {
        auto dialogs = std::make_unique<DialogDouble>(window_services);
        context.dialogs = dialogs.get();
        return std::unique_ptr<desktop::ShellServices>(std::move(dialogs));
    };
    hooks.page_call = [](const std::string& message, desktop::CallReply& reply) {
        return handle_native_call(context, message, reply);
    };
    // The script runs once, on the first load; a reload of the page does not restart it.
    hooks.page_loaded = [](const std::shared_ptr<window::WebWindow>& window) {
        context.window = window;
        if (started) return;
        started = true;
        run_script(window);
    };
    return hooks;
}

}  // namespace quorvex::e2e
