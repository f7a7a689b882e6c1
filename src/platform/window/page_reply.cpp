#include "platform/window/page_reply.hpp"

#include <atomic>

#include <nlohmann/json.hpp>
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

// The answer's value, built item by item with strings handed over as new
// strings, not read by the script engine's JSON reader (which shares short
// strings through the engine's string table): answers so read, and handed to
// WebKit after the message's handler had returned, ended in faults inside the
// engine's string table within minutes of steady use.
JSCValue* make_value(JSCContext* context, const nlohmann::json& item) {
    using Type = nlohmann::json::value_t;
    switch (item.type()) {
        case Type::boolean:
            return jsc_value_new_boolean(context, item.get<bool>());
        case Type::number_integer:
        case Type::number_unsigned:
        case Type::number_float:
            return jsc_value_new_number(context, item.get<double>());
        case Type::string: {
            const auto& text = item.get_ref<const std::string&>();
            GBytes* bytes = g_bytes_new(text.data(), text.size());
            JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
            g_bytes_unref(bytes);
            return value;
        }
        case Type::array: {
            GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
            for (const auto& element : item) g_ptr_array_add(items, make_value(context, element));
            JSCValue* value = jsc_value_new_array_from_garray(context, items);
            g_ptr_array_unref(items);
            return value;
        }
        case Type::object: {
            JSCValue* value = jsc_value_new_object(context, nullptr, nullptr);
            for (const auto& [key, element] : item.items()) {
                JSCValue* property = make_value(context, element);
                jsc_value_object_set_property(value, key.c_str(), property);
                g_object_unref(property);
            }
            return value;
        }
        default:
            return jsc_value_new_null(context);
    }
}

JSCValue* value_from_json(const std::string& json) {
    return make_value(answer_context(), nlohmann::json::parse(json, nullptr, false));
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
