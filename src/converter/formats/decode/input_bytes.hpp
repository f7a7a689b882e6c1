#pragma once
// The bytes of one input file for a decoder. The file is mapped, so only the
// pages a decoder touches cost memory: a picture followed by gigabytes of
// anything costs what the picture costs. A file that cannot be mapped is read
// whole instead. A mapped file cut short by another program while it is read
// ends nothing (see mapping_guard.hpp). A page still inside the file never
// faults, though, so a write that keeps the length mixes old and new bytes
// unseen: `unchanged` compares the file's stamp from the open with its stamp
// now, and tells the reader to refuse what it made of the bytes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <system_error>

#include "common/error.hpp"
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

    // Every byte seen is the file's as it was opened: no mapped page was lost
    // to the file being cut short, and nothing was written to it since.
    bool unchanged() const;

private:
    explicit InputBytes(InputFile file) : file_(std::move(file)) {}
    static std::expected<InputBytes, std::error_code> of(InputFile file, std::size_t size);
    bool map();
    std::expected<void, std::error_code> read();

    InputFile file_;
    std::size_t size_ = 0;
    const std::uint8_t* mapping_ = nullptr;
    std::size_t mapped_length_ = 0;
    std::optional<GuardedRange> guard_;
    ByteBuffer copy_;
};

// The refusal of a read whose bytes were not unchanged. It is the whole
// error, not the context of a decode failure: what the decoder made of such
// bytes tells nothing, and the cause is what the user needs to see.
inline constexpr const char* kInputChanged = "Input file changed while it was being read";
inline std::unexpected<Error> input_changed() { return fail(kInputChanged); }

// Test-only: `hook` runs with the descriptor of every input once its bytes
// are held and before anything reads them, so a test can write to the file
// at that moment; empty removes it.
void set_input_held_for_test(std::function<void(int fd)> hook);

}  // namespace quorvex::converter::decode_io
