#pragma once
// Whole-file reads with plain POSIX calls (one read loop into one buffer).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

#include "common/default_init_allocator.hpp"

namespace quorvex::converter::decode_io {

using ByteBuffer = UninitVector<std::uint8_t>;

// An open read-only file descriptor, closed on destruction.
class InputFile {
public:
    static std::expected<InputFile, std::error_code> open(const std::filesystem::path& path);
    InputFile(InputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    // Reads up to `capacity` bytes, fewer only at the end of the file.
    std::expected<std::size_t, std::error_code> read_some(std::uint8_t* out, std::size_t capacity);
    // Appends everything up to the end of the file to `buffer`.
    std::expected<void, std::error_code> read_rest(ByteBuffer& buffer);

private:
    explicit InputFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Reads the whole file at `path`.
std::expected<ByteBuffer, std::error_code> read_whole_file(const std::filesystem::path& path);

}  // namespace quorvex::converter::decode_io
