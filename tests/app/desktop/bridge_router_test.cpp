/*
 * Tests BridgeRouter, which parses a page's call text, checks the window's permission for its
 * kind, and answers exactly once through a CallReply holding a resolve and a reject callback.
 * Invoke calls go to a command table, here FakeCommands, which answers only "echo" and "fail" and
 * does so from new threads. Dialog and opener calls go to ShellServices, here FakeServices, which
 * answer at once from preset values and record what they were given. Folder listings are held to a
 * FolderScope. The fixture drains the command threads before checking that one answer came.
 */
#include "app/desktop/bridge_router.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "../capturing_app.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::desktop {
namespace {

// Answers "echo" from another thread like the real runtime; knows nothing else.
class FakeCommands final : public app::CommandTable {
public:
    bool invoke_handler(const std::string& name, app::CallPayload payload, app::Responder responder) override {
        // Returning false tells the router the name is unknown, which it answers with the
        // not-found message.
        if (name != "echo" && name != "fail") return false;
        // Keeps the arguments the router passed, so tests can compare them.
        last_args = std::get<nlohmann::json>(payload);
        // Name, responder and arguments are copied into the thread, which answers after
        // invoke_handler has returned.
        threads.emplace_back([name, responder, args = last_args] {
            if (name == "echo") responder(true, args.dump());
            else responder(false, "Failed to decode image");
        });
        return true;
    }
    void drain() override {
        // Joining every answer thread means each answer has arrived before a test reads it.
        for (auto& t : threads) t.join();
        threads.clear();
    }
    // Drains on destruction, since destroying a joinable std::thread ends the program.
    ~FakeCommands() override { drain(); }
    nlohmann::json last_args;
    std::vector<std::thread> threads;
};

class FakeServices final : public ShellServices {
public:
    void open_dialog(const window::FileDialogOptions& options,
                     std::function<void(std::vector<std::string>)> done) override {
        last = options;
        // Answers at once with the preset choice; an empty list stands for a cancelled dialog.
        done(chosen);
    }
    void save_dialog(const window::FileDialogOptions& options,
                     std::function<void(std::optional<std::string>)> done) override {
        last = options;
        // The save dialog gives the first preset path, or nullopt when none is set.
        done(chosen.empty() ? std::nullopt : std::optional(chosen.front()));
    }
    void message_dialog(const std::string& title, const std::string& message, std::function<void()> done) override {
        // Title and message joined with '|' so one string shows both.
        shown = title + "|" + message;
        done();
    }
    Status open_url(const std::string& url) override {
        opened.push_back(url);
        // An empty Status is success; every address passed in is recorded.
        return {};
    }
    std::vector<std::string> chosen;
    window::FileDialogOptions last;
    std::string shown;
    std::vector<std::string> opened;
};

struct Answer {
    bool resolved = false;
    bool rejected = false;
    std::string text;
};

struct RouterFixture : ::testing::Test {
    test::ScratchDir temp;
    FakeCommands commands;
    FakeServices services;
    // Only temp/scope is in scope, and the window is labelled "main", which holds the permissions.
    BridgeRouter router{commands, services, FolderScope({temp.path() / "scope"}), "main"};

