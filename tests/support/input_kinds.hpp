#pragma once
// One path of every kind an input path can name, made in a test folder: a
// regular image, a link to it, a named pipe, a link to /dev/zero, a folder, a
// socket, a dangling link and a link loop. Readers must answer each at once.

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/file_bytes.hpp"

namespace quorvex::test {

struct InputKind {
    std::string label;
    std::filesystem::path path;
    enum class Is { Image, Special, Missing } is = Is::Image;
    // For Special: what the refusal calls it ("named pipe", ...).
    std::string kind;
};

// A bound Unix socket left at `path` (its descriptor closed); false when it cannot be made.
inline bool make_unix_socket(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    bool bound = false;
    if (fd >= 0 && text.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    if (fd >= 0) ::close(fd);
    return bound;
}

// All named *.png so that no extension check stops them first.
inline std::vector<InputKind> make_input_kinds(const std::filesystem::path& dir,
                                               const std::vector<std::uint8_t>& image) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    write_file_bytes(dir / "photo.png", image);
    fs::create_symlink(dir / "photo.png", dir / "link.png");
    ::mkfifo((dir / "pipe.png").c_str(), 0600);
    fs::create_symlink("/dev/zero", dir / "zero.png");
    fs::create_directory(dir / "folder.png");
    (void)make_unix_socket(dir / "socket.png");
    fs::create_symlink(dir / "nowhere.png", dir / "dangling.png");
    fs::create_symlink(dir / "loop-b.png", dir / "loop-a.png");
    fs::create_symlink(dir / "loop-a.png", dir / "loop-b.png");

    using Is = InputKind::Is;
    return {
        {"regular file", dir / "photo.png", Is::Image, ""},
        {"link to a regular file", dir / "link.png", Is::Image, ""},
        {"named pipe", dir / "pipe.png", Is::Special, "named pipe"},
        {"link to a character device", dir / "zero.png", Is::Special, "character device"},
        {"directory", dir / "folder.png", Is::Special, "directory"},
        {"socket", dir / "socket.png", Is::Special, "socket"},
        {"dangling link", dir / "dangling.png", Is::Missing, ""},
        {"link loop", dir / "loop-a.png", Is::Missing, ""},
    };
}

// The refusal of a special input, as every reader words it.
inline std::string not_regular_message(const InputKind& input) {
    return "Input path is a " + input.kind + ", expected a regular file: " + input.path.string();
}

// The most memory the process has held so far, in bytes.
inline std::uint64_t peak_memory_bytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace quorvex::test
