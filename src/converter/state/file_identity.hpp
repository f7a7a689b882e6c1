#pragma once
// The facts that tell whether a file is still the one that was decoded:
// canonical path, last-write time and length.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorvex::converter {

struct FileIdentity {
    std::filesystem::path canonical_path;
    std::uint32_t last_write_time_low = 0;
    std::uint32_t last_write_time_high = 0;
    std::uint64_t file_size = 0;
};

// Nothing when the path cannot be resolved or its metadata cannot be read.
std::optional<FileIdentity> read_file_identity(const std::filesystem::path& path);

}  // namespace quorvex::converter
