#include "projects/etclient/script/ClientScriptComponents.h"

#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/interfaces/ComponentLayout.h"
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
    // Only a component that was drawn has an area to draw again.
    const int32_t rect = component.m_rectangleIndex;
    if (component.m_lastDrawnCycle < 0 || rect < 0 || rect >= Client::MAX_SCREEN_RECTS) {
        return;
    }
    m_client.GetScreenRects().m_redrawRequested[rect] = 1;
}

void ClientScriptComponents::RedrawScrolled(const tidemark::IfType& component)
{
    InvalidateComponent(component);
}

void ClientScriptComponents::LayoutComponent(tidemark::IfType& component)
{
    int32_t parentWidth = 0;
    int32_t parentHeight = 0;
    if (component.m_layer == -1) {
        const tidemark::GameShell& shell = m_client;
        parentWidth = shell.GetCanvasWidth();
        parentHeight = shell.GetCanvasHeight();
    } else {
        const vmk::shared_ptr<tidemark::IfType> pParent =
            component.m_isOverlay ? GetOverlayComponent(component.m_layer)
                                  : (component.m_layer >= 0 && (component.m_layer >> 16) < tidemark::IfType::GetGroupCount()
                                         ? tidemark::IfType::Get(component.m_layer)
                                         : nullptr);
        if (pParent != nullptr) {
            parentWidth = pParent->m_resolvedWidth;
            parentHeight = pParent->m_resolvedHeight;
        }
    }
    LayoutComponentIn(component, parentWidth, parentHeight);
}

void ClientScriptComponents::LayoutComponentChildren(tidemark::IfType& component)
{
    LayoutChildrenAt(component, 0);
}

void ClientScriptComponents::LayoutChildrenAt(tidemark::IfType& component, int32_t depth)
{
    if (depth >= MAX_LAYOUT_DEPTH) {
        return;
    }
    const int32_t width = component.m_scrollWidth != 0 ? component.m_scrollWidth : component.m_resolvedWidth;
    const int32_t height = component.m_scrollHeight != 0 ? component.m_scrollHeight : component.m_resolvedHeight;
    if (!component.m_isOverlay && component.m_subId < 0) {
        for (const tidemark::IfType::Ptr& pChild : tidemark::IfType::GetGroupSlots(component.GetGroup())) {
            if (pChild == nullptr || pChild->m_layer != component.m_id || pChild.get() == &component) {
                continue;
            }
            LayoutComponentIn(*pChild, width, height);
            if (pChild->m_type == tidemark::IfTypes::LAYER) {
                LayoutChildrenAt(*pChild, depth + 1);
            }
        }
    }
    for (const tidemark::IfType::Ptr& pChild : component.m_dynamicChildren) {
        if (pChild != nullptr) {
            LayoutComponentIn(*pChild, width, height);
        }
    }
    if (const InterfaceMounts::Mount* pMount = m_client.m_interfaceMounts.FindMount(component.m_id)) {
        m_client.GetServices().m_pInterfaces->LayoutInterface(m_client, pMount->m_interfaceId, width, height);
    }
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
    if (m_pendingHooks.size() >= MAX_PENDING_HOOKS) {
        return false;
    }
    m_pendingHooks.push_back(std::move(request));
    return true;
}

int32_t ClientScriptComponents::GetComponentEvents(const tidemark::IfType& component)
{
    const std::optional<int32_t> mask = m_client.m_interfaceMounts.m_componentEvents.Get(component.m_id, component.m_subId);
    return mask.has_value() ? *mask : component.m_flags;
}

bool ClientScriptComponents::IsInterfaceMounted(int32_t componentId)
{
    return m_client.m_interfaceMounts.FindMount(componentId) != nullptr;
}

int32_t ClientScriptComponents::GetRootInterface()
{
    return m_client.GetRootInterface();
}

void ClientScriptComponents::RunPendingHooks(ScriptRunnerImpl& runner)
{
    for (size_t count = m_pendingHooks.size(); count > 0 && !m_pendingHooks.empty(); --count) {
        const HookRequest request = std::move(m_pendingHooks.front());
        m_pendingHooks.pop_front();
        runner.RunScript(request, HOOK_BUDGET);
    }
}

} // namespace zun
