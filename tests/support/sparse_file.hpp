#pragma once
// Inputs that are long without being large: a picture followed by a hole of
// zeros (a sparse file) costs a few megabytes of disk whatever its length.

#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "support/file_bytes.hpp"

namespace quorvex::test {

// The file at `source` copied to `target`, then lengthened to `length` bytes.
inline bool write_sparse_copy(const std::filesystem::path& source, const std::filesystem::path& target,
                              std::uint64_t length) {
    write_file_bytes(target, read_file_bytes(source));
    return ::truncate(target.c_str(), static_cast<off_t>(length)) == 0;
}

// 2 GiB: the longest input a conversion accepts.
inline constexpr std::uint64_t kLongestInput = 2147483648ULL;

}  // namespace quorvex::test
