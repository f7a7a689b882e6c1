// The window's bridge with a real web view under Xvfb: calls of the page
// answered later, from the command threads, as the shell answers them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/window/web_window.hpp"

namespace quorvex::window {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Runs the main loop until `done` holds or `seconds` have passed.
template <class Done>
bool run_until(Done done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void run_for(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    run_until([&] { return std::chrono::steady_clock::now() > end; }, 60);
}

// A page that makes `calls` calls at once, then reports how each was settled.
std::string page(int calls) {
    return "<!doctype html><script>(async () => {"
           "  const bridge = window.webkit.messageHandlers.test;"
           "  const settled = await Promise.all(Array.from({length: " + std::to_string(calls) + "}, (_, i) =>"
           "    bridge.postMessage({kind: 'call', i}).then((value) => ({value}), (error) => ({error: error.message}))));"
           "  await bridge.postMessage({kind: 'settled', settled});"
           "})();</script>";
}

// The script contexts of the page's messages, as WebKit hands them to the
// window, and which of them are still alive. Seen through an emission hook,
// which runs for every message whatever the window's own handler does.
struct MessageContexts {
    std::set<GObject*> alive;
    int seen = 0;

    static gboolean on_message(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
        auto* self = static_cast<MessageContexts*>(data);
        auto* context = G_OBJECT(jsc_value_get_context(JSC_VALUE(g_value_get_object(&params[1]))));
        ++self->seen;
        if (self->alive.insert(context).second) {
            g_object_weak_ref(context, [](gpointer d, GObject* gone) { static_cast<MessageContexts*>(d)->alive.erase(gone); },
                              self);
        }
        return TRUE;
    }

    // Lives until the process ends: a context may end after the test.
    static MessageContexts& watch() {
        static auto* contexts = [] {
            auto* made = new MessageContexts;
            g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_USER_CONTENT_MANAGER));  // its signals exist from here on
            const guint signal = g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
            g_signal_add_emission_hook(signal, 0, &MessageContexts::on_message, made, nullptr);
            return made;
        }();
        return *contexts;
    }
};

struct Bridge {
    std::vector<std::optional<PageReply>> pending;
    std::optional<json> settled;
    int seen = 0;
};

class WebWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display (run under xvfb-run)"; }

    std::shared_ptr<WebWindow> open(int calls, Bridge& bridge) {
        folder_ = fs::temp_directory_path() / ("web_window_test." + std::to_string(::getpid()));
        WindowOptions options;
        options.title = "bridge test";
        options.data_dir = folder_ / "data";
        options.cache_dir = folder_ / "cache";
        options.page_scheme = "bridgetest";
        options.page_handler = [calls](const std::string&) {
            SchemeReply reply;
            reply.content_type = "text/html";
            reply.body = page(calls);
            return reply;
        };
        options.asset_scheme = "bridgetest-asset";
        options.asset_handler = [](const std::string&) {
            SchemeReply reply;
            reply.status = 404;
            reply.error = "none";
            return reply;
        };
        options.message_handler_name = "test";
        bridge.pending.resize(static_cast<std::size_t>(calls));
        options.message_handler = [&bridge](const std::string& message_json, PageReply reply) {
            const json message = json::parse(message_json);
            if (message["kind"] == "call") {
                bridge.pending.at(message["i"].get<std::size_t>()) = reply;
                ++bridge.seen;
            } else {
                bridge.settled = message["settled"];
                reply.resolve_json("null");
            }
        };
        auto window = WebWindow::create(std::move(options));
        EXPECT_TRUE(window.has_value());
        return window ? *window : nullptr;
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    fs::path folder_;
};

// A pending call holds its reply alone: the script context WebKit made for
// the message ends with the message's handler, and every answer, made later
// on a command thread, still reaches the page whole.
TEST_F(WebWindowTest, PendingCallsHoldNoScriptContextAndAreAnsweredWhole) {
    constexpr int kCalls = 24;
    MessageContexts& contexts = MessageContexts::watch();
    Bridge bridge;
    auto window = open(kCalls, bridge);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run_until([&] { return bridge.seen == kCalls; }, 60)) << bridge.seen << " calls arrived";
    run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(contexts.seen, kCalls);
    EXPECT_TRUE(contexts.alive.empty()) << contexts.alive.size() << " message contexts kept";

    std::thread answering([&] {
        for (int i = 0; i < kCalls; ++i) {
            const PageReply& reply = *bridge.pending[static_cast<std::size_t>(i)];
            if (i == 0) reply.resolve_json("{not json");
            else if (i % 3 == 0) reply.reject("refused " + std::to_string(i));
            else reply.resolve_json(json{{"i", i}, {"text", "grüße ✓"}, {"list", {1, 2.5, nullptr, true}}}.dump());
        }
    });
    answering.join();
    bridge.pending.clear();
    ASSERT_TRUE(run_until([&] { return bridge.settled.has_value(); }, 60));

    const json& settled = *bridge.settled;
    ASSERT_EQ(settled.size(), static_cast<std::size_t>(kCalls));
    EXPECT_EQ(settled[0], (json{{"value", nullptr}}));
    for (int i = 1; i < kCalls; ++i) {
        const json expected = i % 3 == 0 ? json{{"error", "refused " + std::to_string(i)}}
                                         : json{{"value", {{"i", i}, {"text", "grüße ✓"}, {"list", {1, 2.5, nullptr, true}}}}};
        EXPECT_EQ(settled[static_cast<std::size_t>(i)], expected) << "call " << i;
    }
}

}  // namespace
}  // namespace quorvex::window
