#include "platform/window/page_reply.hpp"

#include <atomic>

#include <webkit2/webkit2.h>

#include "platform/window/main_thread.hpp"

namespace quorvex::window {

namespace {

// The context the answers' values are made in: our own, made on first use on
// the main thread and kept until the process ends. A message's context is
// made by WebKit for that message alone and ends with its handler.
JSCContext* answer_context() {
    static JSCContext* const context = jsc_context_new();
    return context;
}

JSCValue* value_from_json(const std::string& json) {
    JSCContext* context = answer_context();
    JSCValue* value = jsc_value_new_from_json(context, json.c_str());
    if (!value || jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        if (value) g_object_unref(value);
        value = jsc_value_new_null(context);
    }
    return value;
}

}  // namespace

struct PageReply::State {
    WebKitScriptMessageReply* reply = nullptr;
    std::atomic<bool> answered{false};

    ~State() {
        // Dropped without an answer (a programming error elsewhere): still
        // settle the promise and release the reply on the main thread.
        if (!reply) return;
        post_to_main([r = reply] {
            webkit_script_message_reply_return_error_message(r, "Call dropped without an answer");
            webkit_script_message_reply_unref(r);
        });
    }

    void release() {
        webkit_script_message_reply_unref(reply);
        reply = nullptr;
    }
};

PageReply::PageReply(WebKitScriptMessageReply* reply) : state_(std::make_shared<State>()) {
    state_->reply = webkit_script_message_reply_ref(reply);
}

void PageReply::resolve_json(std::string json) const {
    if (state_->answered.exchange(true)) return;
    post_to_main([state = state_, json = std::move(json)] {
        JSCValue* value = value_from_json(json);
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
