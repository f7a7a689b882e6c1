#pragma once
// Writing a whole file so that a failure never leaves a truncated file nor
// destroys an existing one. The bytes go to an unnamed temporary file in the
// target's folder, which gets a name only once it is complete; where the file
// system has no unnamed files, to a named temporary beside the target. A
// writer killed before its rename may leave a named temporary; the next write
// beside it removes those of processes that no longer run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "common/error.hpp"

namespace quorvex {

struct AtomicWriteOptions {
    // Flush the data and the rename to disk (files a crash must not lose).
    bool sync = false;
    // The named temporary's path; empty: a name unique in the process beside the target.
    std::filesystem::path temporary;
    // Off: always a named temporary, as on a file system without unnamed files.
    bool unnamed_temporary = true;
    // Called with the complete, named temporary just before it is renamed over the target.
    std::function<void(const std::filesystem::path&)> before_rename{};
};

// The whole of `bytes` at `target` (a link as target is written through and a
// replaced file keeps its permissions), or an error carrying the system's
// message with the target untouched and no temporary file left behind.
Status write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const AtomicWriteOptions& options = {});

// The named temporary this process may use for `target`: "<name>.quorvex-<pid>-<tag>.tmp".
std::filesystem::path temporary_path_for(const std::filesystem::path& target, std::string_view tag);

// Removes the named temporaries of `target` whose writing process has ended.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace quorvex
