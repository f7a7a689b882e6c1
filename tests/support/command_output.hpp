#pragma once
// Runs a shell command and returns what it printed, for tests that check
// their output with outside tools (exiftool, identify). Empty when the
// command could not be started.

#include <array>
#include <cstdio>
#include <string>

namespace quorvex::test {

inline std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
        ::pclose(pipe);
    }
    return out;
}

}  // namespace quorvex::test
