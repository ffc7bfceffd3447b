#include "projects/etclient/minimenu/ClientMinimenuHost.h"

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"

#include <optional>

namespace zun {

namespace {

constexpr int32_t MENU_HAPTIC_PRESET = 4;
constexpr int32_t MENU_SPRITE_ARCHIVE = 8;

} // namespace

tidemark::TouchInputController& ClientMinimenuHost::GetTouch()
{
    return m_client.GetTouchInput();
}

bool ClientMinimenuHost::IsMobileLayout() const
{
    return m_client.GetTouchInput().m_largeLayout != 0;
}

void ClientMinimenuHost::GetPointer(int32_t& x, int32_t& y) const
{
    const ClientTouchInputHost& host = m_client.GetTouchInputHost();
    x = host.m_pointerX;
    y = host.m_pointerY;
}

void ClientMinimenuHost::GetPressPosition(int32_t& x, int32_t& y) const
{
    const tidemark::TouchInputController& touch = m_client.GetTouchInput();
    x = touch.m_pressRecordX;
    y = touch.m_pressRecordY;
}

void ClientMinimenuHost::GetMousePosition(int32_t& x, int32_t& y) const
{
    GetPointer(x, y);
}

MinimenuView ClientMinimenuHost::GetGameView() const
{
    MinimenuView view;
    if (const tidemark::KVRPixToolkit* pToolkit = m_client.GetToolkit()) {
        const float scale = pToolkit->GetUIScale() > 0.0f ? pToolkit->GetUIScale() : 1.0f;
        view.m_width = int32_t(float(pToolkit->GetCanvasWidth()) * scale);
        view.m_height = int32_t(float(pToolkit->GetCanvasHeight()) * scale);
    } else if (const tidemark::Pix2D* pSurface = m_client.GetInterfaceDraw().m_pSurface) {
        view.m_width = pSurface->GetWidth();
        view.m_height = pSurface->GetHeight();
    }
    return view;
}

float ClientMinimenuHost::GetUiScale() const
{
    const tidemark::KVRPixToolkit* pToolkit = m_client.GetToolkit();
    return pToolkit != nullptr && pToolkit->GetUIScale() > 0.0f ? pToolkit->GetUIScale() : 1.0f;
}

bool ClientMinimenuHost::HasPressedItem() const
{
    return m_client.GetInterfaceDraw().m_pPressedInventory != nullptr;
}

bool ClientMinimenuHost::HasPressedComponent() const
{
    return m_client.GetInterfaceDraw().m_dragging;
}

bool ClientMinimenuHost::BeginItemPress(int32_t combinedId, int32_t slot)
{
    // The item press belongs to the interface input, which does not take
    // presses from here yet.
    (void)combinedId;
    (void)slot;
    return false;
}

void ClientMinimenuHost::RequestWorldClick(int32_t x, int32_t y)
{
    m_worldClickX = x;
    m_worldClickY = y;
}

void ClientMinimenuHost::RunTrigger(int32_t trigger)
{
    m_client.GetScripts().GetRunner().RunTriggerScript(trigger, -1, -1, Minimenu::SCRIPT_BUDGET);
}

void ClientMinimenuHost::RunTargetHook(int32_t combinedId, int32_t subId, bool enter)
{
    // Components carry no target hooks in this client's interface records.
    (void)combinedId;
    (void)subId;
    (void)enter;
}

void ClientMinimenuHost::InvalidateComponent(int32_t combinedId)
{
    if (const vmk::shared_ptr<tidemark::IfType> pComponent = tidemark::IfType::Get(combinedId)) {
        m_client.InvalidateComponent(*pComponent);
    }
}

void ClientMinimenuHost::DoMinimenuAction(int32_t param0, int32_t param1, int32_t action, int32_t identifier,
                                          std::string_view option, const MinimenuTargetPart& target, int32_t x, int32_t y,
                                          const vmk::shared_ptr<tidemark::IfType>& pComponent)
{
    // The menu's own press position is not used: a walk entry carries its
    // pointer position in its parameters.
    (void)option;
    (void)x;
    (void)y;
    m_client.DoMinimenuAction(param0, param1, action, identifier, target, pComponent);
}

void ClientMinimenuHost::PlayHaptic(Haptic moment)
{
    const OptionStoreService* pOptions = m_client.GetServices().m_pGameOptions.get();
    if (pOptions == nullptr) {
        return;
    }
    const char* pName = moment == Haptic::MenuOpen     ? "HapticOnMinimenuOpen"
                        : moment == Haptic::EntryHover ? "HapticOnMinimenuEntryHover"
                                                       : "HapticOnOp";
    if (pOptions->GetValue(pName, 0) != 0) {
        m_client.PlayHaptic(MENU_HAPTIC_PRESET);
    }
}

void ClientMinimenuHost::InvalidateScreenRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_client.InvalidateScreenRect(x, y, width, height);
}

