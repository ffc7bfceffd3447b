#pragma once
// A standard allocator straight onto the engine heap. The slot allocators
// keep their own bookkeeping with it, so that it never re-enters the buckets
// it describes.

#include "libs/heap/HeapAllocate.h"

#include <cstddef>
#include <type_traits>

namespace vmk {

template <class T>
class HeapDirectAllocator {
public:
    using value_type = T;
    using is_always_equal = std::true_type;

    constexpr HeapDirectAllocator() noexcept = default;
    template <class U>
    constexpr HeapDirectAllocator(const HeapDirectAllocator<U>&) noexcept
    {
    }

    [[nodiscard]] T* allocate(std::size_t count)
    {
        constexpr std::size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
        return static_cast<T*>(zun::HeapAllocateAligned(count * sizeof(T), alignment));
    }
    void deallocate(T* pointer, std::size_t) noexcept { zun::HeapFreeAligned(pointer); }

    template <class U>
    friend constexpr bool operator==(const HeapDirectAllocator&, const HeapDirectAllocator<U>&) noexcept
    {
        return true;
    }
};

} // namespace vmk
