/*
 * Reads the facts that show whether a file is still the one that was decoded: its canonical path,
 * its last-write time in 100 ns ticks since 1601 split into two 32-bit halves, and its length.
 */
#include "converter/state/file_identity.hpp"

#include <sys/stat.h>

#include <system_error>

namespace quorvex::converter {
namespace {

// Seconds between 1601-01-01 (the file-time epoch) and 1970-01-01.
constexpr std::uint64_t kFileTimeEpochOffset = 11644473600ULL;

// The same 64-bit file time (100 ns ticks since 1601) that read_input_image records.
std::uint64_t file_time(const struct timespec& ts) {
    const std::uint64_t seconds = static_cast<std::uint64_t>(ts.tv_sec) + kFileTimeEpochOffset;
    // For example, tv_sec 0 and tv_nsec 250 give 11644473600 * 10^7 + 2 ticks, because the
    // division drops anything shorter than 100 ns.
    return seconds * 10'000'000ULL + static_cast<std::uint64_t>(ts.tv_nsec) / 100;
}

}  // namespace

std::optional<FileIdentity> read_file_identity(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    struct stat st {};
    if (::stat(canonical.c_str(), &st) != 0) return std::nullopt;
    const std::uint64_t written = file_time(st.st_mtim);
    return FileIdentity{std::move(canonical), static_cast<std::uint32_t>(written & 0xFFFFFFFFu),
                        static_cast<std::uint32_t>(written >> 32), static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace quorvex::converter
