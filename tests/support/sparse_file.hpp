#pragma once
// Inputs that are long without being large: a picture followed by a hole of
// zeros (a sparse file) costs a few megabytes of disk whatever its length.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/file_bytes.hpp"

namespace quorvex::test {

// The file at `source` copied to `target`, then lengthened to `length` bytes.
inline bool write_sparse_copy(const std::filesystem::path& source, const std::filesystem::path& target,
                              std::uint64_t length) {
    write_file_bytes(target, read_file_bytes(source));
    return ::truncate(target.c_str(), static_cast<off_t>(length)) == 0;
}

// `head`, a hole of `gap` bytes, then `tail`, written to `path`.
inline bool write_with_hole(const std::filesystem::path& path, const std::vector<std::uint8_t>& head,
                            std::uint64_t gap, const std::vector<std::uint8_t>& tail) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const auto tail_at = static_cast<off_t>(head.size() + gap);
    const bool written = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                         ::pwrite(fd, tail.data(), tail.size(), tail_at) == static_cast<ssize_t>(tail.size()) &&
                         ::ftruncate(fd, tail_at + static_cast<off_t>(tail.size())) == 0;
    return ::close(fd) == 0 && written;
}

// 2 GiB: the longest input a conversion accepts.
inline constexpr std::uint64_t kLongestInput = 2147483648ULL;

}  // namespace quorvex::test
