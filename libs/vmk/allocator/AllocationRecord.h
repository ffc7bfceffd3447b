#pragma once
// What an allocation from a slot allocator or a bucket hands back.

#include <cstdint>

namespace vmk {

struct AllocationRecord {
    enum Kind : uint32_t {
        NONE = 0,
        SLOT = 1,
        HEAP = 2, // an overflow block, or a block of a thread without a fitting bucket
    };

    uint32_t m_kind = NONE;
    // The bucket that served the request (thread buckets count from 0, shared
    // ones are marked by SHARED_BUCKET); -1 when no bucket was involved.
    int32_t m_bucket = -1;
    void* m_address = nullptr;
    // Slot index; for an overflow block the slot count plus the overflow
    // blocks live before it.
    uint64_t m_slot = 0;

    static constexpr int32_t SHARED_BUCKET = 0x10000;
};

} // namespace vmk