void ClientMinimenuHost::MarkScreenRectChanged(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_client.MarkScreenRectDrawn(x, y, width, height);
}

int32_t ClientMinimenuHost::GetComponentEvents(const tidemark::IfType& component)
{
    const std::optional<int32_t> mask =
        m_client.m_interfaceMounts.m_componentEvents.Get(component.m_id, component.m_subId);
    return mask.has_value() ? *mask : component.m_flags;
}

bool ClientMinimenuHost::IsContinuePending() const
{
    return m_client.m_interfaceMounts.m_pendingContinueComponent != InterfaceMounts::NO_COMPONENT;
}

MinimenuSelectedItem ClientMinimenuHost::GetSelectedItem() const
{
    const InterfaceDrawState& state = m_client.GetInterfaceDraw();
    MinimenuSelectedItem selected;
    if (!state.m_itemSelected) {
        return selected;
    }
    selected.m_active = true;
    selected.m_component = state.m_selectedComponent;
    selected.m_slot = state.m_selectedSlot;
    const vmk::shared_ptr<tidemark::IfType> pComponent = tidemark::IfType::Get(state.m_selectedComponent);
    if (pComponent != nullptr && state.m_selectedSlot >= 0 &&
        state.m_selectedSlot < int32_t(pComponent->m_inventoryIds.size())) {
        MinimenuItem item;
        const int32_t objId = pComponent->m_inventoryIds[size_t(state.m_selectedSlot)] - 1;
        if (objId >= 0 && const_cast<ClientMinimenuHost*>(this)->GetItem(objId, item)) {
            selected.m_name = item.m_name;
        }
    }
    return selected;
}

void ClientMinimenuHost::SetMenuInventorySlot(int32_t slot, const tidemark::IfType& component)
{
    m_menuSlot = slot;
    m_menuSlotComponent = component.m_id;
}

bool ClientMinimenuHost::GetItem(int32_t objId, MinimenuItem& item)
{
    if (objId < 0 || objId >= tidemark::ObjType::GetCount()) {
        return false;
    }
    const vmk::shared_ptr<tidemark::ObjType> pType = tidemark::ObjType::Get(objId);
    if (pType == nullptr) {
        return false;
    }
    item.m_name = pType->name;
    item.m_ops.clear();
    for (int32_t i = 0; i < 5; ++i) {
        item.m_ops.emplace_back(pType->GetInventoryAction(i));
    }
    item.m_defaultOp = pType->GetDefaultInvOpIndex();
    return true;
}

vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> ClientMinimenuHost::LoadSpriteGroup(int32_t group)
{
    tidemark::Xr4* pSprites = m_client.GetArchive(MENU_SPRITE_ARCHIVE);
    return pSprites != nullptr ? tidemark::Sprite32::LoadSet(*pSprites, group, 0)
                               : vmk::vector<vmk::shared_ptr<tidemark::Sprite32>>();
}

} // namespace zun
