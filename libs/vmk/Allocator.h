#pragma once
// The allocator that standard and Boost containers use. Blocks come from the
// calling thread's buckets when it has a fitting one, else from the engine
// heap, aligned to at least 16 bytes like everything else it hands out.
//
// Container memory often changes threads (a result built on a worker and
// dropped on the main thread, a queue drained by another thread), so it may
// only use buckets because a bucket block can be freed on any thread and may
// outlive the thread that allocated it: Bucket::Free finds the owning slab
// from any thread and gives the slot back through the owner's remote list,
// and slabs of an ended thread stay until their last slot is back (see
// libs/vmk/allocator/Bucket.h). A block comes back with the size it was
// asked with, which names the bucket to try first.

#include "libs/vmk/Assert.h"
#include "libs/vmk/allocator/Bucket.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace vmk {

template <class T>
class allocator {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    constexpr allocator() noexcept = default;
    template <class U>
    constexpr allocator(const allocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t count)
    {
        ZUN_ASSERT_MSG(count <= std::numeric_limits<std::size_t>::max() / sizeof(T),
                       "Container allocation of %zu elements of %zu bytes overflows", count, sizeof(T));
        constexpr std::size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
        return static_cast<T*>(Bucket::AllocateBlock(count * sizeof(T), alignment));
    }

    void deallocate(T* pointer, std::size_t count) noexcept
    {
        constexpr std::size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
        Bucket::Free(pointer, count * sizeof(T), alignment);
    }

    template <class U>
    friend constexpr bool operator==(const allocator&, const allocator<U>&) noexcept
    {
        return true;
    }
};

} // namespace vmk
