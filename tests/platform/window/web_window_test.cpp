// The window's bridge with a real web view under Xvfb: calls of the page
// answered later, from the command threads, as the shell answers them, and
// events delivered, without the window process ever starting a script engine.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/window/web_window.hpp"
#include "support/script_contexts.hpp"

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

// A page that makes `calls` calls at once, waits for `events` events, tries
// the bridge's address as a plain load, then reports how all went.
std::string page(int calls, int events) {
    return "<!doctype html><script>(async () => {"
           "  const bridge = window.test;"
           "  const events = [];"
           "  window.__QUORVEX_BRIDGE__ = {receive: (name, payload) => events.push([name, payload])};"
           "  const settled = await Promise.all(Array.from({length: " + std::to_string(calls) + "}, (_, i) =>"
           "    bridge.postMessage({kind: 'call', i}).then((value) => ({value}), (error) => ({error: error.message}))));"
           "  for (let t = 0; events.length < " + std::to_string(events) + " && t < 100; t++)"
           "    await new Promise((r) => setTimeout(r, 50));"
           "  const plainLoad = await fetch('/bridge').then((r) => r.status, () => 'failed');"
           "  await bridge.postMessage({kind: 'settled', settled, events, plainLoad});"
           "})();</script>";
}

struct Bridge {
    std::vector<PageReply> pending;
    std::optional<json> settled;
};

class WebWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display (run under xvfb-run)"; }

    std::shared_ptr<WebWindow> open(std::string html, Bridge& bridge) {
        folder_ = fs::temp_directory_path() / ("web_window_test." + std::to_string(::getpid()));
        WindowOptions options;
        options.title = "bridge test";
        options.data_dir = folder_ / "data";
        options.cache_dir = folder_ / "cache";
        options.page_scheme = "bridgetest";
        options.page_handler = [html = std::move(html)](const std::string&) {
            SchemeReply reply;
            reply.content_type = "text/html";
            reply.body = html;
            return reply;
        };
        options.asset_scheme = "bridgetest-asset";
        options.asset_handler = [](const std::string&) {
            SchemeReply reply;
            reply.status = 404;
            reply.error = "none";
            return reply;
        };
        options.bridge_global = "test";
        options.message_handler = [&bridge](const std::string& message_json, PageReply reply) {
            const json message = json::parse(message_json);
            if (message["kind"] == "settled") {
                bridge.settled = message;
                reply.resolve_json("null");
            } else {
                bridge.pending.push_back(reply);
            }
        };
        options.on_load_finished = [this] { ++loads_; };
        auto window = WebWindow::create(std::move(options));
        EXPECT_TRUE(window.has_value());
        return window ? *window : nullptr;
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    fs::path folder_;
    int loads_ = 0;
};

// Pending calls answered later on a command thread reach the page whole, as
// values or errors; events reach it; a plain load of the bridge's address is
// refused; and no script context is ever made in this process.
TEST_F(WebWindowTest, CallsAndEventsCrossWithoutAScriptEngineInTheWindowProcess) {
    constexpr int kCalls = 24;
    constexpr int kEvents = 3;
    const int contexts_before = test::script_contexts_made();
    Bridge bridge;
    auto window = open(page(kCalls, kEvents), bridge);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run_until([&] { return bridge.pending.size() == kCalls && loads_ > 0; }, 60))
        << bridge.pending.size() << " calls arrived";

    for (int i = 0; i < kEvents; ++i) EXPECT_TRUE(window->emit("progress", json{{"n", i}, {"file", "ä/b.jpg"}}.dump()));
    std::thread answering([&] {
        for (int i = 0; i < kCalls; ++i) {
            const PageReply& reply = bridge.pending[static_cast<std::size_t>(i)];
            if (i == 0) reply.resolve_json("{not json");
            else if (i % 3 == 0) reply.reject("refused " + std::to_string(i));
            else reply.resolve_json(json{{"i", i}, {"text", "grüße ✓"}, {"list", {1, 2.5, nullptr, true}}}.dump());
            reply.reject("answered twice");  // ignored: a call is settled once
        }
    });
    answering.join();
    bridge.pending.clear();
    ASSERT_TRUE(run_until([&] { return bridge.settled.has_value(); }, 60));

    const json& settled = (*bridge.settled)["settled"];
    ASSERT_EQ(settled.size(), static_cast<std::size_t>(kCalls));
    EXPECT_EQ(settled[0], (json{{"value", nullptr}}));
    for (int i = 1; i < kCalls; ++i) {
        const json expected = i % 3 == 0 ? json{{"error", "refused " + std::to_string(i)}}
                                         : json{{"value", {{"i", i}, {"text", "grüße ✓"}, {"list", {1, 2.5, nullptr, true}}}}};
        EXPECT_EQ(settled[static_cast<std::size_t>(i)], expected) << "call " << i;
    }
    const json& events = (*bridge.settled)["events"];
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kEvents));
    EXPECT_EQ(events[2], (json{"progress", {{"n", 2}, {"file", "ä/b.jpg"}}}));
    EXPECT_EQ((*bridge.settled)["plainLoad"], 403);
    EXPECT_EQ(test::script_contexts_made(), contexts_before) << "the window process made a script context";
}

// A call left pending when its page was loaded anew, and one dropped without
// an answer: settling them touches nothing of the page that is gone, and the
// new page's calls go on.
TEST_F(WebWindowTest, CallsOfAPageThatIsGoneAreSettledSafely) {
    Bridge bridge;
    auto window = open("<!doctype html><script>(async () => {"
                       "  const first = await window.test.postMessage({kind: 'call'}).then((v) => v, (e) => e.message);"
                       "  await window.test.postMessage({kind: 'settled', first});"
                       "})();</script>",
                       bridge);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run_until([&] { return bridge.pending.size() == 1 && loads_ == 1; }, 60));
    window->reload();
    ASSERT_TRUE(run_until([&] { return bridge.pending.size() == 2 && loads_ == 2; }, 60));

    bridge.pending[0].resolve_json("\"for the page that is gone\"");
    bridge.pending.clear();  // the new page's call, dropped unanswered
    ASSERT_TRUE(run_until([&] { return bridge.settled.has_value(); }, 60));
    EXPECT_EQ((*bridge.settled)["first"], "Call dropped without an answer");
}

}  // namespace
}  // namespace quorvex::window
