// The interface input: once per in-game tick the open tree is walked and
// the touch controller's and the keyboard's state of the tick become hook
// requests on the client's three queues (run after the walk), minimenu
// entries of the component under a press, drags and touch scrolls, the
// legacy scroll bar and hover, key triggers and the CRM view press
// (client message 106). No script runs inside the walk.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/ComponentText.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/interfaces/InterfaceService.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace zun {

namespace {

constinit WarningChannel g_componentInputWarnings{"interface input"};

using Queue = ComponentHookQueues::Queue;
using Touch = tidemark::TouchInputController;

// The hook lists the walk fires, named by the script ops that set them.
constexpr int32_t INPUT_HOOK_PRESS = 1400;
constexpr int32_t INPUT_HOOK_HOLD = 1401;
constexpr int32_t INPUT_HOOK_RELEASE = 1402;
constexpr int32_t INPUT_HOOK_ENTER = 1403;
constexpr int32_t INPUT_HOOK_LEAVE = 1404;
constexpr int32_t INPUT_HOOK_VARIABLES = 1407;
constexpr int32_t INPUT_HOOK_TIMER = 1408;
constexpr int32_t INPUT_HOOK_PRESS_REPEAT = 1411;
constexpr int32_t INPUT_HOOK_OVER = 1412;
constexpr int32_t INPUT_HOOK_INVENTORIES = 1414;
constexpr int32_t INPUT_HOOK_STATS = 1415;
constexpr int32_t INPUT_HOOK_SCROLL = 1417;
constexpr int32_t INPUT_HOOK_KEY = 1419;
constexpr int32_t INPUT_HOOK_KEY_DOWN = 1430;
constexpr int32_t INPUT_HOOK_KEY_UP = 1431;
constexpr int32_t INPUT_HOOK_FLAG = 1433;
constexpr int32_t INPUT_HOOK_VIEW_CHANGED = 1434;
// Change hooks 0-7: chat history, friend and ignore lists, friends-chat
// channel, clan data, clan channel, stock-market offers, stock-market list,
// miscellaneous values.
constexpr std::array<int32_t, 8> INPUT_CHANGE_HOOKS = {1418, 1420, 1421, 1428, 1429, 1425, 1426, 1422};
constexpr std::array<int32_t, 3> INPUT_TRANSMIT_HOOKS = {INPUT_HOOK_VARIABLES, INPUT_HOOK_INVENTORIES,
                                                         INPUT_HOOK_STATS};

// Event mask bits.
constexpr uint32_t EVENT_ACCEPTS_DROP = 1u << 20;
constexpr uint32_t EVENT_CRM_PRESS_LOCAL = 1u << 22;
constexpr uint32_t EVENT_TARGET_BITS = 0x3Fu << 11;

// Key triggers: ten option lists and the target list; the modifier keys.
constexpr int32_t KEY_TARGET_LIST = 10;
constexpr int32_t KEY_SHIFT = 81;
constexpr int32_t KEY_CONTROL = 82;
constexpr int32_t KEY_ALT = 86;
constexpr int32_t MODIFIER_CONTROL = 1;
constexpr int32_t MODIFIER_ALT = 2;
constexpr int32_t MODIFIER_SHIFT = 4;
constexpr int32_t MODIFIER_NONE = 8;

constexpr int32_t SCROLLBAR_WIDTH = 16;
constexpr int32_t SCROLLBAR_ARROW = 16;
constexpr int32_t SCROLLBAR_STEP = 4;
constexpr int32_t SCROLLBAR_TOLERANCE = 32;
constexpr int32_t SCROLLBAR_WHEEL_STEP = 45;

bool InputInside(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

int32_t InputClampToInt(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A zero divisor gives 0; divisions truncate toward zero.
int64_t InputDivide(int64_t a, int64_t b)
{
    return b == 0 ? 0 : a / b;
}

bool IsKeyHeld(const Touch& touch, int32_t code)
{
    return code >= 0 && code < Touch::KEY_CODE_COUNT && touch.m_keyHeld[code] != 0;
}

bool IsKeyTyped(const Touch& touch, int32_t code)
{
    if (code < 0 || code >= Touch::KEY_CODE_COUNT) {
        return false;
    }
    if (touch.m_keyPressed[code] != 0) {
        return true;
    }
    const int64_t count = std::min<int64_t>(touch.m_keyQueueCount, Touch::KEY_QUEUE_CAPACITY);
    for (int64_t i = 0; i < count; ++i) {
        if (touch.m_keyQueueCodes[i] == code) {
            return true;
        }
    }
    return false;
}

// The hook lists by op without the record's search over every op: the walk
// asks for a dozen lists of each hooked component every tick.
constexpr int32_t INPUT_FIRST_HOOK_OP = 1400;
constexpr std::array<int8_t, 35> INPUT_HOOK_INDEX = [] {
    std::array<int8_t, 35> index{};
    for (int8_t& entry : index) {
        entry = -1;
    }
    for (int32_t i = 1; i < tidemark::IfType::HOOK_COUNT; ++i) {
        const int32_t slot = tidemark::IfType::HOOK_OPS[size_t(i)] - INPUT_FIRST_HOOK_OP;
        if (slot >= 0 && slot < int32_t(index.size())) {
            index[size_t(slot)] = int8_t(i);
        }
    }
    return index;
}();

const tidemark::HookList& InputFindHook(const tidemark::IfType& component, int32_t op)
{
    const uint32_t slot = uint32_t(op - INPUT_FIRST_HOOK_OP);
    if (slot < INPUT_HOOK_INDEX.size() && INPUT_HOOK_INDEX[slot] >= 0) {
        return component.m_hooks[uint64_t(INPUT_HOOK_INDEX[slot])];
    }
    return component.FindHook(op);
}

int32_t HeldModifiers(const Touch& touch)
{
    int32_t held = 0;
    held |= IsKeyHeld(touch, KEY_CONTROL) ? MODIFIER_CONTROL : 0;
    held |= IsKeyHeld(touch, KEY_ALT) ? MODIFIER_ALT : 0;
    held |= IsKeyHeld(touch, KEY_SHIFT) ? MODIFIER_SHIFT : 0;
    return held != 0 ? held : MODIFIER_NONE;
}

} // namespace

void Client::QueueComponentHook(Queue queue, const vmk::shared_ptr<IfType>& pComponent, int32_t op, bool mouseEvent,
                                int32_t mouseX, int32_t mouseY)
{
    const tidemark::HookList& hook = InputFindHook(*pComponent, op);
    if (hook.empty()) {
        return;
    }
    HookRequest* pRequest = m_componentInput.m_queues.Emplace(queue, hook);
    if (pRequest == nullptr) {
        return;
    }
    pRequest->m_pSource = pComponent;
    pRequest->m_mouseEvent = mouseEvent;
    pRequest->m_pointerX = mouseX;
    pRequest->m_pointerY = mouseY;
}

void Client::PurgeQueuedComponentHooks(int32_t mode)
{
    m_componentInput.m_queues.Purge(mode);
}

void Client::BlockQueuedPointerHooks(bool clearPending)
{
    ComponentInputState& input = m_componentInput;
    PurgeQueuedComponentHooks(ComponentHookQueues::PURGE_POINTER);
    if (input.m_press.m_ticks == 0) {
        input.m_press.m_pPressed = nullptr;
        input.m_press.m_pLayer = nullptr;
    }
    if (clearPending) {
        m_touchInput.ClearPending();
    }
    if (m_touchInput.m_pendingX != -1 && m_pMinimenu != nullptr && !m_pMinimenu->IsOpen()) {
        m_pMinimenu->Reset();
    }
}

void Client::BeginComponentDrag(const vmk::shared_ptr<IfType>& pComponent, int32_t grabX, int32_t grabY)
{
    ComponentPressRecord& press = m_componentInput.m_press;
    if (press.m_pPressed != nullptr || (m_pMinimenu != nullptr && m_pMinimenu->IsOpen()) || pComponent == nullptr) {
        return;
    }
    vmk::shared_ptr<IfType> pParent = GetDragParent(pComponent);
    if (pParent == nullptr) {
        return;
    }
    m_touchInput.m_componentDragArmed = 1;
    press.m_pPressed = pComponent;
    press.m_pLayer = std::move(pParent);
    press.m_grabX = grabX;
    press.m_grabY = grabY;
    press.m_ticks = 0;
    press.m_dragging = false;
    if (m_pMinimenu != nullptr) {
        const int32_t entry = m_pMinimenu->GetDefaultEntryIndex();
        if (entry >= 0) {
            m_pMinimenu->QueueAction(entry);
        }
    }
}

void Client::UpdateLegacyScrollbar(IfType& component, int32_t barX, int32_t top, int32_t height, int32_t scrollHeight,
                                   int32_t px, int32_t py)
{
    ComponentInputState& input = m_componentInput;
    const int32_t tolerance = input.m_thumbDragged ? SCROLLBAR_TOLERANCE : 0;
    input.m_thumbDragged = false;
    const int64_t bar = barX;
    const int64_t top64 = top;
    const int64_t bottom = top64 + height;
    bool changed = false;
    if (m_touchInput.m_state == Touch::STATE_COMPONENT_DRAG) {
        if (px >= bar && px < bar + SCROLLBAR_WIDTH && py >= top64 && py < top64 + SCROLLBAR_ARROW) {
            component.m_scrollY = InputClampToInt(int64_t(component.m_scrollY) - SCROLLBAR_STEP);
            changed = true;
        } else if (px >= bar && px < bar + SCROLLBAR_WIDTH && py >= bottom - SCROLLBAR_ARROW && py < bottom) {
            component.m_scrollY = InputClampToInt(int64_t(component.m_scrollY) + SCROLLBAR_STEP);
            changed = true;
        } else if (px >= bar - tolerance && px < bar + SCROLLBAR_WIDTH + tolerance && py >= top64 + SCROLLBAR_ARROW &&
                   py < bottom - SCROLLBAR_ARROW) {
            const int64_t thumb = std::max<int64_t>(8, InputDivide((int64_t(height) - 32) * height, scrollHeight));
            component.m_scrollY = InputClampToInt(InputDivide((int64_t(py) - top64 - thumb / 2 - 16) *
                                                                  (int64_t(scrollHeight) - height),
                                                              int64_t(height) - 32 - thumb));
            input.m_thumbDragged = true;
            changed = true;
        }
    }
    if (input.m_scrollAmount != 0 && px >= bar - component.m_resolvedWidth && px < bar + SCROLLBAR_WIDTH &&
        py >= top64 && py <= bottom) {
        component.m_scrollY =
            InputClampToInt(int64_t(component.m_scrollY) + int64_t(input.m_scrollAmount) * SCROLLBAR_WHEEL_STEP);
        changed = true;
    }
    if (changed) {
        InvalidateComponent(component);
    }
}

void Client::UpdateComponentKeyTriggers(const vmk::shared_ptr<IfType>& pComponent)
{
    IfType& c = *pComponent;
    const Touch& touch = m_touchInput;
    const int32_t cycle = GetTickCount();
    const int32_t modifiers = HeldModifiers(touch);
    for (int32_t k = 0; k < tidemark::IfOpKeyTable::SLOTS; ++k) {
        const tidemark::IfOpKeyTable::Slot& slot = c.m_pOpKeys->m_slots[size_t(k)];
        int32_t& repeat = c.m_opKeyNextTimes[size_t(k)];
        bool counted = false;
        bool matched = false;
        for (size_t i = 0; i < slot.m_keys.size(); ++i) {
            const int32_t code = slot.m_keys[i];
            if (!IsKeyHeld(touch, code) && !IsKeyTyped(touch, code)) {
                continue;
            }
            counted = true;
            const int32_t mask = i < slot.m_modifiers.size() ? slot.m_modifiers[i] : 0;
            if (mask == 0 || (modifiers & ~mask) == 0) {
                matched = true;
                break;
            }
        }
        // Released: the list may fire again (also after a wait for release).
        if (!counted) {
            repeat = 0;
            continue;
        }
        if (repeat > cycle || !matched) {
            continue;
        }
        if (k < KEY_TARGET_LIST) {
            DoComponentOp(k + 1, pComponent, {});
        } else if (m_pMinimenu != nullptr) {
            m_pMinimenu->LeaveTargetMode();
            m_pMinimenu->EnterTargetMode(c.m_id, c.m_subId,
                                         int32_t((uint32_t(GetComponentEvents(c)) & EVENT_TARGET_BITS) >> 11),
                                         c.m_objectId);
            vmk::string verb = GetTargetVerb(c);
            if (verb.empty()) {
                verb = "null";
            }
            m_pMinimenu->SetTargetTexts(verb, c.m_name + tidemark::MakeColourTag(0xFFFFFF));
        }
        if (slot.m_repeatInterval > 0) {
            const int64_t delay = repeat == 0 ? slot.m_firstRepeatDelay : 0;
            repeat = InputClampToInt(int64_t(cycle) + slot.m_repeatInterval + delay);
        } else {
            repeat = INT32_MAX;
        }
    }
}

void Client::UpdateComponentPointerHooks(const vmk::shared_ptr<IfType>& pComponent, bool inside, bool press, bool held,
                                         int32_t mouseX, int32_t mouseY)
{
    IfType& c = *pComponent;
    ComponentInputState& input = m_componentInput;
    bool hover = inside;
    // The component that holds the press itself still sees it.
    if ((input.m_press.m_pPressed != nullptr && input.m_press.m_pPressed != pComponent) ||
        input.m_pPressedItem != nullptr ||
        (m_pMinimenu != nullptr && m_pMinimenu->IsOpen())) {
        press = false;
        held = false;
        hover = false;
    }
    if (press && !c.m_pressed) {
        c.m_pressed = true;
        QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_PRESS, true, mouseX, mouseY);
    } else if (c.m_pressed && held) {
        QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_PRESS_REPEAT, true, mouseX, mouseY);
    }
    if (c.m_pressed && !held) {
        c.m_pressed = false;
        QueueComponentHook(Queue::RELEASE_HOOKS, pComponent, INPUT_HOOK_RELEASE, true, mouseX, mouseY);
    }
    if (held && !InputFindHook(c, INPUT_HOOK_HOLD).empty()) {
        QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_HOLD, true, mouseX, mouseY);
        // One option or none: a long press has no menu to open here.
        if (c.m_options.size() <= 1) {
            m_touchInput.SuppressLongPress();
        }
    }
    if (hover && !c.m_mouseOver) {
        c.m_mouseOver = true;
        QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_ENTER, true, mouseX, mouseY);
    } else if (hover) {
        QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_OVER, true, mouseX, mouseY);
    }
    if (!hover && c.m_mouseOver) {
        c.m_mouseOver = false;
        QueueComponentHook(Queue::RELEASE_HOOKS, pComponent, INPUT_HOOK_LEAVE, true, mouseX, mouseY);
    }

    bool scrolled = false;
    if ((c.m_id >> 16) == input.m_pinchInterface || c.m_anyGroupWheel) {
        if (input.m_pinchAmount != 0) {
            input.m_scrollAmount = input.m_pinchAmount;
            QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_SCROLL, true, mouseX, input.m_scrollAmount);
            scrolled = true;
        }
    } else if (input.m_minimapPinchAmount != 0) {
        input.m_secondScrollAmount = input.m_minimapPinchAmount;
    }
    if (!scrolled) {
        if (inside && input.m_scrollAmount != 0) {
            QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_SCROLL, true, mouseX, input.m_scrollAmount);
        } else if (pComponent == input.m_scroll.m_pLayer && input.m_scroll.m_moved != 0) {
            QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_SCROLL, true, mouseX, 0);
        }
    }
}

