#pragma once
// Recently fetched groups of the engine archive provider, in memory,
// bounded by bytes and evicted least recently used first. The provider puts
// every urgent group result, every disk-cache hit it delivers and every
// locally loaded group here, and answers file and group requests from it.
// An entry is only good for the CRC and version the archive's current index
// gives the group: a lookup that finds a stale entry drops it.
//
// A group holds the single file's bytes for a one-file group, else the disk
// group-file layout (Xr4DiskFileFormat), from which single files are cut.
//
// A group larger than the whole budget is not refused: it is kept in one
// slot of its own beside the budget (a later such group replaces it), so
// that the request that fetched it can still be answered.
//
// Owned by the provider and used on its thread only; no locks.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"
#include "libs/vmk/LRUHashCache.h"

#include <cstdint>

namespace zun {

class Xr4Index;

struct Xr4MemoryCacheWrapper {
    static constexpr int32_t POOL_CAPACITY = 18432;

    Xr4MemoryCacheWrapper(int32_t version, int32_t crc, vmk::shared_ptr<CheckedPacket> data)
        : m_version(version)
        , m_crc(crc)
        , m_data(std::move(data))
    {
    }

    int32_t m_version;
    int32_t m_crc;
    vmk::shared_ptr<CheckedPacket> m_data;
};

// Groups by key; nodes beyond the fixed pool come from the heap (the
// budget bounds bytes, not entries). The prime bucket count spreads the
// keys, whose low byte is the archive.
using LRUHashCache = vmk::LRUHashCache<Xr4MemoryCacheWrapper>;

class Xr4MemoryCache {
public:
    static constexpr uint32_t NODE_POOL_SIZE = 4096;
    static constexpr uint32_t BUCKET_COUNT = 4099; // a prime above 4097
    static constexpr uint32_t DEFAULT_BUDGET = 64u << 20;
    // Kept beside the budget as the cache's second setting; nothing reads it.
    static constexpr uint32_t SECOND_SETTING = 1024;

    explicit Xr4MemoryCache(uint32_t budgetBytes = DEFAULT_BUDGET);

    // Archive ids are below 256; the group goes above them. The key is
    // 64-bit so that groups beyond 2^24 do not share keys.
    static uint64_t KeyOf(int32_t archive, int32_t group)
    {
        return uint64_t(uint32_t(archive) & 0xFF) | (uint64_t(uint32_t(group)) << 8);
    }

    // Keeps the group under (archive, group) with the version and CRC it was
    // fetched for, replacing what the key held.
    void Put(int32_t archive, int32_t group, int32_t version, int32_t crc, vmk::shared_ptr<CheckedPacket> data);
    // The entry when it is valid for `index` (made the most recently used);
    // a stale entry is dropped. Null when there is none.
    const Xr4MemoryCacheWrapper* Find(int32_t archive, int32_t group, const Xr4Index& index);

    // READY with the file's bytes at position 0: the cached packet itself
    // for a one-file group, else a new packet cut from the layout. NOTLOADED
    // when the group is not held for the index; MISSING when the index does
    // not list the file or the held layout does not hold it (the entry is
    // then dropped). With `eraseAfter` the entry goes once it has answered.
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& out, int32_t archive, int32_t group, int32_t file,
                              const Xr4Index& index, bool eraseAfter);
    // READY with the cached group packet at position 0, or NOTLOADED.
    const DataStatus* GetGroup(vmk::shared_ptr<CheckedPacket>& out, int32_t archive, int32_t group,
                               const Xr4Index& index, bool eraseAfter);

    void Erase(int32_t archive, int32_t group);

    uint32_t GetBudget() const { return m_budget; }
    const LRUHashCache& GetEntries() const { return m_entries; }
    // The key of the group held beside the budget; -1 when there is none.
    int64_t GetOversizeKey() const { return m_oversizeValue ? int64_t(m_oversizeKey) : -1; }

private:
    const LRUHashCache::Value* FindValue(uint64_t key);

    uint32_t m_budget;
    uint32_t m_secondSetting = SECOND_SETTING;
    LRUHashCache m_entries;
    uint64_t m_oversizeKey = 0;
    LRUHashCache::Value m_oversizeValue;
};

} // namespace zun