    Answer call(const nlohmann::json& message) { return call_text(message.dump()); }
    Answer call_text(const std::string& text) {
        auto answer = std::make_shared<Answer>();
        // Shared by both callbacks, so an answer of either kind is counted.
        auto answers = std::make_shared<int>(0);
        router.handle(text, CallReply{[answer, answers](std::string json) {
                                          ++*answers;
                                          answer->resolved = true;
                                          answer->text = std::move(json);
                                      },
                                      [answer, answers](std::string message) {
                                          ++*answers;
                                          answer->rejected = true;
                                          answer->text = std::move(message);
                                      }});
        // The echo answer comes from another thread, so the threads are joined before the answer
        // is read.
        commands.drain();
        // Exactly one answer, whether resolved or rejected.
        EXPECT_EQ(*answers, 1) << text;
        return *answer;
    }
};

TEST_F(RouterFixture, InvokeResolvesWithTheResultAsJsonText) {
    auto answer = call({{"kind", "invoke"}, {"cmd", "echo"}, {"args", {{"path", "/x"}}}});
    EXPECT_TRUE(answer.resolved);
    // The arguments round-trip as JSON text.
    EXPECT_EQ(nlohmann::json::parse(answer.text), R"({"path":"/x"})");
    EXPECT_EQ(commands.last_args, (nlohmann::json{{"path", "/x"}}));

    // A call with no `args` passes an empty object to the command.
    answer = call({{"kind", "invoke"}, {"cmd", "echo"}});  // no args: an empty object
    EXPECT_EQ(nlohmann::json::parse(answer.text), "{}");
}

TEST_F(RouterFixture, InvokeFailuresAndUnknownCommands) {
    auto failed = call({{"kind", "invoke"}, {"cmd", "fail"}, {"args", nlohmann::json::object()}});
    EXPECT_TRUE(failed.rejected);
    EXPECT_EQ(failed.text, "Failed to decode image");
    auto unknown = call({{"kind", "invoke"}, {"cmd", "convert_images"}, {"args", nlohmann::json::object()}});
    EXPECT_TRUE(unknown.rejected);
    EXPECT_EQ(unknown.text, "Command convert_images not found");
    // A `cmd` that is not a string is rejected.
    EXPECT_TRUE(call({{"kind", "invoke"}, {"cmd", 5}}).rejected);
}

TEST_F(RouterFixture, MalformedMessagesAreRejected) {
    // Empty text, JSON that is not an object, a `kind` that is not a string, no `kind`, and
    // truncated text.
    for (const char* text : {"", "null", "[]", "\"invoke\"", "{\"kind\":1}", "{\"cmd\":\"echo\"}", "{\"kind\":"}) {
        auto answer = call_text(text);
        EXPECT_TRUE(answer.rejected) << text;
    }
}

TEST_F(RouterFixture, DeeplyNestedCallsAreRefusedBeforeAnyCopy) {
    // 300,000 levels, far past the nesting bound.
    const std::string deep = std::string(300'000, '[') + std::string(300'000, ']');
    auto app = std::make_shared<test::CapturingApp>();
    auto table = app::make_command_table(app, std::nullopt);
    // Uses a real command table, so the refusal comes from the table's argument reading, naming
    // the key and the limit.
    BridgeRouter real(*table, services, FolderScope({temp.path()}), "main");
    std::string refused;
    real.handle(R"({"kind":"invoke","cmd":"get_image_info","args":{"path":)" + deep + "}}",
                {[](std::string) { ADD_FAILURE(); }, [&](std::string m) { refused = std::move(m); }});
    table->drain();
    EXPECT_EQ(refused, "invalid args `path` for command `get_image_info`: nested deeper than 128 levels");

    // Too deep outside invoke arguments discards the whole message, so the generic invalid-call
    // text answers.
    auto dialog = call_text(R"({"kind":"dialog.open","options":{"filters":)" + deep + "}}");
    EXPECT_TRUE(dialog.rejected);
    EXPECT_EQ(dialog.text, "Invalid call: expected an object with a `kind`");
}

TEST_F(RouterFixture, ServicesOutsideThePermissionListAreRejected) {
    auto answer = call({{"kind", "fs.writeFile"}, {"path", "/tmp/x"}});
    EXPECT_TRUE(answer.rejected);
    EXPECT_EQ(answer.text, "Command fs.writeFile not allowed by ACL");
    // A window labelled "other" holds no permission, even for dialog.open.
    BridgeRouter other(commands, services, FolderScope({temp.path()}), "other");
    std::string text;
    other.handle(R"({"kind":"dialog.open"})", {[](std::string) {}, [&](std::string m) { text = m; }});
    EXPECT_EQ(text, "Command dialog.open not allowed by ACL");
}

TEST_F(RouterFixture, OpenDialogAnswersNullAPathOrAList) {
    // No preset choice means cancelled, answered as null.
    EXPECT_EQ(call({{"kind", "dialog.open"}}).text, "null");  // cancelled
    services.chosen = {"/a.png", "/b.png"};
    EXPECT_EQ(call({{"kind", "dialog.open"}, {"options", {{"multiple", true}}}}).text, R"(["/a.png","/b.png"])");
    // Without `multiple`, only the first chosen path is answered, as a string.
    EXPECT_EQ(call({{"kind", "dialog.open"}, {"options", {{"directory", true}}}}).text, R"("/a.png")");
    EXPECT_TRUE(services.last.directory);

    // Title, default path and filters are copied into the dialog options the service receives.
    call({{"kind", "dialog.open"},
          {"options", {{"title", "Pick"}, {"defaultPath", "/home"}, {"filters", {{{"name", "Images"}, {"extensions", {"png", "jpg"}}}}}}}});
    EXPECT_EQ(services.last.title, "Pick");
    EXPECT_EQ(services.last.default_path, "/home");
    ASSERT_EQ(services.last.filters.size(), 1u);
    EXPECT_EQ(services.last.filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));

    // An option of the wrong type rejects the call with a message naming it.
    auto bad = call({{"kind", "dialog.open"}, {"options", {{"multiple", "yes"}}}});
    EXPECT_TRUE(bad.rejected);
    EXPECT_EQ(bad.text, "Invalid dialog options: `multiple` must be true or false");
}

TEST_F(RouterFixture, SaveAndMessageDialogs) {
    EXPECT_EQ(call({{"kind", "dialog.save"}}).text, "null");
    services.chosen = {"/out/x.avif"};
    // The save dialog answers the chosen path as a JSON string.
    EXPECT_EQ(call({{"kind", "dialog.save"}, {"options", {{"defaultPath", "x.avif"}}}}).text, R"("/out/x.avif")");
    EXPECT_EQ(call({{"kind", "dialog.message"}, {"message", "Hello"}, {"title", "T"}}).text, "null");
    EXPECT_EQ(services.shown, "T|Hello");
}

TEST_F(RouterFixture, FolderListingStaysInItsScope) {
    temp.write("scope/a.png");
    temp.write("outside/b.png");
    auto inside = call({{"kind", "fs.readDir"}, {"path", (temp.path() / "scope").string()}});
    EXPECT_TRUE(inside.resolved);
    // Each entry has a name and its file and directory flags.
    EXPECT_EQ(inside.text, R"([{"isDirectory":false,"isFile":true,"name":"a.png"}])");
    // Starts inside the scope, but `..` leads outside it, so the listing is refused.
    auto outside = call({{"kind", "fs.readDir"}, {"path", (temp.path() / "scope/../outside").string()}});
    EXPECT_TRUE(outside.rejected);
    EXPECT_TRUE(outside.text.starts_with("Path is outside the allowed folders")) << outside.text;
}

TEST_F(RouterFixture, OpenerHoldsAddressesToItsPattern) {
    EXPECT_EQ(call({{"kind", "opener.openUrl"}, {"url", "https://example.com/help"}}).text, "null");
    // The refused address never reaches open_url, so only the first one is recorded.
    auto refused = call({{"kind", "opener.openUrl"}, {"url", "/etc/passwd"}});
    EXPECT_TRUE(refused.rejected);
    EXPECT_EQ(services.opened, (std::vector<std::string>{"https://example.com/help"}));
}

}  // namespace
}  // namespace quorvex::desktop
