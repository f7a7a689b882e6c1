/*
 * Builds the application's one GTK window around a WebKit view that shows a page served from its
 * own URI scheme, and links page and program without script values. The injected bridge script
 * posts each call to /bridge, where the message handler answers it through PageReply. It also
 * long-polls /events; Impl holds that waiting request and answers it with queued events.
 * Navigation is kept to the page origin and new windows are refused. File drops reach the page as
 * drag-enter, drag-over, drag-leave and drag-drop events. Impl is owned by WebWindow and is the
 * user data of the signal and page-scheme callbacks; emit and close post their work to the main
 * thread.
 */
#include "platform/window/web_window.hpp"

#include <atomic>
#include <deque>
#include <exception>
#include <functional>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "platform/window/main_thread.hpp"
#include "platform/window/scheme_answer.hpp"
#include "platform/window/uri_list.hpp"

namespace quorvex::window {

namespace {

// The only drop format used: advertised as the window's target and asked for on enter and on drop.
constexpr const char* kUriListTarget = "text/uri-list";

// The page's calls are POST requests to its own scheme, each answered as that
// request's response; events travel as the answer to the page's one waiting
// request for them. No script value is ever made in this process: WebKit's
// script engine here (which reading a script message or a script's result
// starts) has faulted the whole window under load.
constexpr std::string_view kBridgePath = "/bridge";
constexpr std::string_view kEventsPath = "/events";
// Events wait for the page's next request; a page that stops asking loses the oldest.
constexpr std::size_t kMaxQueuedEvents = 10000;

// Gives the page `window[<global>].postMessage(message)`, a promise of the
// call's value or of an Error with the call's error text, and delivers events
// to `window.__QUORVEX_BRIDGE__.receive(name, payload)`.
std::string bridge_script(const std::string& global, const std::string& origin) {
    using nlohmann::json;
    const std::string calls = json(origin + std::string(kBridgePath)).dump();
    const std::string events = json(origin + std::string(kEventsPath)).dump();
    // A non-ok response, such as the 403 or 500 answers, rejects with its body text as the Error
    // message. The global is a non-writable frozen object. The events poll starts again right
    // after each answer, or one second after a failed request.
    return "(function(){'use strict';"
           "var request=function(address,body){"
           "return fetch(address,{method:'POST',body:body,cache:'no-store'}).then(function(response){"
           "return response.text().then(function(text){if(response.ok)return JSON.parse(text);throw new Error(text);});});};"
           "var post=function(message){return request(" + calls + ",JSON.stringify(message));};"
           "Object.defineProperty(window," + json(global).dump() + ",{value:Object.freeze({postMessage:post})});"
           "var deliver=function(list){list.forEach(function(event){var b=window.__QUORVEX_BRIDGE__;"
           "if(!b||typeof b.receive!=='function')return;"
           "try{b.receive(event[0],event[1]);}catch(error){console.error(error);}});};"
           "var poll=function(){request(" + events + ",'{}').then(function(list){deliver(list);poll();},"
           "function(){setTimeout(poll,1000);});};"
           "poll();"
           "})();";
}

// Injected into the top frame only, at document start, so the bridge exists before any page script
// runs.
void add_script(WebKitUserContentManager* content, const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// Reads the whole POST body synchronously in 64 KiB chunks; end of stream or a read error (got <=
// 0) stops it with what was read so far, and a request without a body gives an empty string.
std::string request_body(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return body;
    char buffer[64 * 1024];
    for (;;) {
        const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
        if (got <= 0) break;
        body.append(buffer, static_cast<std::size_t>(got));
    }
    g_object_unref(stream);
    return body;
}

// Lets the page's subframes keep blank documents, which share its origin.
bool is_blank_document(std::string_view uri) {
    return uri == "about:blank" || uri == "about:srcdoc";
}

// A deferred answer is made on GLib's worker threads, so a slow one (a
// thumbnail decoded from a photo) never holds up the window.
struct DeferredAnswer {
    std::function<SchemeReply()> make;
    SchemeReply reply;
};

// The task has no source object, so its completion callback runs on the main context of the thread
// that made it, where finish_scheme_request must run; the request keeps a reference until that
// callback releases it.
void finish_later(WebKitURISchemeRequest* request, std::function<SchemeReply()> make) {
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* request = static_cast<WebKitURISchemeRequest*>(data);
            auto* answer = static_cast<DeferredAnswer*>(g_task_get_task_data(G_TASK(result)));
            finish_scheme_request(request, std::move(answer->reply));
            g_object_unref(request);
        },
        g_object_ref(request));
    // The task data is freed with the task, after the completion callback has moved the reply out.
    g_task_set_task_data(task, new DeferredAnswer{std::move(make), {}},
                         [](gpointer p) { delete static_cast<DeferredAnswer*>(p); });
    g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
        auto* answer = static_cast<DeferredAnswer*>(data);
        // An exception from the maker becomes status 500, which finish_scheme_request turns into a
        // failed load with the exception text.
        try {
            answer->reply = answer->make();
        } catch (const std::exception& e) {
            answer->reply.status = 500;
            answer->reply.error = e.what();
        }
        g_task_return_boolean(task, TRUE);
    });
    // g_task_run_in_thread keeps its own reference while the task runs, so dropping this one does
    // not end it.
    g_object_unref(task);
}

