#pragma once
// The desktop program from its entry to its exit.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/bridge_router.hpp"
#include "platform/window/web_window.hpp"

namespace quorvex::desktop {

// The file named by the first argument after the program path, when it is an
// existing regular file (links followed), as an absolute path (relative to the
// working folder; links and ".." kept); later arguments are ignored.
std::optional<std::string> initial_file_from_args(const std::vector<std::string>& args);

// Additions of a program built on the shell (the end-to-end variant); the
// desktop program itself gives none. All run on the main thread.
struct StartupHooks {
    // Replaces the services the page's calls reach, given the window's own.
    std::function<std::unique_ptr<ShellServices>(ShellServices& window_services)> services;
    // Sees each call of the page before the router; true when it answered it.
    std::function<bool(const std::string& message_json, CallReply& reply)> page_call;
    // A script added to every load of the page, after the shell's own.
    std::string page_script;
    // Runs each time the page has finished loading.
    std::function<void(const std::shared_ptr<window::WebWindow>& window)> page_loaded;
    // Runs when the page's web process has ended, before the page is reloaded
    // (true) or a message is shown in its place (false).
    std::function<void(bool reloading)> web_process_ended;
};

// Builds and runs the application; ends the process with status 0 when the
// window has closed, or at once on a fatal start-up failure.
[[noreturn]] void run(std::optional<std::string> initial_file, StartupHooks hooks = {});

}  // namespace quorvex::desktop
