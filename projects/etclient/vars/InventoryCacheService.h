#pragma once
// The inventory cache's seam: the inventory messages and the login call it;
// `ClientInvCache` is the client's own. Logic thread only.

#include <cstdint>

namespace zun {

// The cache of inventory contents the server sends.
class InventoryCacheService {
public:
    virtual ~InventoryCacheService() = default;
    // Sets a slot, creating the inventory and growing it (object -1, count
    // 0) as needed.
    virtual void SetSlot(int32_t inventory, int32_t slot, int32_t objectId, int32_t count)
    {
        (void)inventory;
        (void)slot;
        (void)objectId;
        (void)count;
    }
    // Every slot to object -1, count 0; the inventory keeps its size.
    virtual void EmptyInventory(int32_t inventory) { (void)inventory; }
    virtual void DeleteInventory(int32_t inventory) { (void)inventory; }
    // Drops every inventory (login completion).
    virtual void Clear() {}
    // The scripts' queries: object id (-1 none), count and the total of an
    // object over the inventory's slots.
    virtual int32_t GetObjId(int32_t inventory, int32_t slot) const
    {
        (void)inventory;
        (void)slot;
        return -1;
    }
    virtual int32_t GetCount(int32_t inventory, int32_t slot) const
    {
        (void)inventory;
        (void)slot;
        return 0;
    }
    virtual int32_t GetTotal(int32_t inventory, int32_t objectId) const
    {
        (void)inventory;
        (void)objectId;
        return 0;
    }
};

} // namespace zun
