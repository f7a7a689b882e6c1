#include "platform/opener/open_with_default_handler.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

extern char** environ;

namespace quorvex::platform {

Status open_with_default_handler(const std::string& path) {
    // Absolute, so a name starting with "-" can never read as an option.
    std::error_code ec;
    const std::string target = std::filesystem::absolute(path, ec).string();
    if (ec) return fail(ec.message());

    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t child = 0;
    const int rc = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) return fail("xdg-open: " + std::system_category().message(rc));
    // Reap the opener whenever it ends; it may stay as long as the handler it started.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

}  // namespace quorvex::platform