// Runs the scheme's handler on the main thread and passes a missing path as "/". When `deferred`
// is set, the reply's other fields are ignored and the reply made later by `deferred` is used.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& handler = *static_cast<const SchemeHandler*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    SchemeReply reply = handler(path ? path : "/");
    if (reply.deferred) {
        finish_later(request, std::move(reply.deferred));
        return;
    }
    finish_scheme_request(request, std::move(reply));
}

}  // namespace

struct WebWindow::Impl {
    WindowOptions options;
    std::string page_origin;  // "<scheme>://localhost"
    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;  // holds the web view, and a message in its place
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    // True only between a finished load and the next load start or web process end; emit refuses
    // events while it is false.
    std::atomic<bool> page_loaded{false};
    // Set once the GTK window is destroyed; emit, reload and show_message do nothing after that.
    std::atomic<bool> closed{false};
    WebWindow* owner = nullptr;

    // Events for the page, each "[name,payload]", and its request waiting
    // for them (main thread).
    std::deque<std::string> events;
    // Holds its own reference; at most one request waits here, and a newer poll answers the older
    // one with an empty list.
    WebKitURISchemeRequest* event_request = nullptr;

    // Drop tracking: GTK3 reports enter only as the first motion, and a
    // leave right before every drop; the leave is held back one idle turn.
    bool drag_inside = false;
    // Set on the first motion and kept until the data asked for then arrives and drag-enter is
    // emitted.
    bool drag_wants_enter = false;
    // Set by a drop until its data arrives; while set, it also keeps a pending leave from ending
    // the drag.
    bool drag_wants_drop = false;
    // Id of the idle source that would emit drag-leave, or 0 when none is pending.
    guint drag_leave_source = 0;
    int drag_x = 0;
    int drag_y = 0;

    // Releases the references create took on content and context, the waiting events request, and
    // any pending leave source.
    ~Impl() {
        if (event_request) g_object_unref(event_request);
        if (drag_leave_source) g_source_remove(drag_leave_source);
        if (content) g_object_unref(content);
        if (context) g_object_unref(context);
    }

    bool is_page_uri(std::string_view uri) const {
        return uri == page_origin || uri.starts_with(page_origin + "/");
    }

    // Answers the waiting request with every queued event, if both are there.
    void deliver_events() {
        // Example: queued ["a",1] and ["b",2] are answered as [["a",1],["b",2]]; a comma is added
        // once list holds more than its opening bracket.
        if (!event_request || events.empty()) return;
        std::string list = "[";
        for (const auto& event : events) list += (list.size() > 1 ? "," : "") + event;
        list += "]";
        events.clear();
        answer_event_request(std::move(list));
    }

    // A new page starts with nothing waiting: the last page's request is let go.
    void drop_events() {
        events.clear();
        if (event_request) answer_event_request("[]");
    }

    // Precondition: event_request is set; it is answered with no-store JSON and released.
    void answer_event_request(std::string list) {
        finish_with_body(event_request, 200, "application/json", std::move(list));
        g_object_unref(event_request);
        event_request = nullptr;
    }

    // Called first by the drag handlers (motion, leave, drop), so a leave held for an idle turn is
    // forgotten when the drag goes on.
    void cancel_pending_leave() {
        if (drag_leave_source) {
            g_source_remove(drag_leave_source);
            drag_leave_source = 0;
        }
    }
};

