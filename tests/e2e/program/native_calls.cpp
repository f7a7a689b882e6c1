/*
 * Parses a page call's JSON and, when its kind starts with "e2e.", answers it through the
 * CallReply by resolving with compact JSON text or rejecting with a message; any other call
 * returns false so the caller can route it elsewhere. Shared state lives in NativeCallContext: the
 * call counter, the dialog double's queue and record, the window for screenshots, the expected
 * page-end result and the reload callback. Most kinds resolve before returning, while screenshots
 * and reloads finish later on the GLib main loop.
 */
#include "native_calls.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "common/log.hpp"
#include "storage/settings/settings_file.hpp"

namespace quorvex::e2e {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A missing key or a non-string value gives an empty string, so a call without "path" works on an
// empty path.
std::string text_of(const json& message, const char* key) {
    auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void resolve(desktop::CallReply& reply, const json& value) {
    // The replace handler turns invalid UTF-8 (for example bytes returned by e2e.readFile) into
    // U+FFFD instead of throwing from dump.
    reply.resolve(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

json file_info(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Any error from status, such as a denied search permission, reports the path as not existing.
    const bool exists = !ec && fs::exists(status);
    const bool is_file = exists && fs::is_regular_file(status);
    return {{"exists", exists},
            {"isFile", is_file},
            {"isDirectory", exists && fs::is_directory(status)},
            {"size", is_file ? static_cast<std::uint64_t>(fs::file_size(path, ec)) : 0u}};
}

json list_dir(const fs::path& path) {
    std::error_code ec;
    std::vector<std::string> names;
    // Iteration stops at the first error, and any error, even after some names were read, makes
    // the answer null; sorting keeps answers independent of directory order.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    if (ec) return nullptr;
    std::ranges::sort(names);
    return names;
}

// Screenshot names keep to letters, digits, '-', '_' and '.'.
std::string safe_name(std::string name) {
    // For example "my shot/1" becomes "my_shot_1"; an empty name becomes "shot".
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
    }
    return name.empty() ? "shot" : name;
}

// Heap-allocated because the reply must outlive take_screenshot until WebKit's asynchronous
// callback runs.
struct Snapshot {
    std::string path;
    desktop::CallReply reply;
};

void take_screenshot(const NativeCallContext& context, const std::string& name, desktop::CallReply& reply) {
    auto window = context.window.lock();
    GtkWidget* view = window ? window->view_widget() : nullptr;
    if (!view || !WEBKIT_IS_WEB_VIEW(view)) {
        reply.reject("no page to take a screenshot of");
        return;
    }
    std::error_code ec;
    fs::create_directories(context.artefacts, ec);
    // The result of create_directories is not checked; if the folder is still missing, the reply
    // fails later with "cannot write".
    auto* snapshot = new Snapshot{(fs::path(context.artefacts) / (safe_name(name) + ".png")).string(), reply};
    webkit_web_view_get_snapshot(
        WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Taking ownership first frees the Snapshot on every return path of the callback.
            std::unique_ptr<Snapshot> snapshot(static_cast<Snapshot*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!surface) {
                snapshot->reply.reject(std::string("screenshot failed: ") + (error ? error->message : "?"));
                if (error) g_error_free(error);
                return;
            }
            const auto written = cairo_surface_write_to_png(surface, snapshot->path.c_str());
            cairo_surface_destroy(surface);
            if (written != CAIRO_STATUS_SUCCESS) snapshot->reply.reject("cannot write " + snapshot->path);
            else snapshot->reply.resolve(json(snapshot->path).dump());
        },
        snapshot);
}

// One queued dialog answer: a path, a list of paths, or null (cancelled).
std::optional<std::optional<std::vector<std::string>>> dialog_answer(const json& value) {
    // Three outcomes: an outer nullopt means malformed, an inner nullopt means a cancelled dialog,
    // and a vector is the answer. For example "a.png" gives {"a.png"}, while [] or ["a", 3] is
    // malformed.
    if (value.is_null()) return std::optional<std::vector<std::string>>();
    if (value.is_string()) return std::optional(std::vector{value.get<std::string>()});
    if (!value.is_array() || value.empty()) return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& path : value) {
        if (!path.is_string()) return std::nullopt;
        paths.push_back(path.get<std::string>());
    }
    return std::optional(std::move(paths));
}

}  // namespace

