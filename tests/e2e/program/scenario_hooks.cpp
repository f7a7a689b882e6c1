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

// The script's runs: once on the first load, and again on the load that
// follows a reload after the page's web process ended (the running script ends
// with its page).
struct ScriptRuns {
    bool waiting_for_load = true;
    int page_ends = 0;
    int reloads = 0;  // asked for by the script (e2e.reload)
};
ScriptRuns runs;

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
    const int page_ends_before = runs.page_ends;
    const int ends_before = runs.page_ends + runs.reloads;
    window->call_async_function(body.str(), [weak = std::weak_ptr(window), ends_before,
                                             page_ends_before](Result<std::string> result) {
        if (result) {
            log::info(kTarget, "e2e result: {}", *result);
            if (auto w = weak.lock()) close_when_told(w);
            return;
        }
        // A script whose page's process ended fails too; the process's end may be
        // reported a moment later, so the failure waits for it.
        struct Failure {
            std::weak_ptr<window::WebWindow> window;
            std::string error;
            int ends_before;
            int page_ends_before;
        };
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 1000,
            [](gpointer data) -> gboolean {
                auto* f = static_cast<Failure*>(data);
                if (runs.page_ends + runs.reloads > f->ends_before) {
                    log::info(kTarget, "e2e script interrupted: {}",
                              runs.page_ends > f->page_ends_before ? "the page's web process ended" : "the page was loaded anew");
                } else {
                    log::warn(kTarget, "e2e script failed: {}", f->error);
                    if (auto w = f->window.lock()) close_when_told(w);
                }
                return G_SOURCE_REMOVE;
            },
            new Failure{weak, result.error().outermost(), ends_before, page_ends_before},
            [](gpointer data) { delete static_cast<Failure*>(data); });
    });
}

// The page will not come back: the phase ends with the result the script left
// for this case (e2e.expectPageEnd), or fails.
void finish_without_page(NativeCallContext& context) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 1500,
        [](gpointer data) -> gboolean {
            auto* context = static_cast<NativeCallContext*>(data);
            if (context->result_at_page_end.empty()) {
                log::warn(kTarget, "e2e script failed: the page's web process ended and the page did not come back");
            } else {
                log::info(kTarget, "e2e result: {}", context->result_at_page_end);
            }
            if (auto w = context->window.lock()) close_when_told(w);
            return G_SOURCE_REMOVE;
        },
        &context, nullptr);
}

}  // namespace

desktop::StartupHooks scenario_hooks() {
    // Lives until the process ends, as the shell does.
    static NativeCallContext context{.dialogs = nullptr,
                                     .window = {},
                                     .artefacts = env_or_empty("QUORVEX_E2E_ARTEFACTS"),
                                     .result_at_page_end = {},
                                     .reload_page = {},
                                     .calls = 0};

    desktop::StartupHooks hooks;
    hooks.services = [](desktop::ShellServices& window_services) {
        auto dialogs = std::make_unique<DialogDouble>(window_services);
        context.dialogs = dialogs.get();
        return std::unique_ptr<desktop::ShellServices>(std::move(dialogs));
    };
    hooks.page_call = [](const std::string& message, desktop::CallReply& reply) {
        return handle_native_call(context, message, reply);
    };
    // The script runs on the first load; a reload of the page does not restart
    // it, unless the reload follows the end of the page's web process.
    hooks.page_loaded = [](const std::shared_ptr<window::WebWindow>& window) {
        context.window = window;
        if (!runs.waiting_for_load) return;
        runs.waiting_for_load = false;
        run_script(window);
    };
    context.reload_page = [] {
        auto window = context.window.lock();
        if (!window) return;
        ++runs.reloads;
        runs.waiting_for_load = true;
        window->reload();
    };
    hooks.web_process_ended = [](bool reloading) {
        ++runs.page_ends;
        if (reloading) runs.waiting_for_load = true;
        else finish_without_page(context);
    };
    return hooks;
}

}  // namespace quorvex::e2e
