#include "platform/window/page_reply.hpp"

#include <atomic>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "platform/window/main_thread.hpp"
#include "platform/window/scheme_answer.hpp"

namespace quorvex::window {

namespace {

// A call's answer: its value as JSON (200), or its error text (500).
void answer(WebKitURISchemeRequest* request, bool ok, std::string body) {
    if (ok) finish_with_body(request, 200, "application/json", std::move(body));
    else finish_with_body(request, 500, "text/plain; charset=utf-8", std::move(body));
}

}  // namespace

struct PageReply::State {
    WebKitURISchemeRequest* request = nullptr;
    std::atomic<bool> answered{false};

    ~State() {
        // Dropped without an answer (a programming error elsewhere): still
        // settle the promise and release the request on the main thread.
        if (!request) return;
        post_to_main([r = request] {
            answer(r, false, "Call dropped without an answer");
            g_object_unref(r);
        });
    }

    void settle(bool ok, std::string body) {
        answer(request, ok, std::move(body));
        g_object_unref(request);
        request = nullptr;
    }
};

PageReply::PageReply(WebKitURISchemeRequest* request) : state_(std::make_shared<State>()) {
    state_->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
}

void PageReply::resolve_json(std::string json) const {
    if (state_->answered.exchange(true)) return;
    if (!nlohmann::json::accept(json)) json = "null";
    post_to_main([state = state_, json = std::move(json)]() mutable { state->settle(true, std::move(json)); });
}

void PageReply::reject(std::string message) const {
    if (state_->answered.exchange(true)) return;
    post_to_main([state = state_, message = std::move(message)]() mutable { state->settle(false, std::move(message)); });
}

}  // namespace quorvex::window
