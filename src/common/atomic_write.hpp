#pragma once
// Writing a whole file so that a failure never leaves a truncated file nor
// destroys an existing one. The bytes go to an unnamed temporary file in the
// target's folder, which gets a name only once it is complete: the target's own
// name for a new file, or a hidden temporary name for the rename over an
// existing one. Where the file system has no unnamed files, the bytes go to a
// hidden named temporary. A writer killed before its rename may leave a hidden
// temporary; the next write in that folder removes those of processes that no
// longer run. Only regular files the user may write are ever replaced.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "common/error.hpp"
#include "common/folder_walk.hpp"

namespace quorvex {

struct AtomicWriteOptions {
    // Flush the data and the rename to disk (files a crash must not lose).
    bool sync = false;
    // The named temporary's path (it goes in the target's folder under its
    // name); empty: a name unique in the process beside the target.
    std::filesystem::path temporary;
    // Off: always a named temporary, as on a file system without unnamed files.
    bool unnamed_temporary = true;
    // Called with the complete, named temporary just before it is renamed over the target.
    std::function<void(const std::filesystem::path&)> before_rename{};
    // Off: a link as target is refused, never written through.
    bool follow_target_link = true;
};

// Whether an existing `target` (links followed) may be replaced by a written
// file: a device, FIFO, socket or folder never is, nor a file the user has no
// right to write (as `cp` would refuse it). An absent target may be created;
// a folder is left to the caller; a link that loops is never replaced either.
// `mode`, when given, receives the target's.
enum class Replaceable : std::uint8_t { Yes, NotRegular, LinkLoop, NotWritable };
Replaceable replaceable(const std::filesystem::path& target, mode_t* mode = nullptr);

// Fails, naming the target as `what`, when it may not be replaced:
// "<what> is a named pipe, expected a regular file: <path>" (or another kind,
// "symbolic link loop" among them) or
// "<what> is not writable, refusing to replace it: <path>".
Status check_replaceable(const std::filesystem::path& target, std::string_view what);

// The whole of `bytes` at `target` (a link as target is written through and a
// replaced file keeps its permissions), or an error carrying the system's
// message with the target untouched and no temporary file left behind. The
// target is checked with check_replaceable first and again just before it is
// replaced.
Status write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const AtomicWriteOptions& options = {});

// The same for the entry `name` of the open `folder`, which shows as `shown`
// in messages: the file goes into that very folder, whatever its path now
// leads to (a link as target is resolved from there).
Status write_file_atomically_in(const FolderFd& folder, const std::filesystem::path& name,
                                const std::filesystem::path& shown, std::span<const std::uint8_t> bytes,
                                const AtomicWriteOptions& options = {});

// Test-only: `hook` runs with the target's path at the start of every atomic
// write of the process, between the caller's checks and the write; empty
// removes it.
void set_before_write_for_test(std::function<void(const std::filesystem::path&)> hook);

// The hidden named temporary this process may use for `target`:
// ".<name>.quorvex-<pid>-<tag>.tmp", with <name> cut short where the whole
// would pass the folder's limit on name length.
std::filesystem::path temporary_path_for(const std::filesystem::path& target, std::string_view tag);

// Removes the named temporaries in `folder` whose writing process has ended
// (also those of the earlier, visible form "<name>.quorvex-<pid>-<tag>.tmp").
void remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace quorvex
