/*
 * Checks that each JSON message from the page carries a text `kind`, then sends it down one of two
 * paths. "invoke" goes straight to the command table. Every other kind must first pass
 * check_permission for this window's label, and is then served by a ShellServices call or by the
 * scoped folder listing. Each path answers through the CallReply it was given, either resolving
 * with JSON text or rejecting with a message. Malformed fields are rejected before any service
 * runs. The open and save dialogs share one reader of their options.
 */
#include "app/desktop/bridge_router.hpp"

#include <nlohmann/json.hpp>

#include "app/command_call_json.hpp"
#include "app/desktop/folder_listing.hpp"
#include "app/desktop/opener_rule.hpp"
#include "app/desktop/permissions.hpp"

namespace quorvex::desktop {

namespace {

using nlohmann::json;

// A string field of the message, or nothing when absent or of another type.
std::optional<std::string> string_field(const json& object, const char* key) {
    auto it = object.find(key);
    // A key holding a number or null gives nothing, the same as a missing key.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A missing or null `options` gives the defaults. Each known key may also be missing or null to
// keep its default. A key of the wrong type fails the whole call with the first such error,
// checked in the order directory, multiple, title, defaultPath, filters.
Result<window::FileDialogOptions> dialog_options(const json& message) {
    window::FileDialogOptions options;
    auto it = message.find("options");
    if (it == message.end() || it->is_null()) return options;
    const json& o = *it;
    if (!o.is_object()) return fail("Invalid dialog options: expected an object");
    auto flag = [&](const char* key, bool& out) -> Status {
        auto f = o.find(key);
        if (f == o.end() || f->is_null()) return {};
        if (!f->is_boolean()) return fail(std::string("Invalid dialog options: `") + key + "` must be true or false");
        out = f->get<bool>();
        return {};
    };
    auto text = [&](const char* key, std::string& out) -> Status {
        auto f = o.find(key);
        if (f == o.end() || f->is_null()) return {};
        if (!f->is_string()) return fail(std::string("Invalid dialog options: `") + key + "` must be text");
        out = f->get<std::string>();
        return {};
    };
    if (auto s = flag("directory", options.directory); !s) return std::unexpected(s.error());
    if (auto s = flag("multiple", options.multiple); !s) return std::unexpected(s.error());
    if (auto s = text("title", options.title); !s) return std::unexpected(s.error());
    if (auto s = text("defaultPath", options.default_path); !s) return std::unexpected(s.error());
    if (auto f = o.find("filters"); f != o.end() && !f->is_null()) {
        if (!f->is_array()) return fail("Invalid dialog options: `filters` must be a list");
        // Each filter must be an object, but inside it the rules are looser: a missing or non-text
        // name becomes empty, and an `extensions` that is not a list, or items in it that are not
        // text, are skipped rather than refused. For example {"name":1,"extensions":["png",2]}
        // yields the name "" and the extensions ["png"].
        for (const auto& entry : *f) {
            window::FileFilter filter;
            if (!entry.is_object()) return fail("Invalid dialog options: a filter must be an object");
            filter.name = string_field(entry, "name").value_or("");
            auto exts = entry.find("extensions");
            if (exts != entry.end() && exts->is_array()) {
                for (const auto& ext : *exts) {
                    if (ext.is_string()) filter.extensions.push_back(ext.get<std::string>());
                }
            }
            options.filters.push_back(std::move(filter));
        }
    }
    return options;
}

}  // namespace

BridgeRouter::BridgeRouter(app::CommandTable& commands, ShellServices& services, FolderScope fs_scope,
                           std::string window_label)
    : commands_(commands), services_(services), fs_scope_(std::move(fs_scope)), window_label_(std::move(window_label)) {}

void BridgeRouter::handle(const std::string& message_json, CallReply reply) {
    json message = app::parse_call_message(message_json);
    // Unparseable text and a non-object, such as an array, get the same rejection as a missing
    // `kind`.
    if (message.is_discarded() || !message.is_object()) {
        reply.reject("Invalid call: expected an object with a `kind`");
        return;
    }
    const auto kind = string_field(message, "kind");
    if (!kind) {
        reply.reject("Invalid call: expected an object with a `kind`");
        return;
    }
    // This kind is routed before check_permission runs, so that check is never applied to it here.
    if (*kind == "invoke") {
        invoke(message, std::move(reply));
        return;
    }
    // Every other kind needs the window's grant. A refusal is sent with its outermost message, and
    // no service is reached.
    if (auto allowed = check_permission(window_label_, *kind); !allowed) {
        reply.reject(allowed.error().outermost());
        return;
    }
    if (*kind == "dialog.open") open_dialog(message, std::move(reply));
    else if (*kind == "dialog.save") save_dialog(message, std::move(reply));
    else if (*kind == "dialog.message") message_dialog(message, std::move(reply));
    else if (*kind == "fs.readDir") read_dir(message, std::move(reply));
    else if (*kind == "opener.openUrl") open_url(message, std::move(reply));
    else reply.reject("Command " + *kind + " not allowed by ACL");  // granted but not served here (events)
}

void BridgeRouter::invoke(const json& message, CallReply reply) {
    const auto name = string_field(message, "cmd");
    if (!name) {
        reply.reject("Invalid call: `cmd` must be the command name");
        return;
    }
    auto args_it = message.find("args");
    // A missing `args` becomes an empty object. Any other value, even null or a number, is passed
    // on as it is.
    json args = args_it == message.end() ? json::object() : *args_it;
    // The table answers through the responder on its own thread; the page
    // receives the result as compact JSON text.
    app::Responder responder = [reply](bool ok, std::string body) {
        if (ok) {
            reply.resolve(json(std::move(body)).dump(-1, ' ', false, json::error_handler_t::replace));
        } else {
            reply.reject(std::move(body));
        }
    };
    // A false return from the table is answered here as an unknown command.
    if (!commands_.invoke_handler(*name, app::CallPayload(std::move(args)), std::move(responder))) {
        reply.reject("Command " + *name + " not found");
    }
}

void BridgeRouter::open_dialog(const json& message, CallReply reply) {
    auto options = dialog_options(message);
    if (!options) {
        reply.reject(options.error().outermost());
        return;
    }
    // The flag is copied out because the callback must not depend on options, which is local to
    // this call.
    const bool multiple = options->multiple;
    services_.open_dialog(*options, [reply, multiple](std::vector<std::string> paths) {
        // An empty selection resolves as JSON null. With `multiple` set the page gets an array of
        // paths; otherwise it gets only the first path, as a string.
        if (paths.empty()) reply.resolve("null");
        else if (multiple) reply.resolve(json(paths).dump(-1, ' ', false, json::error_handler_t::replace));
        else reply.resolve(json(paths.front()).dump(-1, ' ', false, json::error_handler_t::replace));
    });
}

void BridgeRouter::save_dialog(const json& message, CallReply reply) {
    auto options = dialog_options(message);
    if (!options) {
        reply.reject(options.error().outermost());
        return;
    }
    services_.save_dialog(*options, [reply](std::optional<std::string> path) {
        // No path resolves as null; a path resolves as a JSON string.
        reply.resolve(path ? json(*path).dump(-1, ' ', false, json::error_handler_t::replace) : "null");
    });
}

void BridgeRouter::message_dialog(const json& message, CallReply reply) {
    // The message may be any JSON value. Text is shown as it is, anything else as its JSON text,
    // and a missing message as "null", the dump of a default json.
    auto text = message.contains("message") ? message["message"] : json();
    std::string shown = text.is_string() ? text.get<std::string>() : text.dump();
    // The title falls back to "Quorvex" when it is absent or not text. The call resolves null only
    // once the dialog reports done.
    services_.message_dialog(string_field(message, "title").value_or("Quorvex"), shown,
                             [reply] { reply.resolve("null"); });
}

void BridgeRouter::read_dir(const json& message, CallReply reply) {
    const auto path = string_field(message, "path");
    if (!path) {
        reply.reject("Invalid call: `path` must be text");
        return;
    }
    // The listing checks the path against fs_scope_ itself and returns finished JSON, which is
    // resolved without another encoding.
    auto listing = list_folder_json(fs_scope_, *path);
    if (!listing) {
        reply.reject(listing.error().outermost());
        return;
    }
    reply.resolve(std::move(*listing));
}

void BridgeRouter::open_url(const json& message, CallReply reply) {
    const auto url = string_field(message, "url");
    if (!url) {
        reply.reject("Invalid call: `url` must be text");
        return;
    }
    // The address must pass check_opener_address before the shell is asked to open it. Either
    // failure rejects with its outermost message.
    if (auto allowed = check_opener_address(*url); !allowed) {
        reply.reject(allowed.error().outermost());
        return;
    }
    if (auto opened = services_.open_url(*url); !opened) {
        reply.reject(opened.error().outermost());
        return;
    }
    reply.resolve("null");
}

}  // namespace quorvex::desktop
