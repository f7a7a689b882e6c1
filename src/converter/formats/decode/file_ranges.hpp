#pragma once
// Random reads of one input file for the header probes, which need a few
// ranges of it (a container's boxes, a directory at the end of the file)
// rather than the whole file. Counts what it reads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "converter/formats/decode/file_bytes.hpp"

namespace quorvex::converter::decode_io {

class FileRanges {
public:
    // Nothing when the path is not a regular file that can be opened.
    static std::optional<FileRanges> open(const std::filesystem::path& path);
    // The same over a file the caller has open already, never opened by name.
    static std::optional<FileRanges> open(const FileHandle& file);

    // The length the file had when it was opened.
    std::uint64_t length() const { return length_; }
    // Fills `out` from `offset`, fewer bytes only at the end of the file;
    // nothing on a read error.
    std::optional<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out);
    // Bytes read from the file so far.
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    static std::optional<FileRanges> over(std::expected<InputFile, std::error_code> file);
    FileRanges(InputFile file, std::uint64_t length) : file_(std::move(file)), length_(length) {}
    InputFile file_;
    std::uint64_t length_ = 0;
    std::uint64_t bytes_read_ = 0;
};

// The leading bytes a header probe reads first: enough for most headers; a
// probe that needs more grows them.
inline constexpr std::uint64_t kFirstHead = 16 * 1024;

// Reads the file's leading bytes up to `size` (fewer at its end) into `head`,
// keeping what it holds already; false on a read or allocation failure.
bool read_head(FileRanges& file, ByteBuffer& head, std::uint64_t size);

}  // namespace quorvex::converter::decode_io
