#include "projects/etclient/script/ClientScriptComponents.h"

#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/interfaces/InterfaceMounts.h"
#include "projects/etclient/interfaces/InterfaceService.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <utility>

namespace zun {

vmk::shared_ptr<tidemark::IfType> ClientScriptComponents::GetOverlayComponent(int32_t slot)
{
    return m_client.GetEntityOverlays().GetComponent(slot);
}

void ClientScriptComponents::InvalidateComponent(const tidemark::IfType& component)
{
    m_client.InvalidateComponent(component);
}

void ClientScriptComponents::RedrawScrolled(const tidemark::IfType& component)
{
    InvalidateComponent(component);
}

void ClientScriptComponents::LayoutComponent(tidemark::IfType& component)
{
    m_client.LayoutComponent(component);
}

void ClientScriptComponents::LayoutComponentChildren(tidemark::IfType& component)
{
    if (component.m_isOverlay) {
        const Client::ComponentList none;
        m_client.LayoutComponentChildren(none, component, true);
        return;
    }
    m_client.LayoutComponentChildren(tidemark::IfType::GetGroupSlots(component.GetGroup()), component, true);
}

void ClientScriptComponents::SendContinue(const vmk::shared_ptr<tidemark::IfType>& pComponent)
{
    m_pContinueComponent = pComponent;
    tidemark::ServerConnection* pConnection = m_client.GetServerConnection();
    if (pComponent == nullptr || pConnection == nullptr ||
        pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(CONTINUE_MESSAGE, pConnection->GetOutboundCipher());
    message.p.PutUInt16LEAdd(uint32_t(pComponent->m_subId) & 0xFFFF);
    message.p.PutInt32LE(pComponent->m_id);
    pConnection->Send(message);
}

bool ClientScriptComponents::GetLocalHeadModelKey(int32_t& key)
{
    const Player* pPlayer = m_client.GetLocalPlayer().get();
    if (pPlayer == nullptr || pPlayer->m_appearance == nullptr) {
        return false;
    }
    key = pPlayer->m_appearance->GetHeadModelKey();
    return true;
}

bool ClientScriptComponents::GetObjectIcon(int32_t objectId, ObjectIcon& icon)
{
    if (objectId < 0 || objectId >= tidemark::ObjType::GetCount()) {
        return false;
    }
    const vmk::shared_ptr<tidemark::ObjType> pObject = tidemark::ObjType::Get(objectId);
    icon.m_angleX = pObject->viewAngleX;
    icon.m_angleY = pObject->viewAngleY;
    icon.m_angleZ = pObject->viewAngleZ;
    icon.m_offsetX = pObject->viewOffsetX;
    icon.m_offsetY = pObject->viewOffsetY;
    icon.m_zoom = pObject->viewZoom;
    icon.m_stackable = pObject->stackable == 1;
    return true;
}

bool ClientScriptComponents::QueueHookRequest(HookRequest&& request)
{
    return m_client.GetComponentInput().m_queues.Push(ComponentHookQueues::Queue::HOOKS, std::move(request));
}

int32_t ClientScriptComponents::GetComponentEvents(const tidemark::IfType& component)
{
    return m_client.GetComponentEvents(component);
}

bool ClientScriptComponents::IsInterfaceMounted(int32_t componentId)
{
    return m_client.GetInterfaceMounts().FindMount(componentId) != nullptr;
}

int32_t ClientScriptComponents::GetRootInterface()
{
    return m_client.GetRootInterface();
}

void ClientScriptComponents::RunPendingHooks()
{
    m_client.RunComponentHookQueues();
}

size_t ClientScriptComponents::GetPendingHookCount() const
{
    return m_client.GetComponentInput().m_queues.GetTotalCount();
}

} // namespace zun
