#pragma once
// The contents of every inventory the game server has described, for the
// whole client: the object in each slot and how many of it. It lives apart
// from the interface components that draw inventories, so that scripts can
// ask about an inventory whether or not a component shows it.
//
// The server's inventory messages fill it (a full update empties the
// inventory's slots and sets those it lists, a partial one sets the slots it
// lists, a removal drops the inventory); login completion empties it. Ids
// 0 to 32767 name the first set of inventories and 32768 more the second;
// the store gives ids no meaning.
//
// The client's services hold the one store for the run; logic thread only
// (messages and scripts run there), so it has no lock.
//
// Memory: the ids (u16 plus 32768) and slots (up to 65535) of the wire would
// let a server grow the store to tens of GB. The store holds at most
// MAX_SLOTS slots in all, counting each inventory at least at its reserve;
// a SetSlot that would pass that is ignored (docs/inventory-cache.md).

#include "libs/vmk/Containers.h"
#include "projects/etclient/ClientServices.h"

#include <cstddef>
#include <cstdint>

namespace zun {

// One inventory of the store.
struct CachedInventory {
    // Object id per slot, -1 empty; count per slot. Always the same length,
    // at least 1, never shrinking.
    vmk::vector<int32_t> m_objIds;
    vmk::vector<int32_t> m_counts;
};

class ClientInvCache final : public InventoryCacheService {
public:
    // Slots a new inventory reserves room for.
    static constexpr int32_t RESERVED_SLOTS = 32;
    // 8 MB of slot arrays.
    static constexpr int64_t MAX_SLOTS = int64_t(1) << 20;

    using CachedInventory = zun::CachedInventory;

    ClientInvCache() = default;
    ClientInvCache(const ClientInvCache&) = delete;
    ClientInvCache& operator=(const ClientInvCache&) = delete;

    // Creates the inventory when missing (one empty slot), grows it to
    // slot + 1 slots (object -1, count 0) as needed and stores the values.
    // Nothing changes for a negative slot or past MAX_SLOTS.
    void SetSlot(int32_t inventory, int32_t slot, int32_t objectId, int32_t count) override;
    // Every slot to object -1, count 0; the inventory keeps its length.
    void ClearSlots(int32_t inventory);
    // Drops the inventory and its memory.
    void Remove(int32_t inventory);
    void Clear() override;

    // -1 for a missing inventory or a slot outside it.
    int32_t GetObjId(int32_t inventory, int32_t slot) const override;
    // 0 for a missing inventory or a slot outside it.
    int32_t GetCount(int32_t inventory, int32_t slot) const override;
    // The counts of the slots holding the object, summed with 32-bit
    // wrap-around; 0 for a missing inventory or object id -1.
    int32_t GetTotal(int32_t inventory, int32_t objectId) const override;

    // The same answers for an inventory already found (null: missing).
    static int32_t ObjIdOf(const CachedInventory* pInventory, int32_t slot)
    {
        if (pInventory == nullptr || slot < 0 || static_cast<size_t>(slot) >= pInventory->m_objIds.size()) {
            return -1;
        }
        return pInventory->m_objIds[static_cast<size_t>(slot)];
    }
    static int32_t CountOf(const CachedInventory* pInventory, int32_t slot)
    {
        if (pInventory == nullptr || slot < 0 || static_cast<size_t>(slot) >= pInventory->m_counts.size()) {
            return 0;
        }
        return pInventory->m_counts[static_cast<size_t>(slot)];
    }
    static int32_t TotalOf(const CachedInventory* pInventory, int32_t objectId);

    // The inventory service's names for the two message steps.
    void EmptyInventory(int32_t inventory) override { ClearSlots(inventory); }
    void DeleteInventory(int32_t inventory) override { Remove(inventory); }

    // The slots held (each inventory at least at its reserve), and the
    // inventory of an id or null.
    int64_t GetSlotsHeld() const { return m_slotsHeld; }
    const CachedInventory* Find(int32_t inventory) const;
    // Changes whenever an inventory is created or dropped. An inventory
    // found by Find stays where it is (its slots may change) while this
    // stays the same, so a reader may keep it for repeated reads.
    uint64_t GetTableVersion() const { return m_tableVersion; }

private:
    static int64_t Held(const CachedInventory& inventory);

    vmk::unordered_map<int32_t, CachedInventory> m_inventories;
    int64_t m_slotsHeld = 0;
    uint64_t m_tableVersion = 0;
};

} // namespace zun
