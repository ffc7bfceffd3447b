// Any bytes as the inventory messages (kinds 13, 34 and 18; the first byte
// chooses). A handler either takes the whole message or drops it without a
// change; a component is written only below its slot count, and the ring
// keeps its 15-bit ids.

#include "fuzz/FuzzCheck.h"
#include "projects/etclient/Client.h"

#include <cstddef>
#include <cstdint>

namespace {

using zun::fuzz::Check;

constexpr int32_t COMPONENT = 0x00030004;
constexpr int32_t COMPONENT_SLOTS = 8;

class Interfaces final : public zun::InterfaceService {
public:
    int32_t GetInventorySlotCount(int32_t component) override
    {
        return component == COMPONENT ? COMPONENT_SLOTS : (component % 2 == 0 ? 0 : -1);
    }
    void ClearInventorySlots(int32_t) override { ++m_changes; }
    void SetInventorySlot(int32_t component, int32_t slot, int32_t, int32_t) override
    {
        Check(component == COMPONENT && slot >= 0 && slot < COMPONENT_SLOTS);
        ++m_changes;
    }
    void MarkForRedraw(int32_t) override { ++m_changes; }
    void InvalidateLegacySubInterfaces(zun::Client&) override { ++m_changes; }
    int32_t m_changes = 0;
};

class Cache final : public zun::InventoryCacheService {
public:
    void SetSlot(int32_t inventory, int32_t slot, int32_t objectId, int32_t) override
    {
        Check(inventory >= 0 && inventory < 65536 + 32768 && slot >= 0 && slot < 32768 && objectId >= -1);
        ++m_changes;
    }
    void EmptyInventory(int32_t) override { ++m_changes; }
    void DeleteInventory(int32_t) override { ++m_changes; }
    int32_t m_changes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static zun::Client* s_pClient = [] {
        zun::ClientServices services;
        services.m_pInterfaces = vmk::make_unique<Interfaces>();
        services.m_pInventoryCache = vmk::make_unique<Cache>();
        return new zun::Client(nullptr, std::move(services));
    }();
    zun::Client& client = *s_pClient;
    auto& interfaces = static_cast<Interfaces&>(*client.GetServices().m_pInterfaces);
    auto& cache = static_cast<Cache&>(*client.GetServices().m_pInventoryCache);
    interfaces.m_changes = 0;
    cache.m_changes = 0;
    const int32_t ringBefore = client.GetVariables().GetInventoryChanges().m_count;

    zun::tidemark::CheckedPacket p(pData + 1, size - 1);
    const char* pFailure = nullptr;
    switch (pData[0] % 3) {
    case 0:
        pFailure = client.HandleUpdateInvFull(p);
        break;
    case 1:
        pFailure = client.HandleUpdateInvPartial(p);
        break;
    default:
        pFailure = client.HandleDeleteInv(p);
        break;
    }
    if (pFailure != nullptr) {
        Check(interfaces.m_changes == 0 && cache.m_changes == 0 && client.GetVariables().GetInventoryChanges().m_count == ringBefore);
    } else {
        Check(client.GetVariables().GetInventoryChanges().m_count == ringBefore + 1);
    }
    for (const int32_t id : client.GetVariables().GetInventoryChanges().m_ids) {
        Check(id >= 0 && id <= zun::Client::INVENTORY_ID_MASK);
    }
    return 0;
}
