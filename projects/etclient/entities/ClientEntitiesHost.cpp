// The client's answers to its entities area.

#include "projects/etclient/entities/ClientEntitiesHost.h"

#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/session/ServerConnection.h"

namespace zun {

SceneService& ClientEntitiesHost::GetScene()
{
    return *m_client.GetServices().m_pScene;
}

EntityService& ClientEntitiesHost::GetEntityService()
{
    return *m_client.GetServices().m_pEntities;
}

EntityOverlays& ClientEntitiesHost::GetEntityOverlays()
{
    return m_client.GetEntityOverlays();
}

int32_t ClientEntitiesHost::GetCycle() const
{
    return m_client.GetCycle();
}

int32_t ClientEntitiesHost::GetCurrentLevel() const
{
    return m_client.GetCurrentLevel();
}

int32_t ClientEntitiesHost::GetMapBaseX() const
{
    return m_client.GetMapBaseX();
}

int32_t ClientEntitiesHost::GetMapBaseZ() const
{
    return m_client.GetMapBaseZ();
}

void ClientEntitiesHost::DropConnection()
{
    tidemark::ServerConnection* pConnection = m_client.GetServerConnection();
    if (pConnection != nullptr) {
        pConnection->Disconnect();
    }
}

void ClientEntitiesHost::OnNpcAdded(const vmk::shared_ptr<NPC>& pNpc)
{
    m_client.GetHighlightManager().OnNpcAdded(pNpc);
}

} // namespace zun
