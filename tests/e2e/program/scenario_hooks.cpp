#include "scenario_hooks.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glib.h>

#include "common/log.hpp"
#include "dialog_double.hpp"
#include "native_calls.hpp"
#include "support/script_contexts.hpp"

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
            // The window process must never have started its script engine.
            log::info(kTarget, "e2e script contexts in the window process: {}", test::script_contexts_made());
            if (auto window = w->window.lock()) window->close();
            return G_SOURCE_REMOVE;
        },
        waiter, [](gpointer data) { delete static_cast<Waiter*>(data); });
}

// The script's runs: once on the first load, and again on the load that
// follows a reload after the page's web process ended, or one the script asked
// for (the running script ends with its page).
struct ScriptRuns {
    bool waiting_for_load = true;
    int started = 0;  // runs begun
    int live = 0;     // the run whose reports count (0: none, its page ended)

    void interrupt(const char* why) {
        if (live) log::info(kTarget, "e2e script interrupted: {}", why);
        live = 0;
    }
};
ScriptRuns runs;

// The scenario's script, added to every load of the page: once the page has
// loaded, it asks whether it should run, runs as the body of an async function
// and reports its settled value or error through the bridge. The window reads
// no script values itself.
std::string page_script(const std::string& body) {
    return "(async () => {\n"
           "  const report = (message) => window.__QUORVEX_NATIVE__.postMessage(message);\n"
           "  if (document.readyState !== 'complete')\n"
           "    await new Promise((resolve) => addEventListener('load', resolve, {once: true}));\n"
           "  const run = await report({kind: 'e2e.begin'});\n"
           "  if (!run) return;\n"
           "  let value;\n"
           "  try {\n"
           "    value = await (async () => {\n" + body + "\n})();\n"
           "  } catch (error) {\n"
           "    await report({kind: 'e2e.failed', run, error: String(error && error.message || error)});\n"
           "    return;\n"
           "  }\n"
           "  await report({kind: 'e2e.done', run, value: value === undefined ? 'null' : JSON.stringify(value)});\n"
           "})();";
}

// A script that fails to start (it does not parse) reports nothing: this long
// after the load, the phase fails instead of waiting for its deadline.
constexpr guint kStartSeconds = 30;

void fail_unless_started(const std::shared_ptr<window::WebWindow>& window) {
    struct Start {
        std::weak_ptr<window::WebWindow> window;
        int started;
    };
    g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kStartSeconds,
        [](gpointer data) -> gboolean {
            auto* start = static_cast<Start*>(data);
            if (runs.waiting_for_load && runs.started == start->started) {
                log::warn(kTarget, "e2e script failed: it did not start (does it parse?)");
                if (auto w = start->window.lock()) close_when_told(w);
            }
            return G_SOURCE_REMOVE;
        },
        new Start{window, runs.started}, [](gpointer data) { delete static_cast<Start*>(data); });
}

// The script's own calls: e2e.begin (answered with the run's number, or null
// when this load is not to run it), e2e.done {run, value} and e2e.failed {run, error}.
bool handle_script_report(const NativeCallContext& context, const std::string& message_json, desktop::CallReply& reply) {
    const auto message = nlohmann::json::parse(message_json, nullptr, false);
    if (!message.is_object()) return false;
    const std::string kind = message.value("kind", "");
    if (kind == "e2e.begin") {
        if (!runs.waiting_for_load) {
            reply.resolve("null");
            return true;
        }
        runs.waiting_for_load = false;
        runs.live = ++runs.started;
        log::info(kTarget, "e2e script started");
        reply.resolve(std::to_string(runs.live));
        return true;
    }
    if (kind != "e2e.done" && kind != "e2e.failed") return false;
    reply.resolve("null");
    if (message.value("run", 0) != runs.live) return true;  // a run that ended with its page
    runs.live = 0;
    if (kind == "e2e.done") log::info(kTarget, "e2e result: {}", message.value("value", "null"));
    else log::warn(kTarget, "e2e script failed: {}", message.value("error", ""));
    if (auto w = context.window.lock()) close_when_told(w);
    return true;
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
        if (handle_script_report(context, message, reply)) return true;
        return handle_native_call(context, message, reply);
    };
    const std::string script_path = env_or_empty("QUORVEX_E2E_SCRIPT");
    std::ifstream file(script_path, std::ios::binary);
    std::stringstream body;
    body << file.rdbuf();
    const bool readable = !script_path.empty() && file;
    if (readable) hooks.page_script = page_script(body.str());
    hooks.page_loaded = [readable, script_path](const std::shared_ptr<window::WebWindow>& window) {
        context.window = window;
        if (!readable) {
            log::warn(kTarget, "e2e script failed: cannot read \"{}\"", script_path);
            close_when_told(window);
        } else if (runs.waiting_for_load) {
            fail_unless_started(window);
        }
    };
    context.reload_page = [] {
        auto window = context.window.lock();
        if (!window) return;
        runs.interrupt("the page was loaded anew");
        runs.waiting_for_load = true;
        window->reload();
    };
    hooks.web_process_ended = [](bool reloading) {
        runs.interrupt("the page's web process ended");
        if (reloading) runs.waiting_for_load = true;
        else finish_without_page(context);
    };
    return hooks;
}

}  // namespace quorvex::e2e