namespace {

using Impl = WebWindow::Impl;

// Whether a request of the page's scheme is one of the page's own posts: every
// frame's navigation is locked to the page's origin (decide-policy below), and
// the view shows the page.
bool from_the_page(Impl* impl, WebKitURISchemeRequest* request) {
    // All three must hold: the method is POST, the request comes from this window's view, and the
    // view is showing a page URI at the time.
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* uri = webkit_web_view_get_uri(impl->view);
    return method && std::string_view(method) == "POST" && webkit_uri_scheme_request_get_web_view(request) == impl->view &&
           uri && impl->is_page_uri(uri);
}

void on_bridge_request(Impl* impl, WebKitURISchemeRequest* request, std::string_view path) {
    if (!from_the_page(impl, request)) {
        finish_with_body(request, 403, "text/plain; charset=utf-8", "Calls are accepted only from the application's page");
        return;
    }
    // A new events poll replaces the waiting one, and the old one is answered with an empty list
    // so it does not stay pending; any queued events then go out at once.
    if (path == kEventsPath) {
        if (impl->event_request) impl->answer_event_request("[]");
        impl->event_request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
        impl->deliver_events();
        return;
    }
    // PageReply takes its own reference, so the handler may answer after returning and from any
    // thread; the body is read in full before the handler gets it.
    PageReply page_reply(request);
    if (impl->options.message_handler) {
        impl->options.message_handler(request_body(request), page_reply);
    } else {
        page_reply.reject("No handler for page calls");
    }
}

// Only the exact paths /bridge and /events go to the bridge; every other path goes to
// page_handler, just as asset requests go to theirs.
void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::string_view route = path ? path : "";
    if (route == kBridgePath || route == kEventsPath) {
        on_bridge_request(impl, request, route);
        return;
    }
    on_scheme_request(request, &impl->options.page_handler);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            const std::string_view target = uri ? uri : "";
            // Navigation of any frame is allowed only to page URIs and to about:blank or
            // about:srcdoc; every other address, including web links, is ignored rather than
            // opened elsewhere.
            if (impl->is_page_uri(target) || is_blank_document(target)) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        // Other decisions, such as responses, keep WebKit's default handling.
        default:
            return FALSE;
    }
}

GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no second window, ever
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // A new load, including a reload, marks the page as not loaded and answers the old page's
    // events poll with [], so no event carries over and emit refuses events during the load.
    if (event == WEBKIT_LOAD_STARTED) {
        impl->page_loaded = false;
        impl->drop_events();
    }
    if (event != WEBKIT_LOAD_FINISHED) return;
    // on_load_finished runs after page_loaded is set, so it can emit at once.
    impl->page_loaded = true;
    if (impl->options.on_load_finished) impl->options.on_load_finished();
}

std::string termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "the web process crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "the web process exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "the web process was ended by the program";
    }
    // A value outside the three named reasons falls through the switch to this generic text.
    return "the web process ended";
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // The page is gone, so emit refuses events until a new load finishes.
    impl->page_loaded = false;
    if (impl->options.on_web_process_ended) impl->options.on_web_process_ended(termination_reason(reason));
}

void request_drop_data(GtkWidget* widget, GdkDragContext* drag, guint time) {
    // The uri-list arrives later, in on_drag_data_received.
    gtk_drag_get_data(widget, drag, gdk_atom_intern_static_string(kUriListTarget), time);
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // Every motion is accepted as a copy, because the destination flags leave the status to this
    // handler.
    gdk_drag_status(drag, GDK_ACTION_COPY, time);
    impl->cancel_pending_leave();
    impl->drag_x = x;
    impl->drag_y = y;
    // The first motion stands for enter: the data is requested so that drag-enter can carry the
    // paths. Later motions report drag-over with the position only.
    if (!impl->drag_inside) {
        impl->drag_inside = true;
        impl->drag_wants_enter = true;
        request_drop_data(widget, drag, time);
    } else {
        impl->owner->emit("drag-over", nlohmann::json{{"position", {{"x", x}, {"y", y}}}}.dump());
    }
    return TRUE;
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->cancel_pending_leave();
    // The leave waits for an idle turn because GTK3 sends a leave right before a drop. If
    // drag-drop runs first it cancels this source; if a drop is already pending, the callback
    // leaves the drag state alone.
    impl->drag_leave_source = g_idle_add(
        [](gpointer p) -> gboolean {
            auto* self = static_cast<Impl*>(p);
            self->drag_leave_source = 0;
            if (self->drag_wants_drop) return G_SOURCE_REMOVE;
            self->drag_inside = false;
            self->drag_wants_enter = false;
            self->owner->emit("drag-leave", "null");
            return G_SOURCE_REMOVE;
        },
        impl);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->cancel_pending_leave();
    impl->drag_wants_drop = true;
    impl->drag_x = x;
    impl->drag_y = y;
    // The drop's data is requested again; its arrival, not this call, emits drag-drop and finishes
    // the drag.
    request_drop_data(widget, drag, time);
    // Returning TRUE claims the drop, so gtk_drag_finish has to follow in on_drag_data_received.
    return TRUE;
}

