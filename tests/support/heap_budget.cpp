// Replaces the global operator new and delete of the program that links it
// (see heap_budget.hpp). The aligned forms keep the runtime's own versions;
// they are used by few and pair with their own delete.
#include "support/heap_budget.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace quorvex::test {
namespace {

// Holds the sum of malloc_usable_size over live blocks, which can exceed the sizes asked for.
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> budget{-1};  // -1: no budget
std::atomic<std::uint64_t> refused{0};

void* allocate(std::size_t size) {
    const std::int64_t limit = budget.load(std::memory_order_relaxed);
    // Example: with limit 1000 and live 900, a request of 100 passes (1000 is not past 1000),
    // while 101 is refused and counted.
    if (limit >= 0 && live.load(std::memory_order_relaxed) + static_cast<std::int64_t>(size) > limit) {
        refused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    // Asking malloc for 1 byte when the size is zero keeps a zero-size new from returning null.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr)
        live.fetch_add(static_cast<std::int64_t>(::malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void release(void* block) {
    if (block == nullptr) return;
    // Subtracts the same usable size that allocate added, so each block leaves the count as it
    // entered.
    live.fetch_sub(static_cast<std::int64_t>(::malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

std::int64_t live_heap_bytes() { return live.load(); }
std::uint64_t refused_allocations() { return refused.load(); }

// Example: with 5000 bytes live and extra_bytes 2000, the limit is 7000; the destructor's -1 turns
// the check off.
HeapBudget::HeapBudget(std::int64_t extra_bytes) { budget.store(live.load() + extra_bytes); }
HeapBudget::~HeapBudget() { budget.store(-1); }

}  // namespace quorvex::test

void* operator new(std::size_t size) {
    if (void* block = quorvex::test::allocate(size)) return block;
    throw std::bad_alloc();
}
// Array new goes through scalar new, so a refusal also throws bad_alloc.
void* operator new[](std::size_t size) { return ::operator new(size); }
// The nothrow forms return null on refusal instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return quorvex::test::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return quorvex::test::allocate(size); }
void operator delete(void* block) noexcept { quorvex::test::release(block); }
void operator delete[](void* block) noexcept { quorvex::test::release(block); }
// The sized forms ignore the size; release reads each block's size from malloc.
void operator delete(void* block, std::size_t) noexcept { quorvex::test::release(block); }
void operator delete[](void* block, std::size_t) noexcept { quorvex::test::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { quorvex::test::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { quorvex::test::release(block); }
