// The client's answers to its variables area, and the variable service's
// own reading of a typed variable update (through the client's variable
// list 47).

#include "projects/etclient/vars/ClientVariablesHost.h"

#include "projects/etclient/Client.h"
#include "projects/etclient/vars/ClientVarTypeList.h"
#include "projects/etclient/vars/VarValueUpdate.h"

#include <utility>

namespace zun {

InterfaceService& ClientVariablesHost::GetInterfaces()
{
    return *m_client.GetServices().m_pInterfaces;
}

InventoryCacheService& ClientVariablesHost::GetInventoryCache()
{
    return *m_client.GetServices().m_pInventoryCache;
}

void ClientVariablesHost::InvalidateLegacySubInterfaces()
{
    m_client.InvalidateLegacySubInterfaces();
}

void ClientVariablesHost::OnVarpChanged(int32_t id)
{
    m_client.GetServices().m_pVariables->OnVarpChanged(m_client, id);
    m_client.OnVarpChanged(id);
}

bool ClientVariablesHost::DecodeVarValueUpdate(tidemark::CheckedPacket& packet, int32_t& id, game::VarValue& value)
{
    return m_client.GetServices().m_pVariables->DecodeVarValueUpdate(m_client, packet, id, value);
}

void ClientVariablesHost::StampMiscChange()
{
    m_client.GetVariables().SetMiscStamp(m_client.GetTickCount());
}

bool VariableService::DecodeVarValueUpdate(Client& client, tidemark::CheckedPacket& packet, int32_t& id,
                                           game::VarValue& value)
{
    const ClientVarTypeLists* pLists = client.GetVarTypeLists();
    VarValueUpdate update;
    zun::DecodeVarValueUpdate(pLists != nullptr ? pLists->m_list47.get() : nullptr, update, packet);
    if (update.m_id == -1 || packet.HasFailed()) {
        return false;
    }
    id = update.m_id;
    value = std::move(update.m_value);
    return true;
}

} // namespace zun
