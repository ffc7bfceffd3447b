#pragma once
// The client's answers to what its variables area asks: the interface,
// inventory-cache and variable services of the client's `ClientServices`,
// and the client's tick count for the miscellaneous stamp. A member of the
// client, bound to it for its whole life; the methods live in
// ClientVarMessages.cpp.

#include "projects/etclient/vars/VariablesHost.h"

namespace zun {

class Client;

class ClientVariablesHost final : public VariablesHost {
public:
    explicit ClientVariablesHost(Client& client) : m_client(client) {}

    InterfaceService& GetInterfaces() override;
    InventoryCacheService& GetInventoryCache() override;
    void InvalidateLegacySubInterfaces() override;
    void OnVarpChanged(int32_t id) override;
    bool DecodeVarValueUpdate(tidemark::CheckedPacket& packet, int32_t& id, game::VarValue& value) override;
    void StampMiscChange() override;

private:
    Client& m_client;
};

} // namespace zun
