// A file of fuzzed bytes under a fuzzed name, read as an input: by the
// conversions' reader and by the image-facts reader behind get_image_info.
// The first byte picks what the name is (mostly a regular file; sometimes a
// link to one, a named pipe, a folder or a dangling link), the second the
// length of the name; the rest is the file's content. Every answer is an
// image or an error chain, and nothing but a regular file is ever decoded.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "converter/formats/decode/probe.hpp"
#include "converter/formats/decode/read_input.hpp"

// dav1d 1.0 leaks a small block on some broken AV1 streams; that is the
// library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

namespace {

namespace fs = std::filesystem;

enum class Kind { Regular, Link, Pipe, Folder, Dangling };

Kind kind_of(std::uint8_t byte) {
    switch (byte % 16) {
        case 0: return Kind::Link;
        case 1: return Kind::Pipe;
        case 2: return Kind::Folder;
        case 3: return Kind::Dangling;
        default: return Kind::Regular;
    }
}

// One folder per fuzzing process, emptied before every input.
const fs::path& work_folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("quorvex-read-input-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// A single path component: no separator, no NUL, never "." or "..".
std::string file_name_of(std::span<const std::uint8_t> bytes) {
    std::string name(bytes.begin(), bytes.end());
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return name;
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::converter;
    if (size < 2) return 0;
    const Kind kind = kind_of(data[0]);
    const std::size_t name_length = std::min<std::size_t>(data[1] % 64, size - 2);
    const std::span<const std::uint8_t> content(data + 2 + name_length, size - 2 - name_length);

    const fs::path& folder = work_folder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path(), ec);
    const fs::path path = folder / file_name_of(std::span(data + 2, name_length));
    const fs::path target = folder / "target-file";
    switch (kind) {
        case Kind::Regular: write_file(path, content); break;
        case Kind::Link:
            write_file(target, content);
            fs::create_symlink(target, path, ec);
            break;
        case Kind::Pipe: ::mkfifo(path.c_str(), 0600); break;
        case Kind::Folder: fs::create_directory(path, ec); break;
        case Kind::Dangling: fs::create_symlink(folder / "nowhere", path, ec); break;
    }
    const bool regular = kind == Kind::Regular || kind == Kind::Link;

    const auto input = read_input_image(path);
    if (input) {
        if (!regular || input->file_size != content.size()) std::abort();
        if (input->image.width == 0 || input->image.height == 0) std::abort();
    } else if (input.error().chain().empty()) {
        std::abort();
    }
    const auto facts = image_facts_of_file(path);
    if (facts ? !regular : facts.error().chain().empty()) std::abort();
    return 0;
}
