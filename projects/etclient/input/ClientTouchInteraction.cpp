// The in-game tick's touch step: a pressed component turns into a drag (its
// hooks and the drop message) or a tap, a touch-scrolled layer follows the
// finger and then flings; and the item press the minimenu hands over.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/HookRequest.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>

namespace zun {

namespace {

using PressGesture = tidemark::TouchInputController;

constexpr int32_t DRAG_HAPTIC_PRESET = 4;
constexpr const char* DRAG_HAPTIC_OPTION = "HapticOnDrag";
constexpr int32_t TOUCH_HOOK_BUDGET = 500000;
// Bits 17-19 of the event mask: how many layers up the drop must find.
constexpr int32_t DROP_DEPTH_SHIFT = 17;
constexpr int32_t DROP_DEPTH_MASK = 7;
// Bits 28 and 29: the component's items may be pressed.
constexpr int32_t ITEM_PRESS_EVENTS = (1 << 28) | (1 << 29);
constexpr int32_t KEY_ITEM_PRESS = 81;
constexpr int32_t FLING_KEEP_PERCENT = 97;

// The drag position along one axis: never before the area, never past its
// far edge. A component larger than its layer stays at the area's start.
int32_t ClampToArea(int32_t position, int32_t area, int32_t layerSize, int32_t size)
{
    const int64_t last = std::max<int64_t>(int64_t(area), int64_t(area) + layerSize - size);
    return int32_t(std::clamp<int64_t>(position, area, last));
}

// A scroll position along one axis: 0 up to scroll size - size, and 0 when
// the content is smaller than the layer.
int32_t ClampScrollPosition(int64_t position, int32_t scrollSize, int32_t size)
{
    const int64_t last = std::max<int64_t>(0, int64_t(scrollSize) - size);
    return int32_t(std::clamp<int64_t>(position, 0, last));
}

bool IsDropConnected(tidemark::ServerConnection* pConnection)
{
    return pConnection != nullptr && pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED;
}

} // namespace

void Client::UpdateTouchInteraction()
{
    if (m_componentInput.m_press.m_pPressed != nullptr) {
        UpdateComponentDrag();
    }
    if (m_componentInput.m_scroll.m_pLayer != nullptr) {
        UpdateTouchScroll();
    }
}

void Client::ReleasePressedComponent()
{
    m_componentInput.m_press.m_pPressed = nullptr;
    m_componentInput.m_press.m_pLayer = nullptr;
    m_componentInput.m_press.m_pDropTarget = nullptr;
    m_componentInput.m_press.m_dragging = 0;
}

void Client::UpdateComponentDrag()
{
    ComponentPressRecord& press = m_componentInput.m_press;
    if (press.m_pPressed == nullptr || (m_pMinimenu != nullptr && m_pMinimenu->IsOpen())) {
        return;
    }
    const vmk::shared_ptr<IfType> pComponent = press.m_pPressed;
    const vmk::shared_ptr<IfType> pLayer = press.m_pLayer != nullptr ? press.m_pLayer : pComponent;
    InvalidateComponent(*pComponent);
    const int32_t ticks = press.m_ticks++;
    const PressGesture& touch = m_touchInput;
    const int32_t pointerX = m_touchHost.m_pointerX;
    const int32_t pointerY = m_touchHost.m_pointerY;

    if (touch.m_state == PressGesture::STATE_PRESSED) {
        return;
    }
    if (touch.m_state == PressGesture::STATE_COMPONENT_DRAG) {
        if (press.m_pressPending == 0 || press.m_draggable == 0) {
            // The walk did not reach the component or its layer: it left
            // the screen. The press tick itself is let pass.
            if (ticks > 0) {
                ReleasePressedComponent();
            }
            return;
        }
        const int32_t x = ClampToArea(pointerX - press.m_grabX, press.m_areaX, pLayer->m_resolvedWidth,
                                      pComponent->m_resolvedWidth);
        const int32_t y = ClampToArea(pointerY - press.m_grabY, press.m_areaY, pLayer->m_resolvedHeight,
                                      pComponent->m_resolvedHeight);
        const int32_t deadZone = pComponent->m_dragDeadZone;
        if (ticks >= pComponent->m_dragDeadTime &&
            (std::abs(int64_t(x) - press.m_pressX) > deadZone || std::abs(int64_t(y) - press.m_pressY) > deadZone)) {
            if (press.m_dragging == 0) {
                const OptionStoreService* pOptions = m_services.m_pGameOptions.get();
                if (pOptions != nullptr && pOptions->GetValue(DRAG_HAPTIC_OPTION, 0) != 0) {
                    PlayHaptic(DRAG_HAPTIC_PRESET);
                }
            }
            press.m_dragging = 1;
        }
        if (press.m_dragging != 0) {
            RunTouchHook(pComponent, nullptr, HOOK_OP_DRAG, x - press.m_areaX + pLayer->m_scrollX,
                         y - press.m_areaY + pLayer->m_scrollY);
        }
        return;
    }
    if (touch.m_state == PressGesture::STATE_COMPONENT_DROP) {
        if (press.m_dragging != 0) {
            const vmk::shared_ptr<IfType> pTarget = press.m_pDropTarget;
            RunTouchHook(pComponent, pTarget, HOOK_OP_DRAG_COMPLETE,
                         pointerX - press.m_grabX - press.m_areaX + pLayer->m_scrollX,
                         pointerY - press.m_grabY - press.m_areaY + pLayer->m_scrollY);
            if (pTarget != nullptr && CanSendDrop(*pComponent)) {
                SendDrop(*pComponent, *pTarget);
            }
        } else if (m_pMinimenu != nullptr) {
            // A tap: the menu opens where the finger came down, or its
            // default entry runs.
            Minimenu& menu = *m_pMinimenu;
            const int32_t tapX = press.m_pressX + press.m_grabX;
            const int32_t tapY = press.m_pressY + press.m_grabY;
            const int32_t defaultEntry = menu.GetDefaultEntryIndex();
            if (((IsTapModeOne() && menu.GetEntryCount() > 2) || menu.IsLowPriorityComponentOp(defaultEntry)) &&
                !menu.IsDefaultEntryFlagged()) {
                menu.Open(tapX, tapY);
            } else if (menu.GetEntryCount() > 0) {
                RunQueuedMinimenuAction();
            }
        }
        ReleasePressedComponent();
        return;
    }
    ReleasePressedComponent();
}

void Client::UpdateTouchScroll()
{
    ComponentScrollRecord& scroll = m_componentInput.m_scroll;
    if (scroll.m_pLayer == nullptr) {
        return;
    }
    if (scroll.m_active == 0) {
        scroll.m_pLayer = nullptr;
        return;
    }
    IfType& layer = *scroll.m_pLayer;
    PressGesture& touch = m_touchInput;
    const int32_t state = touch.m_state;
    if (state == PressGesture::STATE_PRESSED) {
        scroll.m_startScrollX = layer.m_scrollX;
        scroll.m_startScrollY = layer.m_scrollY;
        scroll.m_offsetX = 0;
        scroll.m_offsetY = 0;
        return;
    }
    scroll.m_moved = 0;
    if (state == PressGesture::STATE_SCROLL) {
        scroll.m_offsetX = touch.m_currentX[0] - touch.m_startX[0];
        scroll.m_offsetY = touch.m_currentY[0] - touch.m_startY[0];
        scroll.m_velocityX = 0;
        scroll.m_velocityY = 0;
    } else {
        if (state == PressGesture::STATE_SCROLL_RELEASED) {
            scroll.m_velocityX = touch.TakeAverageDeltaX();
            scroll.m_velocityY = touch.TakeAverageDeltaY();
        }
        scroll.m_offsetX += scroll.m_velocityX;
        scroll.m_offsetY += scroll.m_velocityY;
        scroll.m_velocityX = int32_t(int64_t(scroll.m_velocityX) * FLING_KEEP_PERCENT / 100);
        scroll.m_velocityY = int32_t(int64_t(scroll.m_velocityY) * FLING_KEEP_PERCENT / 100);
    }
    if (scroll.m_offsetX != 0 || scroll.m_offsetY != 0) {
        const int32_t x = ClampScrollPosition(int64_t(scroll.m_startScrollX) - 2 * int64_t(scroll.m_offsetX),
                                              layer.m_scrollWidth, layer.m_resolvedWidth);
        const int32_t y = ClampScrollPosition(int64_t(scroll.m_startScrollY) - 2 * int64_t(scroll.m_offsetY),
                                              layer.m_scrollHeight, layer.m_resolvedHeight);
        if (x != layer.m_scrollX || y != layer.m_scrollY) {
            layer.m_scrollX = x;
            layer.m_scrollY = y;
            InvalidateComponent(layer);
            scroll.m_moved = 1;
            return;
        }
    }
    scroll.m_velocityX = 0;
    scroll.m_velocityY = 0;
    if (state != PressGesture::STATE_SCROLL) {
        scroll.m_pLayer = nullptr;
    }
}

void Client::RunTouchHook(const vmk::shared_ptr<IfType>& pSource, const vmk::shared_ptr<IfType>& pTarget,
                          int32_t op, int32_t mouseX, int32_t mouseY)
{
    const int32_t index = IfType::HookIndexOfOp(op);
    if (index < 0 || m_pScripts == nullptr) {
        return;
    }
    const tidemark::HookList& hook = pSource->m_hooks[uint64_t(index)];
    if (hook.empty()) {
        return;
    }
    HookRequest request;
    request.m_args = hook;
    request.m_pSource = pSource;
    request.m_pTarget = pTarget;
    request.m_pointerX = mouseX;
    request.m_pointerY = mouseY;
    m_pScripts->GetRunner().RunScript(request, TOUCH_HOOK_BUDGET);
}

bool Client::CanSendDrop(const IfType& component) const
{
    const int32_t depth = (GetComponentEvents(component) >> DROP_DEPTH_SHIFT) & DROP_DEPTH_MASK;
    if (depth <= 0 || component.m_isOverlay) {
        return false;
    }
    // The parent layer is level 1; each level must exist.
    int32_t parentId = component.m_layer;
    for (int32_t level = 1; level <= depth; ++level) {
        if (parentId < 0) {
            return false;
        }
        const vmk::shared_ptr<IfType> pParent = IfType::Get(parentId);
        if (pParent == nullptr) {
            return false;
        }
        parentId = pParent->m_layer;
    }
    return true;
}

void Client::SendDrop(const IfType& dragged, const IfType& target)
{
    tidemark::ServerConnection* const pConnection = GetServerConnection();
    if (!IsDropConnected(pConnection)) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(CLIENT_MESSAGE_DROP, pConnection->GetOutboundCipher());
    message.p.PutUInt16(uint16_t(target.m_subId));
    message.p.PutInt32(target.m_id);
    message.p.PutInt32IME(dragged.m_id);
    message.p.PutUInt16LEAdd(uint32_t(dragged.m_subId) & 0xFFFF);
    message.p.PutUInt16(uint16_t(dragged.m_objectId));
    message.p.PutUInt16LE(uint32_t(target.m_objectId) & 0xFFFF);
    pConnection->Send(message);
}

bool Client::BeginItemPress(int32_t combinedId, int32_t slot)
{
    if (m_input.IsItemPressKeyNeeded() && m_touchInput.m_keyHeld[KEY_ITEM_PRESS] == 0) {
        return false;
    }
    const vmk::shared_ptr<IfType> pComponent = IfType::Get(combinedId);
    if (pComponent == nullptr || (GetComponentEvents(*pComponent) & ITEM_PRESS_EVENTS) == 0) {
        return false;
    }
    ItemPressRecord& item = m_itemPress;
    if (item.m_pComponent != nullptr) {
        // The item held before is let go first: its tap resolves.
        if (item.m_handled == 0 && m_pMinimenu != nullptr && m_pMinimenu->GetEntryCount() > 0) {
            const Minimenu& menu = *m_pMinimenu;
            const int32_t defaultEntry = menu.GetDefaultEntryIndex();
            if (((!IsTapModeOne() || menu.GetEntryCount() <= 2) && !menu.IsLowPriorityComponentOp(defaultEntry)) ||
                menu.IsDefaultEntryFlagged()) {
                RunQueuedMinimenuAction();
            }
        }
        item.m_handled = 0;
        item.m_counter = 0;
        InvalidateComponent(*item.m_pComponent);
    } else {
        item.m_handled = 0;
        item.m_counter = 0;
    }
    item.m_pComponent = pComponent;
    item.m_slot = slot;
    item.m_pressX = m_touchInput.m_startX[0];
    item.m_pressY = m_touchInput.m_startY[0];
    m_drawing.GetInterfaceDraw().m_pPressedInventory = pComponent.get();
    m_drawing.GetInterfaceDraw().m_pressedSlot = slot;
    if (m_pMinimenu != nullptr && m_pMinimenu->GetDefaultEntryIndex() >= 0) {
        m_pMinimenu->QueueAction(m_pMinimenu->GetDefaultEntryIndex());
    }
    InvalidateComponent(*pComponent);
    return true;
}

void Client::SetMenuInventorySlot(int32_t slot, const vmk::shared_ptr<IfType>& pComponent)
{
    m_input.SetMenuInventorySlot(slot);
    m_input.SetMenuInventoryComponent(pComponent);
}

void Client::RunTargetHook(const vmk::shared_ptr<IfType>& pComponent, bool enter)
{
    if (pComponent != nullptr) {
        RunTouchHook(pComponent, nullptr, enter ? HOOK_OP_TARGET_ENTER : HOOK_OP_TARGET_LEAVE, 0, 0);
    }
}

bool Client::IsTapModeOne() const
{
    return m_varpSettings.m_tapMode == 1;
}

} // namespace zun
