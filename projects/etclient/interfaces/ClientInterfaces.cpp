#include "projects/etclient/interfaces/ClientInterfaces.h"

#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/script/ClientScripts.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>

namespace zun {

namespace {

constexpr int32_t IF_INTERFACE_ARCHIVE = 3;
constexpr int32_t IF_MODEL_ARCHIVE = 7;
constexpr int32_t IF_SPRITE_ARCHIVE = 8;
constexpr int32_t IF_FONT_METRICS_ARCHIVE = 13;

constexpr int32_t MODEL_KIND_NONE = 0;
constexpr int32_t MODEL_KIND_OBJECT = 4;
// The zoom an object's view is scaled from: a model component's width (or
// its reference width) of this many pixels shows the object at its zoom.
constexpr int32_t OBJECT_VIEW_WIDTH = 32;

// The component when its interface is inside the table and it exists.
tidemark::IfType::Ptr Find(int32_t component)
{
    if (component < 0 || (component >> 16) >= tidemark::IfType::GetGroupCount()) {
        return nullptr;
    }
    return tidemark::IfType::Get(component);
}

} // namespace

ClientInterfaces::~ClientInterfaces()
{
    tidemark::IfType::DropArchives();
}

void ClientInterfaces::SetArchives(Client& client)
{
    tidemark::IfType::SetArchives(client.ShareArchive(IF_INTERFACE_ARCHIVE), client.ShareArchive(IF_MODEL_ARCHIVE),
                                  client.ShareArchive(IF_SPRITE_ARCHIVE), client.ShareArchive(IF_FONT_METRICS_ARCHIVE));
}

int32_t ClientInterfaces::GetInventorySlotCount(int32_t component)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    return pComponent != nullptr ? int32_t(pComponent->m_inventoryIds.size()) : -1;
}

void ClientInterfaces::ClearInventorySlots(int32_t component)
{
    if (const tidemark::IfType::Ptr pComponent = Find(component)) {
        std::fill(pComponent->m_inventoryIds.begin(), pComponent->m_inventoryIds.end(), 0);
    }
}

void ClientInterfaces::SetInventorySlot(int32_t component, int32_t slot, int32_t objectValue, int32_t count)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr || slot < 0 || uint64_t(slot) >= pComponent->m_inventoryIds.size() ||
        pComponent->m_inventoryCounts.size() != pComponent->m_inventoryIds.size()) {
        return;
    }
    pComponent->m_inventoryIds[uint64_t(slot)] = objectValue;
    pComponent->m_inventoryCounts[uint64_t(slot)] = count;
}

void ClientInterfaces::MarkForRedraw(int32_t component)
{
    if (const tidemark::IfType::Ptr pComponent = Find(component)) {
        m_client.InvalidateComponent(*pComponent);
    }
}

void ClientInterfaces::InvalidateLegacySubInterfaces(Client& client)
{
    client.MarkLegacySubInterfacesForRedraw();
}

bool ClientInterfaces::IsInterfaceId(int32_t interfaceId)
{
    return interfaceId >= 0 && interfaceId < tidemark::IfType::GetGroupCount();
}

bool ClientInterfaces::HasComponent(int32_t component)
{
    return Find(component) != nullptr;
}

bool ClientInterfaces::LoadInterface(int32_t interfaceId)
{
    return tidemark::IfType::LoadGroup(interfaceId);
}

void ClientInterfaces::UnloadInterface(int32_t interfaceId)
{
    tidemark::IfType::UnloadGroup(interfaceId);
}

void ClientInterfaces::ResetAnimations(int32_t interfaceId)
{
    m_client.ResetInterfaceAnimations(interfaceId);
}

void ClientInterfaces::LayoutChildren(int32_t component)
{
    m_client.LayoutComponentChildrenOf(component);
}

void ClientInterfaces::LayoutTopLevel(Client& client, int32_t interfaceId)
{
    const tidemark::GameShell& shell = client;
    client.LayoutInterfaceList(interfaceId, shell.GetCanvasWidth(), shell.GetCanvasHeight());
}

void ClientInterfaces::LayoutInterface(Client& client, int32_t interfaceId, int32_t width, int32_t height)
{
    client.LayoutInterfaceList(interfaceId, width, height);
}

void ClientInterfaces::RunTreeHooks(int32_t topLevelInterface, int32_t eventKind)
{
    m_client.RunInterfaceTreeHooks(topLevelInterface, eventKind);
}

bool ClientInterfaces::LoadGroup(Client& client, int32_t interfaceId)
{
    (void)client;
    return tidemark::IfType::LoadGroup(interfaceId);
}

bool ClientInterfaces::SetComponentModel(int32_t component, int32_t modelKind, int32_t modelId)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    if (pComponent->m_modelType != modelKind || pComponent->m_modelId != modelId) {
        pComponent->m_modelType = modelKind;
        pComponent->m_modelId = modelId;
        MarkForRedraw(component);
    }
    return true;
}

bool ClientInterfaces::SetComponentText(int32_t component, std::string_view text)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    if (pComponent->m_text != text) {
        pComponent->m_text = text;
        MarkForRedraw(component);
    }
    return true;
}

bool ClientInterfaces::SetComponentColour(int32_t component, int32_t rgb)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    if (pComponent->m_colour != rgb) {
        pComponent->m_colour = rgb;
        MarkForRedraw(component);
    }
    return true;
}

