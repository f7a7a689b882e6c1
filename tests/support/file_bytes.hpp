/*
 * Reads whole files into byte vectors or strings, and writes byte vectors out. Every stream opens
 * in binary mode, so no line endings are changed.
 */
#pragma once
// Whole files as bytes or text, for tests that write inputs and read outputs.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorvex::test {

inline std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream is failed, so both iterators are equal from the
    // start and the result is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement; a failed open or write is
    // not reported.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quorvex::test