bool handle_native_call(NativeCallContext& context, const std::string& message_json, desktop::CallReply& reply) {
    // Counted before parsing, so malformed and non-e2e calls count too, and e2e.calls includes
    // itself.
    ++context.calls;
    // Parsing without exceptions: invalid JSON yields a discarded value, which is not an object,
    // so the call is passed on.
    const json message = json::parse(message_json, nullptr, false);
    if (!message.is_object()) return false;
    const std::string kind = text_of(message, "kind");
    if (!kind.starts_with("e2e.")) return false;
    const fs::path path = text_of(message, "path");

    if (kind == "e2e.log") {
        log::info("quorvex_lib::e2e", "e2e log: {}", text_of(message, "text"));
        resolve(reply, nullptr);
    } else if (kind == "e2e.dialogs") {
        const auto answers = message.find("answers");
        if (answers == message.end() || !answers->is_array()) {
            reply.reject("e2e.dialogs: `answers` must be a list");
            return true;
        }
        // Answers before a bad one stay queued: ["a", 3] queues "a" and then rejects.
        for (const auto& value : *answers) {
            auto answer = dialog_answer(value);
            if (!answer) {
                reply.reject("e2e.dialogs: an answer is a path, a list of paths or null, not " + value.dump());
                return true;
            }
            context.dialogs->queue(std::move(*answer));
        }
        resolve(reply, nullptr);
    } else if (kind == "e2e.asked") {
        resolve(reply, context.dialogs->asked());
    } else if (kind == "e2e.readFile") {
        std::ifstream file(path, std::ios::binary);
        std::stringstream body;
        body << file.rdbuf();
        // A missing or unreadable file leaves the stream failed, so the answer is null rather than
        // an empty text.
        resolve(reply, file ? json(body.str()) : json(nullptr));
    } else if (kind == "e2e.fileInfo") {
        resolve(reply, file_info(path));
    } else if (kind == "e2e.listDir") {
        resolve(reply, list_dir(path));
    } else if (kind == "e2e.copyFile") {
        std::error_code ec;
        // overwrite_existing replaces a file already at "to"; errors are rejected with the
        // system's message.
        fs::copy_file(text_of(message, "from"), text_of(message, "to"), fs::copy_options::overwrite_existing, ec);
        if (ec) reply.reject("e2e.copyFile: " + ec.message());
        else resolve(reply, nullptr);
    } else if (kind == "e2e.paths") {
        auto settings = settings::settings_file_path();
        // An empty string means no settings path is known.
        resolve(reply, {{"settings", settings ? settings->string() : std::string()}});
    } else if (kind == "e2e.screenshot") {
        take_screenshot(context, text_of(message, "name"), reply);
    } else if (kind == "e2e.expectPageEnd") {
        const auto result = message.find("result");
        // Kept as JSON text; a call without "result" clears it, so an empty string means no result
        // was left.
        context.result_at_page_end = result != message.end() ? result->dump() : std::string();
        resolve(reply, nullptr);
    } else if (kind == "e2e.reload") {
        resolve(reply, nullptr);
        // After this turn, so the answer is on its way before the page goes.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) -> gboolean {
                auto* context = static_cast<NativeCallContext*>(data);
                if (context->reload_page) context->reload_page();
                return G_SOURCE_REMOVE;
            },
            &context, nullptr);
    } else if (kind == "e2e.calls") {
        // The count includes this e2e.calls call itself.
        resolve(reply, context.calls);
    } else {
        // An unknown e2e kind is still handled: it is rejected here rather than passed on.
        reply.reject("Command " + kind + " not known to the end-to-end program");
    }
    return true;
}

}  // namespace quorvex::e2e