bool ClientInterfaces::SetComponentObject(int32_t component, int32_t objectId, int32_t scale)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    tidemark::IfType& c = *pComponent;
    if (!c.m_isNewFormat && objectId == -1) {
        c.m_modelType = MODEL_KIND_NONE;
        MarkForRedraw(component);
        return true;
    }
    const vmk::shared_ptr<tidemark::ObjType> pObject = tidemark::ObjType::Get(objectId);
    const tidemark::ObjType* pView = pObject.get();
    const int32_t objectZoom = pView != nullptr ? pView->viewZoom : 0;
    if (c.m_isNewFormat) {
        c.m_objectId = objectId;
        c.m_objectCount = scale;
        if (pView != nullptr) {
            c.m_xAngle = pView->viewAngleX;
            c.m_yAngle = pView->viewAngleY;
            c.m_zAngle = pView->viewAngleZ;
            c.m_modelXOffset = pView->viewOffsetX;
            c.m_modelYOffset = pView->viewOffsetY;
        }
        c.m_zoom = objectZoom;
        // Widened: a zoom from content times 32 may pass 32 bits.
        if (c.m_modelReferenceWidth > 0) {
            c.m_zoom = int32_t(int64_t(objectZoom) * OBJECT_VIEW_WIDTH / c.m_modelReferenceWidth);
        } else if (c.m_width > 0) {
            c.m_zoom = int32_t(int64_t(objectZoom) * OBJECT_VIEW_WIDTH / c.m_width);
        }
    } else {
        c.m_modelType = MODEL_KIND_OBJECT;
        c.m_modelId = objectId;
        if (pView != nullptr) {
            c.m_xAngle = pView->viewAngleX;
            c.m_yAngle = pView->viewAngleY;
        }
        c.m_zoom = scale != 0 ? int32_t(int64_t(objectZoom) * 100 / scale) : 0;
    }
    MarkForRedraw(component);
    return true;
}

bool ClientInterfaces::SetComponentAngle(int32_t component, int32_t zoom, int32_t xAngle, int32_t yAngle)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    tidemark::IfType& c = *pComponent;
    if (c.m_zoom != zoom || c.m_xAngle != xAngle || c.m_yAngle != yAngle) {
        c.m_zoom = zoom;
        c.m_xAngle = xAngle;
        c.m_yAngle = yAngle;
        MarkForRedraw(component);
    }
    return true;
}

bool ClientInterfaces::SetComponentModelRotation(int32_t component, int32_t firstSpeed, int32_t secondSpeed)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    pComponent->m_rotationSpeeds = uint32_t(firstSpeed & 0xFFFF) | uint32_t(secondSpeed & 0xFFFF) << 16;
    return true;
}

bool ClientInterfaces::SetComponentAnimation(int32_t component, int32_t animationId)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    if (animationId == -1 || pComponent->m_animation != animationId) {
        pComponent->m_animation = animationId;
        pComponent->m_animationFrame = 0;
        pComponent->m_frameTime = 0;
        MarkForRedraw(component);
    }
    return true;
}

bool ClientInterfaces::SetComponentHidden(int32_t component, bool hidden)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    if (pComponent->m_hidden != hidden) {
        pComponent->m_hidden = hidden;
        MarkForRedraw(component);
    }
    return true;
}

bool ClientInterfaces::SetComponentPosition(int32_t component, int32_t x, int32_t y)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    tidemark::IfType& c = *pComponent;
    if (c.m_x != x || c.m_y != y || c.m_xMode != 0 || c.m_yMode != 0) {
        c.m_x = x;
        c.m_y = y;
        c.m_xMode = 0;
        c.m_yMode = 0;
        MarkForRedraw(component);
    }
    return true;
}

bool ClientInterfaces::SetComponentScrollPosition(int32_t component, int32_t scroll)
{
    const tidemark::IfType::Ptr pComponent = Find(component);
    if (pComponent == nullptr) {
        return false;
    }
    tidemark::IfType& c = *pComponent;
    if (c.m_type != tidemark::IfTypes::LAYER) {
        return true;
    }
    const int32_t position = std::max(0, std::min(scroll, c.m_scrollHeight - c.m_resolvedHeight));
    if (position != c.m_scrollY) {
        c.m_scrollY = position;
        MarkForRedraw(component);
    }
    return true;
}

void ClientInterfaces::RunLoadScripts(int32_t interfaceId)
{
    m_client.GetScripts().GetRunner().RunInterfaceLoadScripts(interfaceId);
}

void ClientInterfaces::RunClientScript(const ClientScriptCall& call, int32_t budget)
{
    m_client.GetScripts().RunClientScript(call, budget);
}

bool ClientInterfaces::SendCrmViewAction(const tidemark::IfType& component)
{
    tidemark::CRMViewHandler* pView = component.m_pCrmView.get();
    if (component.m_type != tidemark::IfTypes::CRMVIEW || pView == nullptr || !pView->HasServerTargets()) {
        return false;
    }
    if (!pView->PrepareServerAction()) {
        return false;
    }
    tidemark::ServerConnection* pConnection = m_client.GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return false;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(tidemark::CRMViewHandler::SERVER_ACTION_MESSAGE,
                                                                      pConnection->GetOutboundCipher());
    message.p.PutInt32(component.m_id);
    message.p.PutUInt16(uint16_t(component.m_subId));
    message.p.PutInt32(pView->GetServerTarget());
    for (int32_t i = 0; i < tidemark::CRMViewHandler::MAX_ACTION_PAYLOADS; ++i) {
        message.p.PutInt32(pView->GetActionPayload(i));
    }
    pConnection->Send(message);
    return true;
}

} // namespace zun
