#pragma once
// A heap that runs out on demand. A test program that links heap_budget.cpp
// serves every C++ allocation (operator new, in the program and in the C++
// libraries it loads) through a counter; once a budget is set, an allocation
// that would take the live bytes past it throws std::bad_alloc, as new does
// when the process's address-space limit is reached. A memory limit of the
// process itself means nothing under AddressSanitizer, which reserves
// terabytes of address space up front.

#include <cstddef>
#include <cstdint>

namespace quorvex::test {

// C++ heap bytes live now (allocated through operator new and not yet freed).
std::int64_t live_heap_bytes();

// Number of allocations refused since the program started.
std::uint64_t refused_allocations();

// While it lives, allocations fail once the live bytes would pass what they
// were when it was made by more than `extra_bytes`.
class HeapBudget {
public:
    explicit HeapBudget(std::int64_t extra_bytes);
    ~HeapBudget();
    HeapBudget(const HeapBudget&) = delete;
    HeapBudget& operator=(const HeapBudget&) = delete;
};

}  // namespace quorvex::test
