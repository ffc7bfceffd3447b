#include "libs/hal/render/GPUMemoryAllocatorZoneMonitor.h"

#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace zun {

GPUMemoryAllocatorZoneMonitor::GPUMemoryAllocatorZoneMonitor() : m_records(new Record[size_t(1) << INITIAL_TABLE_BITS])
{
    Zone root;
    root.m_name = ROOT_ZONE_NAME;
    m_zones.push_back(std::move(root));
    m_zoneStack.push_back(0);
}

GPUMemoryAllocatorZoneMonitor::~GPUMemoryAllocatorZoneMonitor() = default;

void GPUMemoryAllocatorZoneMonitor::PushZone(const char* format, ...)
{
    char name[MAX_ZONE_NAME];
    va_list args;
    va_start(args, format);
    vsnprintf(name, sizeof(name), format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(m_mutex);
    int32_t zone = FindZone(name);
    if (zone < 0) {
        ZUN_ASSERT_MSG(m_zones.size() < MAX_ZONES, "Too many GPU memory zones (%u)", MAX_ZONES);
        Zone created;
        created.m_name = name;
        created.m_parent = m_zoneStack.empty() ? -1 : static_cast<int32_t>(m_zoneStack.back());
        m_zones.push_back(std::move(created));
        zone = static_cast<int32_t>(m_zones.size()) - 1;
    }
    ZUN_ASSERT_MSG(m_zoneStack.size() < MAX_ZONES, "GPU memory zones nested deeper than %u", MAX_ZONES);
    m_zoneStack.push_back(static_cast<uint32_t>(zone));
}

void GPUMemoryAllocatorZoneMonitor::PopZone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ZUN_ASSERT(!m_zoneStack.empty());
    m_zoneStack.pop_back();
}

void GPUMemoryAllocatorZoneMonitor::AddAllocation(const void* allocator, const char* objectName, uint64_t size)
{
    ZUN_ASSERT(allocator != nullptr && objectName != nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    Zone* pCurrentZone = m_zoneStack.empty() ? nullptr : &m_zones[m_zoneStack.back()];
    ZUN_ASSERT(pCurrentZone != nullptr);
    if (size == 0) {
        return;
    }
    const uintptr_t key = reinterpret_cast<uintptr_t>(allocator);
    ZUN_ASSERT_MSG(FindRecord(key) == nullptr, "GPU memory allocation at %p recorded twice", allocator);
    if ((uint64_t(m_recordCount) + 1) * 4 > uint64_t(Mask() + 1) * 3) {
        Grow();
    }

    auto& objects = pCurrentZone->m_objects;
    const std::string_view name(objectName);
    auto it = std::lower_bound(objects.begin(), objects.end(), name,
                               [](const ObjectTotal& entry, std::string_view n) { return entry.m_name.view() < n; });
    if (it == objects.end() || it->m_name.view() != name) {
        ZUN_ASSERT_MSG(objects.size() < MAX_OBJECT_NAMES, "Too many GPU memory object names in zone %s",
                       pCurrentZone->m_name.c_str());
        ObjectTotal entry;
        entry.m_name = name;
        it = objects.insert(it, std::move(entry));
    }
    it->m_bytes += size;
    pCurrentZone->m_bytes += size;
    m_totalBytes += size;
    InsertRecord(Record{key, size, m_zoneStack.back()});
}

void GPUMemoryAllocatorZoneMonitor::RemoveAllocation(const void* allocator, const char* objectName)
{
    ZUN_ASSERT(objectName != nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    Record* pRecord = FindRecord(reinterpret_cast<uintptr_t>(allocator));
    if (pRecord == nullptr) {
        return;
    }
    const uint64_t allocationSize = pRecord->m_size;
    ZUN_ASSERT(allocationSize > 0);
    Zone& zone = m_zones[pRecord->m_zone];
    const std::string_view name(objectName);
    auto it = std::find_if(zone.m_objects.begin(), zone.m_objects.end(),
                           [name](const ObjectTotal& entry) { return entry.m_name.view() == name; });
    if (it == zone.m_objects.end()) {
        ZUN_FAIL("Trying to remove a memory allocation, but objectID was not found");
    }
    it->m_bytes -= allocationSize;
    zone.m_bytes -= allocationSize;
    m_totalBytes -= allocationSize;
    EraseRecord(pRecord);
}

void GPUMemoryAllocatorZoneMonitor::MoveAllocation(const void* from, const void* to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Record* pRecord = FindRecord(reinterpret_cast<uintptr_t>(from));
    if (pRecord == nullptr || from == to) {
        return;
    }
    const uintptr_t target = reinterpret_cast<uintptr_t>(to);
    ZUN_ASSERT_MSG(FindRecord(target) == nullptr, "GPU memory allocation at %p recorded twice", to);
    Record moved = *pRecord;
    moved.m_key = target;
    EraseRecord(pRecord);
    InsertRecord(moved);
}

void GPUMemoryAllocatorZoneMonitor::RefreshStatistics()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Zone& zone : m_zones) {
        zone.m_totalBytes = 0;
    }
    // A parent is always created before its children, so every zone's
    // ancestors come earlier in the list.
    for (const Zone& zone : m_zones) {
        for (int32_t ancestor = static_cast<int32_t>(&zone - m_zones.data()); ancestor >= 0;
             ancestor = m_zones[static_cast<size_t>(ancestor)].m_parent) {
            m_zones[static_cast<size_t>(ancestor)].m_totalBytes += zone.m_bytes;
        }
    }
}

