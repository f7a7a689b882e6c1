#pragma once
// Big pixel buffers on transparent huge pages. A full-size photo is tens of
// megabytes touched once from start to end; on 4 KiB pages that is thousands
// of page faults per buffer, and in a batch the faults of several threads of
// one process queue on the same address-space lock. 2 MiB pages cut the
// faults 512-fold. Small buffers keep the ordinary heap.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace quorvex {

// Below this a buffer comes from the heap.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

// Maps a zero-filled block of at least `bytes` on huge-page alignment and
// asks the kernel for huge pages there; nullptr when the mapping fails.
void* map_large_block(std::size_t bytes) noexcept;
// Returns a block from map_large_block; `bytes` as passed there.
void unmap_large_block(void* block, std::size_t bytes) noexcept;

// AddressSanitizer only sees heap blocks, so sanitised builds keep them all
// on the heap and lose nothing of its checks.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLargeBlocksMapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kLargeBlocksMapped = false;
#else
inline constexpr bool kLargeBlocksMapped = true;
#endif
#else
inline constexpr bool kLargeBlocksMapped = true;
#endif

constexpr bool is_large_block(std::size_t bytes) noexcept {
    return kLargeBlocksMapped && bytes >= kLargeBlockBytes;
}

// A stateless allocator: large requests are mapped, the rest use the heap.
template <class T>
class LargePageAllocator {
public:
    using value_type = T;

    LargePageAllocator() noexcept = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        if (!is_large_block(bytes)) return std::allocator<T>().allocate(count);
        void* block = map_large_block(bytes);
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (is_large_block(bytes)) {
            unmap_large_block(block, bytes);
        } else {
            std::allocator<T>().deallocate(block, count);
        }
    }

    template <class U>
    bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace quorvex
