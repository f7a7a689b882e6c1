#pragma once
// The console program's argument model: what the parser hands to the flows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "records/conversion_options.hpp"

namespace quorvex::cli {

struct ConvertCommand {
    std::filesystem::path input;
    std::filesystem::path output;
    std::optional<records::OutputFormat> format;
    std::uint8_t quality = 80;
    std::uint8_t speed = 6;
    bool lossless = false;
    bool keep_metadata = false;
    std::uint32_t max_dim = 0;
};

struct InfoCommand {
    std::filesystem::path input;
};

using Cli = std::variant<ConvertCommand, InfoCommand>;

// The outcome of parsing: a command to run, or a process exit status after the
// parser printed help, version or a usage error itself.
struct ParseOutcome {
    std::optional<Cli> command;
    int exit_status = 0;
};

// Parses argv (argv[0] is the program path) and prints what the parser owns:
// help and version on standard output (status 0), usage errors and the help
// for an empty command line on standard error (status 2).
ParseOutcome parse_command_line(int argc, char** argv);

}  // namespace quorvex::cli
