#include "common/large_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace quorvex {
namespace {

constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

constexpr std::uintptr_t round_up(std::uintptr_t value) {
    return (value + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

}  // namespace

void* map_large_block(std::size_t bytes) noexcept {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePageBytes) return nullptr;
    const std::uintptr_t length = round_up(bytes);
    // One huge page of slack, so that an aligned start lies inside the mapping.
    const std::uintptr_t mapped = length + kHugePageBytes;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto raw_start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = round_up(raw_start);
    if (start > raw_start) ::munmap(raw, start - raw_start);
    if (const std::uintptr_t tail = raw_start + mapped - (start + length); tail > 0)
        ::munmap(reinterpret_cast<void*>(start + length), tail);
    // Only advice: without huge pages the block works on ordinary ones.
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void unmap_large_block(void* block, std::size_t bytes) noexcept {
    if (block != nullptr) ::munmap(block, round_up(bytes));
}

}  // namespace quorvex
