/*
 * Builds the page-visible error texts of the command table and turns a Status into a command
 * answer.
 */
#include "app/command_binding.hpp"

namespace quorvex::app {

std::string command_not_found_message(const std::string& name) { return "Command " + name + " not found"; }

// E.g. with missing_key_reason("open", "path") as reason: "invalid args `path` for command `open`:
// command open missing required key path".
std::string invalid_args_message(const std::string& command, const std::string& key, const std::string& reason) {
    return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

std::string missing_key_reason(const std::string& command, const std::string& key) {
    return "command " + command + " missing required key " + key;
}

std::string bytes_payload_reason(const std::string& command, const std::string& key) {
    return "command " + command + " expected a value for key " + key + " but the IPC call used a bytes payload";
}

// A failure answers only the chain's outermost message; success answers the JSON text null.
CommandAnswer answer_null(const Status& status) {
    if (!status) return std::unexpected(status.error().outermost());
    return std::string("null");
}

}  // namespace quorvex::app
