// Console program entry: parse, run one flow, print, exit with its status.
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <variant>

#include "cli_command.hpp"
#include "flows.hpp"
#include "platform/memory/process_memory.hpp"

namespace {

quorvex::Status run_flow(const quorvex::cli::Cli& command) {
    if (const auto* info = std::get_if<quorvex::cli::InfoCommand>(&command)) return quorvex::cli::run_info(*info);
    return quorvex::cli::run_convert(std::get<quorvex::cli::ConvertCommand>(command));
}

// The engine answers running out of memory as an error of its own; memory
// that runs out around it still ends in the one error line.
quorvex::Status run_cli(const quorvex::cli::Cli& command) {
    try {
        return run_flow(command);
    } catch (const std::bad_alloc&) {
        return quorvex::fail("Not enough memory to complete this command");
    }
}

}  // namespace

int main(int argc, char** argv) {
    quorvex::platform::set_up_process_memory();
    auto parsed = quorvex::cli::parse_command_line(argc, argv);
    if (!parsed.command) return parsed.exit_status;

    auto status = run_cli(*parsed.command);
    std::fflush(stdout);
    if (!status) {
        const bool colour = isatty(STDERR_FILENO) == 1;
        const std::string line =
            std::string(colour ? "\x1b[1;31merror:\x1b[0m " : "error: ") + status.error().joined() + "\n";
        std::fputs(line.c_str(), stderr);
        return 1;
    }
    return 0;
}
