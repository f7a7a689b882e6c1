/*
 * Wraps an InputFile with the length it had at the open, clipping every read to that length and
 * adding each read's byte count to bytes_read. Both open overloads go through over, which yields
 * nothing when the open or the length query fails. read_head grows a buffer of leading bytes in
 * place.
 */
#include "converter/formats/decode/file_ranges.hpp"

#include <algorithm>
#include <new>

namespace quorvex::converter::decode_io {

std::optional<FileRanges> FileRanges::over(std::expected<InputFile, std::error_code> file) {
    if (!file) return std::nullopt;
    const auto length = file->length();
    if (!length) return std::nullopt;
    return FileRanges(std::move(*file), *length);
}

std::optional<FileRanges> FileRanges::open(const std::filesystem::path& path) { return over(InputFile::open(path)); }

std::optional<FileRanges> FileRanges::open(const FileHandle& file) { return over(InputFile::duplicate(file)); }

std::optional<std::size_t> FileRanges::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    // An offset at or past the length reads zero bytes rather than failing.
    if (offset >= length_) return std::size_t{0};
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), length_ - offset));
    const auto got = file_.read_at(offset, out.data(), wanted);
    if (!got) return std::nullopt;
    bytes_read_ += *got;
    return *got;
}

// Example: a 16384-byte head, size 65536 and a file of 40000 bytes: want is 40000, so 23616 bytes
// are read at offset 16384 and the buffer is cut to what arrived.
bool read_head(FileRanges& file, ByteBuffer& head, std::uint64_t size) {
    const std::size_t have = head.size();
    const auto want = static_cast<std::size_t>(std::min(size, file.length()));
    if (want <= have) return true;
    try {
        head.resize(want);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto got = file.read_at(have, std::span(head).subspan(have));
    if (!got) return false;
    head.resize(have + *got);
    return true;
}

}  // namespace quorvex::converter::decode_io
