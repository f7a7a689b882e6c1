#pragma once
// The desktop program's command table: page calls by name, dispatched to
// command bodies on the asynchronous runtime. Independent of the web view, so
// it can be driven by tests and by the command-line test driver.

#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "app/command_call.hpp"

namespace quorvex::app {

class CommandTable {
public:
    virtual ~CommandTable() = default;
    // Answers false (and drops the call) when the name is not in the table;
    // otherwise starts the command's task and answers true at once. The task
    // answers the call through `responder`, exactly once, from its own thread.
    virtual bool invoke_handler(const std::string& name, CallPayload payload, Responder responder) = 0;
    // Waits for every running task to finish (used at shutdown and by tests).
    virtual void drain() = 0;
};

// Creates the managed state records and the runtime, and the table over them.
// `initial_file` is the file named on the desktop program's command line.
std::unique_ptr<CommandTable> make_command_table(std::shared_ptr<AppHandle> app,
                                                 std::optional<std::string> initial_file);

}  // namespace quorvex::app