void Client::UpdateComponentChangeHooks(const vmk::shared_ptr<IfType>& pComponent)
{
    IfType& c = *pComponent;
    QueueComponentHook(Queue::TIMER_HOOKS, pComponent, INPUT_HOOK_TIMER, false, 0, 0);

    const std::array<const ClientVariables::ChangeRing*, 3> rings = {
        &m_variables.GetVarpChanges(), &m_variables.GetInventoryChanges(), &m_variables.GetStatChanges()};
    for (size_t kind = 0; kind < rings.size(); ++kind) {
        const ClientVariables::ChangeRing& ring = *rings[kind];
        int32_t& seen = c.m_transmitCounters[kind + 1];
        // Counts wrap: compare their difference.
        const uint32_t behind = uint32_t(ring.m_count) - uint32_t(seen);
        if (behind == 0 || behind > uint32_t(INT32_MAX)) {
            seen = ring.m_count;
            continue;
        }
        const vmk::vector<int32_t>& triggers = c.m_triggers[kind];
        bool fire = behind > uint32_t(ClientVariables::ChangeRing::SIZE) || triggers.empty();
        for (uint32_t i = 0; !fire && i < behind; ++i) {
            const int32_t id = ring.m_ids[(uint32_t(seen) + i) % uint32_t(ClientVariables::ChangeRing::SIZE)];
            fire = std::find(triggers.begin(), triggers.end(), id) != triggers.end();
        }
        if (fire) {
            QueueComponentHook(Queue::HOOKS, pComponent, INPUT_TRANSMIT_HOOKS[kind], false, 0, 0);
        }
        seen = ring.m_count;
    }

    const std::array<int32_t, 8> stamps = {m_chat.GetChatStamp(),         m_chat.GetFriendListStamp(),
                                           m_chat.GetFriendsChatStamp(),   m_clans.GetStamp(),
                                           m_clans.GetChannelStamp(),      m_stockMarket.GetOffersStamp(),
                                           m_stockMarket.GetListStamp(),   m_variables.GetMiscStamp()};
    int32_t& seenCycle = c.m_transmitCounters[0];
    for (size_t i = 0; i < stamps.size(); ++i) {
        if (seenCycle < stamps[i]) {
            QueueComponentHook(Queue::HOOKS, pComponent, INPUT_CHANGE_HOOKS[i], false, 0, 0);
        }
    }
    seenCycle = GetTickCount();

    const Touch& touch = m_touchInput;
    const int64_t typed = std::min<int64_t>(touch.m_keyQueueCount, Touch::KEY_QUEUE_CAPACITY);
    const tidemark::HookList& keyHook = InputFindHook(c, INPUT_HOOK_KEY);
    for (int64_t i = 0; i < typed && !keyHook.empty(); ++i) {
        HookRequest* pRequest = m_componentInput.m_queues.Emplace(Queue::HOOKS, keyHook);
        if (pRequest == nullptr) {
            continue;
        }
        pRequest->m_pSource = pComponent;
        pRequest->m_keyCode = touch.m_keyQueueCodes[i];
        pRequest->m_keyChar = touch.m_keyQueueCharacters[i];
    }
    const auto queueKeys = [&](const auto& codes, int32_t op) {
        const tidemark::HookList& hook = InputFindHook(c, op);
        for (size_t i = 0; i < codes.size() && !hook.empty(); ++i) {
            HookRequest* pRequest = m_componentInput.m_queues.Emplace(Queue::HOOKS, hook);
            if (pRequest == nullptr) {
                continue;
            }
            pRequest->m_pSource = pComponent;
            pRequest->m_keyCode = codes[i];
        }
    };
    queueKeys(touch.m_keysPressed, INPUT_HOOK_KEY_DOWN);
    queueKeys(touch.m_keysReleased, INPUT_HOOK_KEY_UP);
    if (m_componentInput.m_flagHookArmed) {
        QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_FLAG, false, 0, 0);
    }
}

