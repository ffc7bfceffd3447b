#pragma once
// GPU-memory accounting of the render device: every GPU allocation is
// recorded by its owner's address with its size, against the zone on top of
// a stack of named zones, and totalled per zone and per object name
// ("Texture2D", "VertexShader"...). Zones form a tree by the zone that was
// current when a name was first pushed; the statistics refresh adds each
// zone's total into its ancestors'.
//
// The allocation records are an open-addressing table that doubles when it
// is three quarters full (content decides how many buffers and textures
// live, so no fixed count is safe); zones (64) and object names per zone
// (64) are our own names and have fixed capacities, overflowing one is a
// broken invariant. All operations take the monitor's mutex (the device
// mutex).

#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/SmallString.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace zun {

class GPUMemoryAllocatorZoneMonitor {
public:
    static constexpr uint32_t MAX_ZONES = 64;
    static constexpr uint32_t MAX_OBJECT_NAMES = 64;
    // Longest zone name, its terminator included.
    static constexpr uint32_t MAX_ZONE_NAME = 512;
    static constexpr const char* ROOT_ZONE_NAME = "RootZone";

    GPUMemoryAllocatorZoneMonitor();
    ~GPUMemoryAllocatorZoneMonitor();

    GPUMemoryAllocatorZoneMonitor(const GPUMemoryAllocatorZoneMonitor&) = delete;
    GPUMemoryAllocatorZoneMonitor& operator=(const GPUMemoryAllocatorZoneMonitor&) = delete;

    // Makes the zone of the formatted name (cut to 511 characters) current,
    // creating it under the current zone the first time.
    void PushZone(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Fatal on an empty stack. Popping the root zone leaves no current zone,
    // and recording an allocation then is fatal.
    void PopZone();

    // Records `size` bytes at the owner's address against the current zone.
    // A size of 0 records nothing; an address recorded twice is fatal.
    void AddAllocation(const void* allocator, const char* objectName, uint64_t size);
    // Forgets the address's record; an unknown address is ignored, an
    // object name its zone never saw is fatal.
    void RemoveAllocation(const void* allocator, const char* objectName);
    // Re-keys a record to a new address (an unknown source is ignored).
    void MoveAllocation(const void* from, const void* to);
    // Recomputes every zone's total including its descendants.
    void RefreshStatistics();

    uint64_t GetTotalBytes() const;
    uint32_t GetAllocationCount() const;
    // Slots of the record table (grows with the records).
    uint32_t GetTableCapacity() const;
    // The current zone's name; empty when none is current.
    vmk::SmallString<64> GetCurrentZoneName() const;
    // Bytes recorded directly in the zone, and (as of the last refresh)
    // with its descendants; 0 for an unknown zone.
    uint64_t GetZoneBytes(std::string_view zone) const;
    uint64_t GetZoneTotalBytes(std::string_view zone) const;
    // Bytes of one object name in one zone.
    uint64_t GetZoneObjectBytes(std::string_view zone, std::string_view objectName) const;

private:
    struct ObjectTotal {
        vmk::SmallString<32> m_name;
        uint64_t m_bytes = 0;
    };
    struct Zone {
        vmk::SmallString<64> m_name;
        int32_t m_parent = -1;
        uint64_t m_bytes = 0;
        uint64_t m_totalBytes = 0;
        // Sorted by name.
        vmk::static_vector<ObjectTotal, MAX_OBJECT_NAMES> m_objects;
    };
    struct Record {
        uintptr_t m_key = 0;
        uint64_t m_size = 0;
        uint32_t m_zone = 0;
    };

    // Open addressing over a power-of-two table at most three quarters full.
    static constexpr uint32_t INITIAL_TABLE_BITS = 14;

    int32_t FindZone(std::string_view name) const;
    Record* FindRecord(uintptr_t key);
    const Record* FindRecord(uintptr_t key) const;
    void InsertRecord(const Record& record);
    void EraseRecord(Record* pRecord);
    uint32_t Slot(uintptr_t key) const;
    uint32_t Mask() const { return (1u << m_tableBits) - 1; }
    // Doubles the table and re-inserts every record.
    void Grow();

    mutable std::mutex m_mutex;
    vmk::static_vector<Zone, MAX_ZONES> m_zones;
    vmk::static_vector<uint32_t, MAX_ZONES> m_zoneStack;
    std::unique_ptr<Record[]> m_records;
    uint32_t m_tableBits = INITIAL_TABLE_BITS;
    uint32_t m_recordCount = 0;
    uint64_t m_totalBytes = 0;
};

} // namespace zun
