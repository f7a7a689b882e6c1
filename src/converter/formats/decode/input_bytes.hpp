#pragma once
// The bytes of one input file for a decoder. The file is mapped, so only the
// pages a decoder touches cost memory: a picture followed by gigabytes of
// anything costs what the picture costs. A file that cannot be mapped is read
// whole instead. A mapped file cut short by another program while it is read
// ends nothing (see mapping_guard.hpp); `unchanged` tells the reader to refuse
// what it decoded.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <system_error>

#include "converter/formats/decode/file_bytes.hpp"
#include "converter/formats/decode/mapping_guard.hpp"

namespace quorvex::converter::decode_io {

class InputBytes {
public:
    // The whole file; one that holds more than `limit` bytes fails with
    // "File too large".
    static std::expected<InputBytes, std::error_code> whole(InputFile file, std::uint64_t limit = kReadLimit);
    // At most the first `most` bytes of the file.
    static std::expected<InputBytes, std::error_code> head(InputFile file, std::size_t most);

    InputBytes(InputBytes&& other) noexcept;
    InputBytes& operator=(InputBytes&&) = delete;
    ~InputBytes();

    std::span<const std::uint8_t> bytes() const { return {data(), size()}; }
    const std::uint8_t* data() const { return mapping_ != nullptr ? mapping_ : copy_.data(); }
    std::size_t size() const { return size_; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }

    // Every byte seen is the file's: no mapped page was lost to the file
    // being cut short, and its length is still the one it had when opened.
    bool unchanged() const;

private:
    InputBytes(InputFile file, std::uint64_t file_length) : file_(std::move(file)), file_length_(file_length) {}
    static std::expected<InputBytes, std::error_code> of(InputFile file, std::uint64_t file_length,
                                                         std::size_t size);
    bool map();
    std::expected<void, std::error_code> read();

    InputFile file_;
    std::uint64_t file_length_ = 0;
    std::size_t size_ = 0;
    const std::uint8_t* mapping_ = nullptr;
    std::size_t mapped_length_ = 0;
    std::optional<GuardedRange> guard_;
    ByteBuffer copy_;
};

// The message of a read refused by InputBytes::unchanged.
inline constexpr const char* kInputChanged = "Input file changed while it was being read";

}  // namespace quorvex::converter::decode_io
