#pragma once
// The registries of the shared and unique pools, and the shutdown check that
// every pooled object has been released.

#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallString.h"

#include <cstdint>

namespace zun {

namespace shareduniquedebug {

struct SharedPoolInfo {
    int32_t m_numInPool = 0;
    int32_t m_capacity = 0;
    int32_t m_liveOverflow = 0;
    int32_t m_suggestedCapacity = 0;
    int32_t m_peak = 0;
    // Entries kept only by weak references (the object is gone).
    int32_t m_numWithoutStrong = 0;
    // Bytes of one pool entry, and whether the storage is made yet.
    uint64_t m_entryBytes = 0;
    bool m_storageCreated = false;
    vmk::SmallString<127> m_name;
    // Per slot, filled only when details are asked for.
    vmk::vector<uint8_t> m_slotInUse;
    vmk::vector<uint8_t> m_slotWithoutStrong;
};

} // namespace shareduniquedebug

using PoolInfoCallback = void (*)(shareduniquedebug::SharedPoolInfo& info, bool details);

class SharedUniquePool {
public:
    static void RegisterSharedPool(const char* name, PoolInfoCallback callback);
    static void RegisterUniquePool(const char* name, PoolInfoCallback callback);
    // Fatal when any registered pool still holds an object.
    static void CheckAllPools();

    static uint64_t GetSharedPoolCount();
    static uint64_t GetUniquePoolCount();
    static vmk::string GetSharedPoolName(uint64_t index);
    static vmk::string GetUniquePoolName(uint64_t index);

    // Process-wide statistics.
    static void AddOverflowBytes(bool shared, int64_t bytes);
    static void AddStorageBytes(int64_t bytes);
    static int64_t GetOverflowBytes(bool shared);
    static int64_t GetStorageBytes();
};

} // namespace zun
