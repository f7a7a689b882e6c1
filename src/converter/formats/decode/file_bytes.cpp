#include "converter/formats/decode/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

namespace quorvex::converter::decode_io {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::expected<InputFile, std::error_code> InputFile::open(const std::filesystem::path& path) {
    auto file = open_regular_file(path);
    if (!file) return std::unexpected(file.error());
    return InputFile(std::move(*file));
}

std::expected<InputFile, std::error_code> InputFile::duplicate(const FileHandle& file) {
    const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(last_error());
    FileHandle copy(fd);
    if (auto regular = require_regular_file(copy); !regular) return std::unexpected(regular.error());
    // The duplicate shares the position with the caller's descriptor.
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::unexpected(last_error());
    return InputFile(std::move(copy));
}

std::expected<std::size_t, std::error_code> InputFile::read_some(std::uint8_t* out, std::size_t capacity) {
    std::size_t done = 0;
    while (done < capacity) {
        const ssize_t n = ::read(fd(), out + done, capacity - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::expected<std::size_t, std::error_code> InputFile::read_at(std::uint64_t offset, std::uint8_t* out,
                                                              std::size_t capacity) {
    constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > kMaxOffset || capacity > kMaxOffset - offset)
        return std::unexpected(std::make_error_code(std::errc::value_too_large));
    std::size_t done = 0;
    while (done < capacity) {
        const ssize_t n = ::pread(fd(), out + done, capacity - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::expected<std::uint64_t, std::error_code> InputFile::length() const {
    struct stat metadata {};
    if (::fstat(fd(), &metadata) != 0) return std::unexpected(last_error());
    return static_cast<std::uint64_t>(metadata.st_size);
}

}  // namespace quorvex::converter::decode_io