void on_drag_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* selection, guint,
                           guint time, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    std::vector<std::string> paths;
    const guchar* raw = gtk_selection_data_get_data(selection);
    const gint length = gtk_selection_data_get_length(selection);
    // Missing or empty data gives no paths; the events are still emitted, each with an empty list.
    if (raw && length > 0) {
        paths = local_paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(raw), std::size_t(length)));
    }
    nlohmann::json position = {{"x", impl->drag_x}, {"y", impl->drag_y}};
    // A quick drop can come before the data asked for on entering: the page
    // still hears of the enter first.
    if (impl->drag_wants_enter) {
        impl->drag_wants_enter = false;
        impl->owner->emit("drag-enter", nlohmann::json{{"paths", paths}, {"position", position}}.dump());
    }
    if (impl->drag_wants_drop) {
        impl->drag_wants_drop = false;
        // drag_inside is cleared so that the next drag's first motion counts as an enter again.
        impl->drag_inside = false;
        impl->owner->emit("drag-drop", nlohmann::json{{"paths", paths}, {"position", position}}.dump());
        // The drag is reported as a success only when at least one local path came out, and FALSE
        // asks the source not to delete its data.
        gtk_drag_finish(drag, !paths.empty(), FALSE, time);
    }
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->closed = true;
    // window is cleared so the destructor does not destroy it a second time; on_closed runs after
    // closed is set.
    impl->window = nullptr;
    if (impl->options.on_closed) impl->options.on_closed();
}

// The PNG is decoded in memory and scaled to 32×32; empty data or a failed decode leaves the
// window's default icon.
void set_icon(GtkWindow* window, const std::string& png) {
    if (png.empty()) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, 32, 32, GDK_INTERP_BILINEAR);
        if (scaled) {
            gtk_window_set_icon(window, scaled);
            g_object_unref(scaled);
        }
    } else if (!ok) {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

}  // namespace

// owner lets the signal callbacks, which receive only Impl, emit events through the window.
WebWindow::WebWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->owner = this; }

WebWindow::~WebWindow() {
    // Only a window that is not yet destroyed is destroyed here; its destroy signal then runs
    // on_destroy while Impl still lives.
    if (impl_->window) gtk_widget_destroy(impl_->window);
}

Result<std::shared_ptr<WebWindow>> WebWindow::create(WindowOptions options) {
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    auto& opt = impl->options;
    impl->page_origin = opt.page_scheme + "://localhost";

    std::error_code ec;
    std::filesystem::create_directories(opt.data_dir, ec);
    if (ec) return fail("Failed to create the web view data folder " + opt.data_dir.string() + ": " + ec.message());
    // This error code is not checked, so the window is made whether or not the cache folder could
    // be created.
    std::filesystem::create_directories(opt.cache_dir, ec);

    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", opt.data_dir.c_str(), "base-cache-directory", opt.cache_dir.c_str(), nullptr);
    // The context keeps its own reference to the data manager, so the local one is dropped.
    impl->context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    // The page scheme gets Impl, to reach the bridge and page_handler. The asset scheme gets a
    // pointer to asset_handler inside Impl's options, which stays put because Impl lives on the
    // heap.
    webkit_web_context_register_uri_scheme(impl->context, opt.page_scheme.c_str(), on_page_request, impl.get(),
                                           nullptr);
    webkit_web_context_register_uri_scheme(impl->context, opt.asset_scheme.c_str(), on_scheme_request,
                                           &opt.asset_handler, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl->context);
    // Both schemes count as secure; only the page scheme is also CORS-enabled.
    webkit_security_manager_register_uri_scheme_as_secure(security, opt.page_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, opt.page_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, opt.asset_scheme.c_str());

    impl->content = webkit_user_content_manager_new();
    // The bridge is added before the user scripts, so it is defined when they run at document
    // start.
    add_script(impl->content, bridge_script(opt.bridge_global, impl->page_origin));
    for (const auto& script : opt.user_scripts) add_script(impl->content, script);

    impl->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl->context,
                                              "user-content-manager", impl->content, nullptr));
    g_signal_connect(impl->view, "decide-policy", G_CALLBACK(on_decide_policy), impl.get());
    g_signal_connect(impl->view, "create", G_CALLBACK(on_create_web_view), impl.get());
    g_signal_connect(impl->view, "load-changed", G_CALLBACK(on_load_changed), impl.get());
    g_signal_connect(impl->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), impl.get());

    impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* window = GTK_WINDOW(impl->window);
    gtk_window_set_title(window, opt.title.c_str());
    gtk_window_set_default_size(window, opt.width, opt.height);
    // A minimum size is set when either minimum is positive; the other one may then be 0.
    if (opt.min_width > 0 || opt.min_height > 0) {
        GdkGeometry geometry{};
        geometry.min_width = opt.min_width;
        geometry.min_height = opt.min_height;
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (opt.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    set_icon(window, opt.icon_png);
    // A vertical box lets show_message put a label in the view's place.
    impl->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(impl->box), GTK_WIDGET(impl->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), impl->box);
    g_signal_connect(impl->window, "destroy", G_CALLBACK(on_destroy), impl.get());

    // Dropped files go to the page as events with their paths; the web view
    // itself must not take them (it would navigate to the file).
    gtk_drag_dest_unset(GTK_WIDGET(impl->view));
    static const GtkTargetEntry targets[] = {{const_cast<gchar*>(kUriListTarget), 0, 0}};
    // Flags 0 turn off GTK's default drop handling: the four handlers below do the status, the
    // data requests and the finish themselves.
    gtk_drag_dest_set(impl->window, GtkDestDefaults(0), targets, 1, GDK_ACTION_COPY);
    g_signal_connect(impl->window, "drag-motion", G_CALLBACK(on_drag_motion), impl.get());
    g_signal_connect(impl->window, "drag-leave", G_CALLBACK(on_drag_leave), impl.get());
    g_signal_connect(impl->window, "drag-drop", G_CALLBACK(on_drag_drop), impl.get());
    g_signal_connect(impl->window, "drag-data-received", G_CALLBACK(on_drag_data_received), impl.get());

    const std::string start = impl->page_origin + "/";
    auto* view = impl->view;
    // The window is owned by a shared_ptr from the start, which weak_from_this in emit and close
    // needs.
    std::shared_ptr<WebWindow> result(new WebWindow(std::move(impl)));
    gtk_widget_show_all(result->impl_->window);
    gtk_window_present(window);
    // The page loads after the window is shown; page_loaded stays false until the load finishes.
    webkit_web_view_load_uri(view, start.c_str());
    return result;
}

