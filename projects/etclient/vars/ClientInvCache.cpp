#include "projects/etclient/vars/ClientInvCache.h"

#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun {

int64_t ClientInvCache::Held(const CachedInventory& inventory)
{
    return std::max<int64_t>(RESERVED_SLOTS, static_cast<int64_t>(inventory.m_objIds.size()));
}

const ClientInvCache::CachedInventory* ClientInvCache::Find(int32_t inventory) const
{
    const auto found = m_inventories.find(inventory);
    return found == m_inventories.end() ? nullptr : &found->second;
}

void ClientInvCache::SetSlot(int32_t inventory, int32_t slot, int32_t objectId, int32_t count)
{
    if (slot < 0) {
        return;
    }
    auto found = m_inventories.find(inventory);
    // What the store would hold after this call, checked before anything
    // is allocated.
    const int64_t before = found == m_inventories.end() ? 0 : Held(found->second);
    const int64_t length = found == m_inventories.end() ? 1 : static_cast<int64_t>(found->second.m_objIds.size());
    const int64_t after = std::max<int64_t>({RESERVED_SLOTS, length, int64_t(slot) + 1});
    if (m_slotsHeld - before + after > MAX_SLOTS) {
        return;
    }
    if (found == m_inventories.end()) {
        const auto inserted = m_inventories.try_emplace(inventory);
        ZUN_ASSERT_MSG(inserted.second, "Could not find in the hash, but could not insert either?!");
        found = inserted.first;
        ++m_tableVersion;
        CachedInventory& created = found->second;
        created.m_objIds.reserve(RESERVED_SLOTS);
        created.m_counts.reserve(RESERVED_SLOTS);
        created.m_objIds.push_back(-1);
        created.m_counts.push_back(0);
    }
    CachedInventory& cached = found->second;
    const auto index = static_cast<size_t>(slot);
    if (index >= cached.m_objIds.size()) {
        cached.m_objIds.resize(index + 1, -1);
        cached.m_counts.resize(index + 1, 0);
    }
    cached.m_objIds[index] = objectId;
    cached.m_counts[index] = count;
    m_slotsHeld += after - before;
}

void ClientInvCache::ClearSlots(int32_t inventory)
{
    const auto found = m_inventories.find(inventory);
    if (found == m_inventories.end()) {
        return;
    }
    std::fill(found->second.m_objIds.begin(), found->second.m_objIds.end(), -1);
    std::fill(found->second.m_counts.begin(), found->second.m_counts.end(), 0);
}

void ClientInvCache::Remove(int32_t inventory)
{
    const auto found = m_inventories.find(inventory);
    if (found == m_inventories.end()) {
        return;
    }
    m_slotsHeld -= Held(found->second);
    m_inventories.erase(found);
    ++m_tableVersion;
}

void ClientInvCache::Clear()
{
    m_inventories.clear();
    m_slotsHeld = 0;
    ++m_tableVersion;
}

int32_t ClientInvCache::TotalOf(const CachedInventory* pInventory, int32_t objectId)
{
    if (pInventory == nullptr || objectId == -1) {
        return 0;
    }
    // Counts come from the server: the sum wraps instead of overflowing.
    uint32_t total = 0;
    for (size_t i = 0; i < pInventory->m_objIds.size(); ++i) {
        if (pInventory->m_objIds[i] == objectId) {
            total += static_cast<uint32_t>(pInventory->m_counts[i]);
        }
    }
    return static_cast<int32_t>(total);
}

int32_t ClientInvCache::GetObjId(int32_t inventory, int32_t slot) const
{
    return ObjIdOf(Find(inventory), slot);
}

int32_t ClientInvCache::GetCount(int32_t inventory, int32_t slot) const
{
    return CountOf(Find(inventory), slot);
}

int32_t ClientInvCache::GetTotal(int32_t inventory, int32_t objectId) const
{
    return TotalOf(Find(inventory), objectId);
}

} // namespace zun