uint64_t GPUMemoryAllocatorZoneMonitor::GetTotalBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_totalBytes;
}

uint32_t GPUMemoryAllocatorZoneMonitor::GetAllocationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recordCount;
}

vmk::SmallString<64> GPUMemoryAllocatorZoneMonitor::GetCurrentZoneName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    vmk::SmallString<64> name;
    if (!m_zoneStack.empty()) {
        name = m_zones[m_zoneStack.back()].m_name.view();
    }
    return name;
}

uint64_t GPUMemoryAllocatorZoneMonitor::GetZoneBytes(std::string_view zone) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int32_t index = FindZone(zone);
    return index >= 0 ? m_zones[static_cast<size_t>(index)].m_bytes : 0;
}

uint64_t GPUMemoryAllocatorZoneMonitor::GetZoneTotalBytes(std::string_view zone) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int32_t index = FindZone(zone);
    return index >= 0 ? m_zones[static_cast<size_t>(index)].m_totalBytes : 0;
}

uint64_t GPUMemoryAllocatorZoneMonitor::GetZoneObjectBytes(std::string_view zone, std::string_view objectName) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int32_t index = FindZone(zone);
    if (index < 0) {
        return 0;
    }
    for (const ObjectTotal& entry : m_zones[static_cast<size_t>(index)].m_objects) {
        if (entry.m_name.view() == objectName) {
            return entry.m_bytes;
        }
    }
    return 0;
}

int32_t GPUMemoryAllocatorZoneMonitor::FindZone(std::string_view name) const
{
    for (size_t i = 0; i < m_zones.size(); ++i) {
        if (m_zones[i].m_name.view() == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t GPUMemoryAllocatorZoneMonitor::GetTableCapacity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Mask() + 1;
}

uint32_t GPUMemoryAllocatorZoneMonitor::Slot(uintptr_t key) const
{
    // Owners are aligned objects: drop the low bits before mixing, and take
    // the product's top bits.
    const uint64_t mixed = static_cast<uint64_t>(key >> 3) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(mixed >> (64 - m_tableBits));
}

void GPUMemoryAllocatorZoneMonitor::Grow()
{
    const uint32_t oldSize = Mask() + 1;
    ZUN_ASSERT_MSG(m_tableBits < 30, "GPU memory allocation map cannot grow past %u records", oldSize);
    std::unique_ptr<Record[]> old = std::move(m_records);
    ++m_tableBits;
    m_records.reset(new Record[size_t(1) << m_tableBits]);
    m_recordCount = 0;
    for (uint32_t i = 0; i < oldSize; ++i) {
        if (old[i].m_key != 0) {
            InsertRecord(old[i]);
        }
    }
}

GPUMemoryAllocatorZoneMonitor::Record* GPUMemoryAllocatorZoneMonitor::FindRecord(uintptr_t key)
{
    return const_cast<Record*>(static_cast<const GPUMemoryAllocatorZoneMonitor*>(this)->FindRecord(key));
}

const GPUMemoryAllocatorZoneMonitor::Record* GPUMemoryAllocatorZoneMonitor::FindRecord(uintptr_t key) const
{
    if (key == 0) {
        return nullptr;
    }
    for (uint32_t slot = Slot(key);; slot = (slot + 1) & Mask()) {
        const Record& record = m_records[slot];
        if (record.m_key == key) {
            return &record;
        }
        if (record.m_key == 0) {
            return nullptr;
        }
    }
}

void GPUMemoryAllocatorZoneMonitor::InsertRecord(const Record& record)
{
    uint32_t slot = Slot(record.m_key);
    while (m_records[slot].m_key != 0) {
        slot = (slot + 1) & Mask();
    }
    m_records[slot] = record;
    ++m_recordCount;
}

void GPUMemoryAllocatorZoneMonitor::EraseRecord(Record* pRecord)
{
    // Backward-shift deletion: move later entries of the probe run into the
    // hole so that lookups never need tombstones.
    uint32_t hole = static_cast<uint32_t>(pRecord - m_records.get());
    m_records[hole] = Record{};
    for (uint32_t next = (hole + 1) & Mask(); m_records[next].m_key != 0;
         next = (next + 1) & Mask()) {
        const uint32_t home = Slot(m_records[next].m_key);
        // The entry may fill the hole when its home slot is not inside the
        // cyclic range (hole, next].
        const bool homeInRange = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeInRange) {
            m_records[hole] = m_records[next];
            m_records[next] = Record{};
            hole = next;
        }
    }
    --m_recordCount;
}

} // namespace zun
