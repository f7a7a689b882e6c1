#pragma once
// An allocator that leaves elements default-initialised (uninitialised for
// trivial types), so a pixel buffer that is about to be overwritten by a
// decoder or a resizer is not zero-filled first.

#include <memory>
#include <type_traits>
#include <vector>

#include "common/large_pages.hpp"

namespace quorvex {

template <class T, class A = std::allocator<T>>
class DefaultInitAllocator : public A {
    using Traits = std::allocator_traits<A>;

public:
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U, typename Traits::template rebind_alloc<U>>;
    };

    using A::A;

    template <class U>
    void construct(U* ptr) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(ptr)) U;
    }
    template <class U, class... Args>
    void construct(U* ptr, Args&&... args) {
        Traits::construct(static_cast<A&>(*this), ptr, std::forward<Args>(args)...);
    }
};

// A growable buffer whose resize() does not zero new elements; large ones
// live on huge pages.
template <class T>
using UninitVector = std::vector<T, DefaultInitAllocator<T, LargePageAllocator<T>>>;

}  // namespace quorvex