void Client::SendCrmViewPress(IfType& component, int32_t x, int32_t y)
{
    tidemark::CRMViewHandler* pView = component.m_pCrmView.get();
    if (pView == nullptr) {
        return;
    }
    const CRMPlacement& bounds = pView->GetClickBounds();
    const double width = component.m_resolvedWidth;
    const double height = component.m_resolvedHeight;
    const double left = x + double(bounds[0]) * width;
    const double top = y + double(bounds[1]) * height;
    const double px = m_touchHost.m_pointerX;
    const double py = m_touchHost.m_pointerY;
    if (px < left || px >= left + double(bounds[2]) * width || py < top || py >= top + double(bounds[3]) * height) {
        return;
    }
    if (!pView->HasServerTargets()) {
        const vmk::string url = pView->BuildUrl();
        if (!url.empty()) {
            tidemark::GetPlatformServices()->OpenURL(url, 1);
        }
        return;
    }
    if ((uint32_t(GetComponentEvents(component)) & EVENT_CRM_PRESS_LOCAL) != 0 || !pView->PrepareServerAction()) {
        return;
    }
    tidemark::ServerConnection* pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(CRM_VIEW_MESSAGE, pConnection->GetOutboundCipher());
    message.p.PutInt32(component.m_id);
    message.p.PutUInt16(uint16_t(uint32_t(component.m_subId) & 0xFFFF));
    message.p.PutInt32(pView->GetServerTarget());
    for (int32_t i = 0; i < tidemark::CRMViewHandler::MAX_ACTION_PAYLOADS; ++i) {
        message.p.PutInt32(pView->GetActionPayload(i));
    }
    pConnection->Send(message);
}

