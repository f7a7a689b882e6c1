#pragma once
// Writing a whole file so that a failure never leaves a truncated file nor
// destroys an existing one: a temporary file beside the target, then a rename.

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/error.hpp"

namespace quorvex {

struct AtomicWriteOptions {
    // Flush the data and the rename to disk (files a crash must not lose).
    bool sync = false;
    // The temporary file's path; empty: a name unique in the process beside the target.
    std::filesystem::path temporary;
};

// The whole of `bytes` at `target` (a link as target is written through and a
// replaced file keeps its permissions), or an error carrying the system's
// message with the target untouched and no temporary file left behind.
Status write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const AtomicWriteOptions& options = {});

}  // namespace quorvex
