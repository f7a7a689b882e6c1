/*
 * Holds an input file's bytes for a decoder by mapping the file read-only and guarding the
 * mapping, or by reading it into a buffer when mapping or guarding fails. whole() and head() pick
 * a length from the length the file had when opened, and both go through of(), which tries map()
 * before read(). Once the bytes are held, a test hook may run. unchanged() checks both the guard's
 * damage flag and the file's stamp.
 */
#include "converter/formats/decode/input_bytes.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <utility>

namespace quorvex::converter::decode_io {
namespace {

std::mutex input_held_mutex;
std::function<void(int)> input_held_hook;

// The hook is copied under the lock and called outside it, so a hook that calls
// set_input_held_for_test cannot deadlock, and a concurrent replacement cannot destroy the
// function while it runs.
void run_input_held_hook(int fd) {
    std::function<void(int)> hook;
    {
        std::lock_guard lock(input_held_mutex);
        hook = input_held_hook;
    }
    if (hook) hook(fd);
}

}  // namespace

void set_input_held_for_test(std::function<void(int fd)> hook) {
    std::lock_guard lock(input_held_mutex);
    input_held_hook = std::move(hook);
}

// The length the file had when opened: the bytes are those of the state its
// stamp describes, and unchanged() tells whether they still are.
std::expected<InputBytes, std::error_code> InputBytes::whole(InputFile file, std::uint64_t limit) {
    const auto length = static_cast<std::uint64_t>(file.opened().size);
    // For example, a 300-byte file with a limit of 200 fails here before any mapping or reading.
    if (length > limit) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    return of(std::move(file), static_cast<std::size_t>(length));
}

std::expected<InputBytes, std::error_code> InputBytes::head(InputFile file, std::size_t most) {
    const auto length = static_cast<std::uint64_t>(file.opened().size);
    // Unlike whole(), a longer file is not an error: a 10 000-byte file with `most` 64 yields its
    // first 64 bytes.
    const std::size_t size = length < most ? static_cast<std::size_t>(length) : most;
    return of(std::move(file), size);
}

std::expected<InputBytes, std::error_code> InputBytes::of(InputFile file, std::size_t size) {
    InputBytes input(std::move(file));
    input.size_ = size;
    // mmap refuses a zero length, so an empty file is neither mapped nor read and holds no bytes.
    if (size != 0 && !input.map()) {
        if (auto read = input.read(); !read) return std::unexpected(read.error());
    }
    run_input_held_hook(input.file_.fd());
    return input;
}

InputBytes::InputBytes(InputBytes&& other) noexcept
    : file_(std::move(other.file_)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_length_(std::exchange(other.mapped_length_, 0)),
      guard_(std::move(other.guard_)),
      copy_(std::move(other.copy_)) {
    // Moving from an optional leaves it engaged, holding a GuardedRange whose slot is -1;
    // resetting disengages it so the moved-from object has no guard at all.
    other.guard_.reset();
}

InputBytes::~InputBytes() {
    // Unguarded first: the address range may be someone else's once unmapped.
    guard_.reset();
    if (mapping_ != nullptr) ::munmap(const_cast<std::uint8_t*>(mapping_), mapped_length_);
}

bool InputBytes::map() {
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file_.fd(), 0);
    if (mapped == MAP_FAILED) return false;
    // The kernel maps whole pages; the guard covers them all.
    const long page = ::sysconf(_SC_PAGESIZE);
    // A failed sysconf falls back to 4096-byte pages.
    const std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
    // Rounds up to whole pages: a 5000-byte file with 4096-byte pages guards 8192 bytes, because a
    // fault can land anywhere in the last mapped page.
    const std::size_t length = (size_ + page_size - 1) / page_size * page_size;
    auto guard = GuardedRange::guard(mapped, length);
    if (!guard) {
        ::munmap(mapped, size_);
        return false;
    }
    guard_.emplace(std::move(*guard));
    mapping_ = static_cast<const std::uint8_t*>(mapped);
    mapped_length_ = size_;
    return true;
}

std::expected<void, std::error_code> InputBytes::read() {
    try {
        // A size too large to allocate is reported as not_enough_memory instead of throwing out of
        // the decoder.
        copy_.resize(size_);
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
    const auto got = file_.read_at(0, copy_.data(), copy_.size());
    if (!got) return std::unexpected(got.error());
    // Shorter when the file shrank since its length was taken; unchanged() says so.
    copy_.resize(*got);
    size_ = *got;
    return {};
}

bool InputBytes::unchanged() const {
    // A zero-filled page is checked first; the file's stamp alone cannot see that pages were lost.
    if (guard_ && guard_->damaged()) return false;
    return file_.unchanged();
}

}  // namespace quorvex::converter::decode_io