void Client::UpdateCrmViewInput(const ComponentList& list, const vmk::shared_ptr<IfType>& pComponent)
{
    IfType& view = *pComponent;
    // The drawing may have seen the document turn ready first and built the
    // children already; the report stays for this walk either way.
    tidemark::IfType::UpdateCrmView(view);
    if (!view.m_pCrmView->TakeReadyReport()) {
        return;
    }
    InvalidateComponent(view);
    LayoutComponentChildren(list, view, true);
    // Not tied to the has-hooks flag: a view's script hears of its document.
    QueueComponentHook(Queue::HOOKS, pComponent, INPUT_HOOK_VIEW_CHANGED, false, 0, 0);
}

bool Client::UpdateLegacyComponentInput(const ComponentList& list, const vmk::shared_ptr<IfType>& pComponent,
                                        int32_t x, int32_t y, bool inside)
{
    ComponentInputState& input = m_componentInput;
    IfType& c = *pComponent;
    const bool menuOpen = m_pMinimenu != nullptr && m_pMinimenu->IsOpen();
    if (input.m_press.m_pPressed != nullptr || input.m_pPressedItem != nullptr || menuOpen) {
        return false;
    }
    if (inside) {
        if (c.m_mouseOverComponent < 0) {
            if (c.m_mouseOverColour != 0) {
                input.m_pLegacyHovered = pComponent;
            }
        } else if (size_t(c.m_mouseOverComponent) < list.size()) {
            input.m_pLegacyHovered = list[size_t(c.m_mouseOverComponent)];
        } else {
            g_componentInputWarnings.Warn("component %d: hover index %d outside 0 to %d", c.m_id,
                                          c.m_mouseOverComponent, int32_t(list.size()) - 1);
        }
        if (c.m_type == tidemark::IfTypes::INVENTORY) {
            m_touchInput.m_componentDragArmed = 1;
        } else if (c.m_type == tidemark::IfTypes::TOOLTIP) {
            input.m_pLegacyTooltip = pComponent;
        }
    }
    if (c.m_type == tidemark::IfTypes::LAYER && c.m_scrollHeight > c.m_resolvedHeight) {
        if (inside && m_touchInput.m_state == Touch::STATE_PRESSED) {
            m_touchInput.m_scrollArmed = 1;
            if (input.m_scroll.m_pLayer == nullptr) {
                input.m_scroll.m_pLayer = pComponent;
                input.m_scroll.m_active = 1;
                input.m_scroll.m_startScrollX = c.m_scrollX;
                input.m_scroll.m_startScrollY = c.m_scrollY;
            }
        }
        UpdateLegacyScrollbar(c, InputClampToInt(int64_t(x) + c.m_resolvedWidth), y, c.m_resolvedHeight,
                              c.m_scrollHeight, m_touchHost.m_pointerX, m_touchHost.m_pointerY);
    }
    return true;
}

