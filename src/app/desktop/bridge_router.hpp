#pragma once
// Routes the page's calls (see ui/src/bridge/PROTOCOL.md): "invoke" goes to
// the command table, the other kinds to the shell's own services after the
// window's permission check.

#include <functional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "app/command_table.hpp"
#include "app/desktop/folder_scope.hpp"
#include "platform/window/native_dialogs.hpp"

namespace quorvex::desktop {

// The answer to one call; exactly one of the two is called, from any thread.
struct CallReply {
    std::function<void(std::string json)> resolve;
    std::function<void(std::string message)> reject;
};

// The window's native services, as the router needs them (main thread).
class ShellServices {
public:
    virtual ~ShellServices() = default;
    virtual void open_dialog(const window::FileDialogOptions& options,
                             std::function<void(std::vector<std::string>)> done) = 0;
    virtual void save_dialog(const window::FileDialogOptions& options,
                             std::function<void(std::optional<std::string>)> done) = 0;
    virtual void message_dialog(const std::string& title, const std::string& message, std::function<void()> done) = 0;
    virtual Status open_url(const std::string& url) = 0;
};

class BridgeRouter {
public:
    BridgeRouter(app::CommandTable& commands, ShellServices& services, FolderScope fs_scope, std::string window_label);

    // Handles one message of the page (its JSON text). Main thread.
    void handle(const std::string& message_json, CallReply reply);

private:
    void invoke(const nlohmann::json& message, CallReply reply);
    void open_dialog(const nlohmann::json& message, CallReply reply);
    void save_dialog(const nlohmann::json& message, CallReply reply);
    void message_dialog(const nlohmann::json& message, CallReply reply);
    void read_dir(const nlohmann::json& message, CallReply reply);
    void open_url(const nlohmann::json& message, CallReply reply);

    app::CommandTable& commands_;
    ShellServices& services_;
    FolderScope fs_scope_;
    std::string window_label_;
};

}  // namespace quorvex::desktop