bool WebWindow::emit(std::string_view event, std::string payload_json) {
    // Refused (false) when the window is closed, when the payload is no JSON, or while no page is
    // loaded; these checks run on the calling thread.
    if (impl_->closed || !nlohmann::json::accept(payload_json)) return false;
    if (!impl_->page_loaded) return false;
    // Example: event saved with payload {"id":3} is queued as ["saved",{"id":3}].
    std::string entry = "[" + nlohmann::json(std::string(event)).dump() + "," + payload_json + "]";
    // Queuing happens on the main thread and is skipped if the window has since been freed or
    // closed, so true only means the event was posted.
    post_to_main([weak = weak_from_this(), entry = std::move(entry)]() mutable {
        auto self = weak.lock();
        if (!self || self->impl_->closed) return;
        auto& events = self->impl_->events;
        // At the cap of 10000 events, the oldest is dropped to make room.
        if (events.size() == kMaxQueuedEvents) events.pop_front();
        events.push_back(std::move(entry));
        self->impl_->deliver_events();
    });
    return true;
}

void WebWindow::close() {
    // The window is closed on the main thread; nothing happens if it has been freed or already
    // destroyed.
    post_to_main([weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->impl_->window) gtk_window_close(GTK_WINDOW(self->impl_->window));
    });
}

void WebWindow::reload() {
    if (impl_->closed) return;
    // Loads the start address again, so on_load_changed drops queued events just as on the first
    // load.
    webkit_web_view_load_uri(impl_->view, (impl_->page_origin + "/").c_str());
}

void WebWindow::show_message(const std::string& text) {
    // The view is hidden, not removed, and each call adds another label after any earlier one.
    if (impl_->closed || !impl_->box) return;
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_widget_hide(GTK_WIDGET(impl_->view));
    gtk_box_pack_start(GTK_BOX(impl_->box), label, TRUE, TRUE, 0);
    gtk_widget_show(label);
}

// Both accessors give null once the window has been destroyed.
GtkWindow* WebWindow::gtk_window() const { return impl_->window ? GTK_WINDOW(impl_->window) : nullptr; }

GtkWidget* WebWindow::view_widget() const { return impl_->window ? GTK_WIDGET(impl_->view) : nullptr; }

bool WebWindow::is_page_uri(std::string_view uri) const { return impl_->is_page_uri(uri); }

}  // namespace quorvex::window