void Client::UpdateComponentInput(const ComponentList& list, int32_t parentId, int32_t clipLeft, int32_t clipTop,
                                  int32_t clipRight, int32_t clipBottom, int32_t offsetX, int32_t offsetY)
{
    ComponentInputState& input = m_componentInput;
    if (input.m_depth >= MAX_INTERFACE_DEPTH) {
        return;
    }
    ++input.m_depth;
    Touch& touch = m_touchInput;
    ComponentPressRecord& press = input.m_press;
    const int32_t px = m_touchHost.m_pointerX;
    const int32_t py = m_touchHost.m_pointerY;
    // By index, and by reference where nothing can change the list: only a
    // key trigger's option runs a script, which may close or rebuild what
    // is walked. Such a component is held for its turn, and so is a layer,
    // whose dynamic children are walked while it lives.
    for (size_t i = 0; i < list.size(); ++i) {
        const vmk::shared_ptr<IfType>& pEntry = list[i];
        if (pEntry == nullptr) {
            continue;
        }
        IfType& c = *pEntry;
        c.m_inputStamp = input.m_inputStamp;
        if (c.m_layer != parentId) {
            continue;
        }
        const bool isLayer = c.m_type == tidemark::IfTypes::LAYER;
        vmk::shared_ptr<IfType> pHeld;
        if (isLayer || (c.m_hasOpKeys && c.m_pOpKeys != nullptr)) {
            pHeld = pEntry;
        }
        const vmk::shared_ptr<IfType>& pComponent = pHeld != nullptr ? pHeld : pEntry;
        if (c.m_isNewFormat) {
            if (!isLayer && c.m_type != tidemark::IfTypes::CRMVIEW && !c.m_hasHooks &&
                c.m_contentType != CONTENT_MINIMAP && pComponent != press.m_pLayer && GetComponentEvents(c) == 0) {
                continue;
            }
            if (IsComponentHidden(c)) {
                continue;
            }
        } else if (isLayer && c.m_hidden && pComponent != input.m_pLegacyHovered) {
            continue;
        }
        if (c.m_type == tidemark::IfTypes::CRMVIEW && c.m_pCrmView != nullptr) {
            UpdateCrmViewInput(list, pComponent);
        }

        const int32_t x = InputClampToInt(int64_t(c.m_resolvedX) + offsetX);
        const int32_t y = InputClampToInt(int64_t(c.m_resolvedY) + offsetY);
        const int64_t right64 = int64_t(x) + c.m_resolvedWidth;
        const int64_t bottom64 = int64_t(y) + c.m_resolvedHeight;
        int32_t left = clipLeft;
        int32_t top = clipTop;
        int32_t right = clipRight;
        int32_t bottom = clipBottom;
        if (c.m_type == tidemark::IfTypes::LINE) {
            left = std::max(InputClampToInt(std::min<int64_t>(x, right64)), clipLeft);
            right = InputClampToInt(std::min<int64_t>(std::max<int64_t>(x, right64) + 1, clipRight));
            top = std::max(InputClampToInt(std::min<int64_t>(y, bottom64)), clipTop);
            bottom = InputClampToInt(std::min<int64_t>(std::max<int64_t>(y, bottom64) + 1, clipBottom));
        } else if (c.m_type != tidemark::IfTypes::INVENTORY) {
            left = std::max(x, clipLeft);
            top = std::max(y, clipTop);
            right = InputClampToInt(std::min<int64_t>(right64, clipRight));
            bottom = InputClampToInt(std::min<int64_t>(bottom64, clipBottom));
        }

        if (pComponent == press.m_pPressed) {
            press.m_pressPending = true;
            press.m_pressX = x;
            press.m_pressY = y;
            touch.m_componentDragArmed = 1;
        }
        if (pComponent == input.m_scroll.m_pLayer) {
            input.m_scroll.m_active = 1;
            touch.m_scrollArmed = 1;
        }

        const int32_t scopeMode = input.m_keyScopeMode;
        const bool keysActive =
            c.m_hasOpKeys && c.m_pOpKeys != nullptr &&
            (scopeMode == ComponentInputState::KEY_SCOPE_ALL ||
             (scopeMode == ComponentInputState::KEY_SCOPE_INTERFACE && input.m_keyScopeId == (c.m_id >> 16)) ||
             (scopeMode == ComponentInputState::KEY_SCOPE_COMPONENT && input.m_keyScopeId == c.m_id));
        if (!keysActive && c.m_isNewFormat && c.m_subId < 0 && !c.m_isOverlay && (right <= left || bottom <= top)) {
            continue;
        }

        const bool menuOpen = m_pMinimenu != nullptr && m_pMinimenu->IsOpen();
        const bool pressing = touch.m_pendingX != -1;
        if (c.m_isNewFormat) {
            const int32_t pressX = pressing && !menuOpen ? touch.m_pendingX : -1;
            const int32_t pressY = pressing && !menuOpen ? touch.m_pendingY : -1;
            const bool pressInside = pressX != -1 && InputInside(pressX, pressY, left, top, right, bottom);
            if (pressInside && c.m_noClickThrough) {
                BlockQueuedPointerHooks(true);
            } else if (pressInside && c.m_blocksWheel) {
                PurgeQueuedComponentHooks(ComponentHookQueues::PURGE_SCROLL);
            }
        }
        const bool inside = InputInside(px, py, left, top, right, bottom);

        if (c.m_contentType == CONTENT_MINIMAP) {
            UpdateMinimapInput(pComponent, x, y, inside);
            continue;
        }
        if (c.m_contentType == CONTENT_WORLD_MAP) {
            const bool mapPress = pressing && !menuOpen;
            UpdateWorldMapInput(x, y, c.m_resolvedWidth, c.m_resolvedHeight, px, py, inside, mapPress,
                                touch.m_activeTouches > 0);
        }
        if (c.m_contentType == CONTENT_WORLD_VIEW) {
            if (!input.m_noSceneEntries && pressing && !menuOpen && inside) {
                if (m_pMinimenu != nullptr) {
                    m_pMinimenu->AddSceneEntries(touch.m_pendingX, touch.m_pendingY);
                }
                if (touch.m_largeLayout != 0) {
                    touch.m_cameraDragArmed = 1;
                }
            }
            UpdateWorldViewInput(left, top, right, bottom, InputClampToInt(int64_t(x) - c.m_scrollX),
                                 InputClampToInt(int64_t(y) - c.m_scrollY));
            continue;
        }
        if (pressing && m_pMinimenu != nullptr && !menuOpen && inside && c.m_contentType != CONTENT_WORLD_MAP) {
            m_pMinimenu->AddComponentEntries(pComponent, px - x, py - y);
        }
        if (keysActive) {
            UpdateComponentKeyTriggers(pComponent);
        }

        if (c.m_isNewFormat) {
            const bool pressNow = touch.m_freshPress != 0 && inside;
            const bool held = touch.m_activeTouches > 0 && inside;
            if (held && touch.m_state == Touch::STATE_PRESSED) {
                BeginComponentDrag(pComponent, px - x, py - y);
                const bool scrollable =
                    c.m_scrollHeight > c.m_resolvedHeight || c.m_scrollWidth > c.m_resolvedWidth;
                if (scrollable && input.m_scroll.m_pLayer == nullptr &&
                    !(m_pMinimenu != nullptr && m_pMinimenu->IsOpen())) {
                    touch.m_scrollArmed = 1;
                    input.m_scroll.m_pLayer = pComponent;
                    input.m_scroll.m_active = 1;
                    input.m_scroll.m_startScrollX = c.m_scrollX;
                    input.m_scroll.m_startScrollY = c.m_scrollY;
                }
            }
            if (c.m_type == tidemark::IfTypes::CRMVIEW && pressNow) {
                SendCrmViewPress(c, x, y);
            }
            if (press.m_pPressed != nullptr && pComponent != press.m_pPressed && inside &&
                (uint32_t(GetComponentEvents(c)) & EVENT_ACCEPTS_DROP) != 0) {
                press.m_pDropTarget = pComponent;
            }
            if (pComponent == press.m_pLayer) {
                press.m_draggable = true;
                press.m_areaX = x;
                press.m_areaY = y;
            }
            if (c.m_hasHooks) {
                UpdateComponentPointerHooks(pComponent, inside, pressNow, held, px - x, py - y);
                UpdateComponentChangeHooks(pComponent);
            }
        } else if (!UpdateLegacyComponentInput(list, pComponent, x, y, inside)) {
            continue;
        }

        if (!isLayer) {
            continue;
        }
        const int32_t innerX = InputClampToInt(int64_t(x) - c.m_scrollX);
        const int32_t innerY = InputClampToInt(int64_t(y) - c.m_scrollY);
        // A dynamic child's list holds no children of it by parent id, and
        // a script-made layer shares its parent's id: the same list again
        // would find it for ever.
        if (c.m_subId < 0) {
            UpdateComponentInput(list, c.m_id, left, top, right, bottom, innerX, innerY);
        }
        if (!c.m_dynamicChildren.empty()) {
            UpdateComponentInput(c.m_dynamicChildren, c.m_id, left, top, right, bottom, innerX, innerY);
        }
        if (c.m_isOverlay || c.m_subId >= 0) {
            continue;
        }
        const InterfaceMounts::Mount* pMount = m_interfaceMounts.FindMount(c.m_id);
        if (pMount == nullptr) {
            continue;
        }
        const int32_t group = pMount->m_interfaceId;
        if (pMount->m_type == 0 && inside && !(m_pMinimenu != nullptr && m_pMinimenu->IsOpen()) &&
            !m_drawing.GetInterfaceDraw().m_showInteractive) {
            BlockQueuedPointerHooks(false);
        }
        if (!m_services.m_pInterfaces->IsInterfaceId(group) || !m_services.m_pInterfaces->LoadGroup(*this, group)) {
            continue;
        }
        if (std::find(input.m_groupsOnWalk.begin(), input.m_groupsOnWalk.end(), group) != input.m_groupsOnWalk.end()) {
            continue;
        }
        input.m_groupsOnWalk.push_back(group);
        UpdateComponentInput(tidemark::IfType::GetGroupSlots(group), -1, left, top, right, bottom, x, y);
        input.m_groupsOnWalk.pop_back();
    }
    --input.m_depth;
}

