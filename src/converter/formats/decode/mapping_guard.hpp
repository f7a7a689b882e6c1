#pragma once
// Keeps a file mapping from ending the program. Reading a page of a mapped
// file that another program has cut short raises SIGBUS; inside a guarded
// range the process-wide handler maps zeros over that page instead, and the
// range is marked damaged, so the reader finishes and is then refused. Faults
// anywhere else go to the handler that was there before.

#include <cstddef>
#include <optional>
#include <utility>

namespace quorvex::converter::decode_io {

class GuardedRange {
public:
    // Guards [begin, begin + length): a whole number of pages the caller has
    // mapped. Nothing when the handler could not be installed or too many
    // ranges are guarded at once; the caller then reads the file instead.
    static std::optional<GuardedRange> guard(const void* begin, std::size_t length);

    GuardedRange(GuardedRange&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}
    GuardedRange& operator=(GuardedRange&&) = delete;
    ~GuardedRange();

    // A page of the range was replaced by zeros since it was guarded.
    bool damaged() const;

private:
    explicit GuardedRange(int slot) : slot_(slot) {}
    int slot_ = -1;
};

}  // namespace quorvex::converter::decode_io
