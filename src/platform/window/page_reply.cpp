#include "platform/window/page_reply.hpp"

#include <atomic>

#include <webkit2/webkit2.h>

#include "platform/window/main_thread.hpp"

namespace quorvex::window {

struct PageReply::State {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
    std::atomic<bool> answered{false};

    ~State() {
        // Dropped without an answer (a programming error elsewhere): still
        // settle the promise and release the objects on the main thread.
        if (!reply) return;
        auto* r = reply;
        auto* c = context;
        post_to_main([r, c] {
            webkit_script_message_reply_return_error_message(r, "Call dropped without an answer");
            webkit_script_message_reply_unref(r);
            g_object_unref(c);
        });
    }

    void release() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
        reply = nullptr;
        context = nullptr;
    }
};

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context) : state_(std::make_shared<State>()) {
    state_->reply = webkit_script_message_reply_ref(reply);
    state_->context = JSC_CONTEXT(g_object_ref(context));
}

void PageReply::resolve_json(std::string json) const {
    if (state_->answered.exchange(true)) return;
    post_to_main([state = state_, json = std::move(json)] {
        JSCValue* value = jsc_value_new_from_json(state->context, json.c_str());
        if (!value) value = jsc_value_new_null(state->context);
        webkit_script_message_reply_return_value(state->reply, value);
        g_object_unref(value);
        state->release();
    });
}

void PageReply::reject(std::string message) const {
    if (state_->answered.exchange(true)) return;
    post_to_main([state = state_, message = std::move(message)] {
        webkit_script_message_reply_return_error_message(state->reply, message.c_str());
        state->release();
    });
}

}  // namespace quorvex::window