void Client::ProcessInterfaceInput(int32_t interfaceId, int32_t width, int32_t height)
{
    if (interfaceId < 0 || !m_services.m_pInterfaces->IsInterfaceId(interfaceId) ||
        !m_services.m_pInterfaces->LoadGroup(*this, interfaceId)) {
        return;
    }
    ComponentInputState& input = m_componentInput;
    input.m_groupsOnWalk.clear();
    input.m_groupsOnWalk.push_back(interfaceId);
    input.m_depth = 0;
    UpdateComponentInput(tidemark::IfType::GetGroupSlots(interfaceId), -1, 0, 0, width, height, 0, 0);
    input.m_groupsOnWalk.clear();
}

void Client::RunComponentHookQueues()
{
    ScriptRunnerImpl& runner = m_pScripts->GetRunner();
    const auto run = [this, &runner](const HookRequest& request) {
        const vmk::shared_ptr<IfType>& pSource = request.m_pSource;
        if (pSource == nullptr) {
            g_componentInputWarnings.Warn("hook request without a component dropped");
            return;
        }
        if (pSource->m_subId >= 0) {
            // A dynamic child runs only while its parent still holds it at
            // its index.
            vmk::shared_ptr<IfType> pParent;
            if (pSource->m_isOverlay) {
                pParent = GetEntityOverlays().GetComponent(pSource->m_id);
            } else if (pSource->m_id >= 0 && (pSource->m_id >> 16) < tidemark::IfType::GetGroupCount()) {
                pParent = tidemark::IfType::Get(pSource->m_id);
            }
            if (pParent == nullptr || size_t(pSource->m_subId) >= pParent->m_dynamicChildren.size() ||
                pParent->m_dynamicChildren[size_t(pSource->m_subId)] != pSource) {
                return;
            }
        }
        runner.RunScript(request, HOOK_QUEUE_BUDGET);
    };
    ComponentHookQueues& queues = m_componentInput.m_queues;
    queues.Drain(Queue::TIMER_HOOKS, run);
    queues.Drain(Queue::RELEASE_HOOKS, run);
    queues.Drain(Queue::HOOKS, run);
}

} // namespace zun
