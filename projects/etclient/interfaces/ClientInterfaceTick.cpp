// The in-game tick's interface steps: the selected component's release,
// the hover bookkeeping around the walk, the staff level change (client
// message 6), the menu pointer, the root interface's input and the three
// hook queues; after the touch steps the item drag and drop (client
// message 68) and the hover redraws.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zun {

namespace {

constinit WarningChannel g_interfaceTickWarnings{"interface tick"};

using TickTouch = tidemark::TouchInputController;

// A selected component is let go this many ticks after it was selected.
constexpr int32_t SELECTED_TICKS = 14;
// After a drop the selection lasts five more ticks.
constexpr int32_t SELECTED_AFTER_DROP = 10;
constexpr int32_t STAFF_SHORTCUT_LEVEL = 2;
constexpr int32_t KEY_STAFF_CONTROL = 82;
constexpr int32_t KEY_STAFF_SHIFT = 81;
constexpr int32_t STAFF_MAX_LEVEL = 3;
constexpr int32_t DRAG_START_TICKS = 4;
constexpr int32_t DRAG_START_DISTANCE = 5;
constexpr int32_t ITEM_DRAG_HAPTIC_PRESET = 4;
constexpr int32_t INSERT_CONTENT_TYPE = 206;
constexpr uint32_t EVENT_ITEM_MOVES = 1u << 29;
constexpr int32_t FINE_PER_TILE = 128;

bool IsTickKeyHeld(const TickTouch& touch, int32_t code)
{
    return code >= 0 && code < TickTouch::KEY_CODE_COUNT && touch.m_keyHeld[code] != 0;
}

} // namespace

void Client::RedrawComponentOf(const vmk::shared_ptr<IfType>& pComponent)
{
    if (pComponent != nullptr) {
        InvalidateComponent(*pComponent);
    }
}

void Client::UpdateInterfaceInput()
{
    ComponentInputState& input = m_componentInput;
    TickTouch& touch = m_touchInput;

    // The selected component.
    if (input.m_pSelected != nullptr) {
        if (input.m_selectedCycles++ >= SELECTED_TICKS) {
            RedrawComponentOf(input.m_pSelected);
            input.m_pSelected = nullptr;
        }
    }

    // The walk fills the hover again; the redraws compare with these.
    m_pPreviousHovered = std::move(input.m_pLegacyHovered);
    m_pPreviousTooltip = std::move(input.m_pLegacyTooltip);
    input.m_pLegacyHovered = nullptr;
    input.m_pLegacyTooltip = nullptr;
    ++input.m_inputStamp;
    input.m_press.m_pressPending = false;
    input.m_press.m_draggable = false;
    input.m_press.m_pDropTarget = nullptr;
    input.m_scrollAmount = m_input.GetScrollDelta();
    input.m_secondScrollAmount = 0;
    // This tick's pinch steps over the 3D view and over the minimap.
    input.m_pinchAmount = m_touchHost.m_cameraZoomSteps;
    input.m_minimapPinchAmount = m_touchHost.m_minimapZoomSteps;

    // Staff: a level up or down with both modifier keys and the wheel.
    if (GetSession().GetRightsLevel() >= STAFF_SHORTCUT_LEVEL && IsTickKeyHeld(touch, KEY_STAFF_CONTROL) &&
        IsTickKeyHeld(touch, KEY_STAFF_SHIFT) && m_input.GetScrollDelta() != 0) {
        const vmk::shared_ptr<Player>& pPlayer = GetLocalPlayer();
        if (pPlayer == nullptr) {
            g_interfaceTickWarnings.Warn("level change without a local player");
        } else {
            const int32_t level =
                int32_t(std::clamp<int64_t>(int64_t(pPlayer->m_level) - m_input.GetScrollDelta(), 0, STAFF_MAX_LEVEL));
            if (level != pPlayer->m_level) {
                SendFocusPosition(GetMapBaseX() + pPlayer->m_fineX / FINE_PER_TILE,
                                  GetMapBaseZ() + pPlayer->m_fineZ / FINE_PER_TILE, level, 0);
            }
            m_input.SetScrollDelta(0);
            input.m_scrollAmount = 0;
        }
    }

    // The menu pointer follows a drag; a press with a closed menu starts
    // the entries afresh.
    if (input.m_pDragSource != nullptr) {
        touch.LatchPendingPosition();
    }
    Minimenu* pMenu = m_pMinimenu.get();
    if (touch.m_pendingX != -1 && pMenu != nullptr && !pMenu->IsOpen()) {
        pMenu->Reset();
    }

    // The root interface.
    const int32_t root = GetRootInterface();
    if (root != -1) {
        const int32_t width = m_pToolkit != nullptr ? m_pToolkit->GetCanvasWidth() : 0;
        const int32_t height = m_pToolkit != nullptr ? m_pToolkit->GetCanvasHeight() : 0;
        ProcessInterfaceInput(root, width, height);
    }
    m_buildArea.SetMapRebuilt(false);
    if (pMenu != nullptr) {
        pMenu->SortEntries();
    }

    // What the walk found, for the draw.
    m_drawing.GetInterfaceDraw().m_pLegacyHovered = input.m_pLegacyHovered.get();
    m_drawing.GetInterfaceDraw().m_pHovered = input.m_pLegacyHovered.get();
    m_drawing.GetInterfaceDraw().m_pTooltip = input.m_pLegacyTooltip.get();

    RunComponentHookQueues();
}

void Client::UpdateDragAndDrop()
{
    ComponentInputState& input = m_componentInput;
    TickTouch& touch = m_touchInput;
    Minimenu* pMenu = m_pMinimenu.get();
    if (input.m_pDragSource != nullptr && !(pMenu != nullptr && pMenu->IsOpen())) {
        const vmk::shared_ptr<IfType> pSource = input.m_pDragSource;
        RedrawComponentOf(pSource);
        const int32_t ticks = input.m_dragTicks++;
        const int32_t px = m_touchHost.m_pointerX;
        const int32_t py = m_touchHost.m_pointerY;
        if (touch.m_state == TickTouch::STATE_COMPONENT_DRAG) {
            if (ticks >= DRAG_START_TICKS && (std::abs(int64_t(px) - input.m_dragPressX) > DRAG_START_DISTANCE ||
                                              std::abs(int64_t(py) - input.m_dragPressY) > DRAG_START_DISTANCE)) {
                const OptionStoreService* pOptions = m_services.m_pGameOptions.get();
                if (!input.m_itemDragging && pOptions != nullptr && pOptions->GetValue("HapticOnDrag", 0) != 0) {
                    PlayHaptic(ITEM_DRAG_HAPTIC_PRESET);
                }
                input.m_itemDragging = true;
            }
        } else if (touch.m_state == TickTouch::STATE_COMPONENT_DROP) {
            if (!input.m_itemDragging) {
                if (pMenu != nullptr) {
                    const int32_t entry = pMenu->GetDefaultEntryIndex();
                    if (((input.m_menuMode == 1 && pMenu->GetEntryCount() > 2) ||
                         (entry >= 0 && pMenu->IsLowPriorityComponentOp(entry))) &&
                        !pMenu->IsDefaultEntryFlagged()) {
                        pMenu->Open(input.m_dragPressX, input.m_dragPressY);
                    } else if (pMenu->GetEntryCount() > 0) {
                        RunQueuedMinimenuAction();
                    }
                }
            } else {
                touch.SetState(TickTouch::STATE_RELEASED);
                IfType& c = *pSource;
                const int32_t from = input.m_dragSourceSlot;
                const int32_t to = input.m_dropSlot;
                const int32_t slots = int32_t(std::min(c.m_inventoryIds.size(), c.m_inventoryCounts.size()));
                if (input.m_pDropComponent == pSource && to != from) {
                    if (from < 0 || from >= slots || to < 0 || to >= slots) {
                        g_interfaceTickWarnings.Warn("component %d: drop slots %d, %d outside 0 to %d", c.m_id, from,
                                                     to, slots - 1);
                    } else {
                        const bool insert = input.m_dragInsertMode == 1 && c.m_contentType == INSERT_CONTENT_TYPE &&
                                            c.m_inventoryIds[size_t(to)] > 0;
                        if ((uint32_t(GetComponentEvents(c)) & EVENT_ITEM_MOVES) != 0) {
                            c.m_inventoryIds[size_t(to)] = c.m_inventoryIds[size_t(from)];
                            c.m_inventoryCounts[size_t(to)] = c.m_inventoryCounts[size_t(from)];
                            c.m_inventoryIds[size_t(from)] = -1;
                            c.m_inventoryCounts[size_t(from)] = 0;
                        } else if (insert) {
                            const int32_t step = to > from ? 1 : -1;
                            for (int32_t slot = from; slot != to; slot += step) {
                                tidemark::IfType::SwapInventorySlots(c, slot, slot + step);
                            }
                        } else {
                            tidemark::IfType::SwapInventorySlots(c, from, to);
                        }
                        tidemark::ServerConnection* pConnection = GetServerConnection();
                        if (pConnection != nullptr &&
                            pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED) {
                            tidemark::ClientMessage message = tidemark::ClientMessage::Create(
                                ITEM_DRAG_MESSAGE, pConnection->GetOutboundCipher());
                            message.p.PutInt32(c.m_id);
                            message.p.PutUInt8(insert ? 1 : 0);
                            message.p.PutUInt16LE(uint32_t(to + 128) & 0xFFFF);
                            message.p.PutUInt16(uint16_t(uint32_t(from + 128) & 0xFFFF));
                            pConnection->Send(message);
                        }
                    }
                }
            }
            input.m_selectedCycles = SELECTED_AFTER_DROP;
            input.m_pDragSource = nullptr;
            input.m_itemDragging = false;
            touch.SetState(TickTouch::STATE_RELEASED);
        }
    }
}

void Client::UpdateHoverRedraws()
{
    ComponentInputState& input = m_componentInput;
    if (input.m_pLegacyHovered != m_pPreviousHovered) {
        RedrawComponentOf(m_pPreviousHovered);
        RedrawComponentOf(input.m_pLegacyHovered);
    }
    int32_t& progress = input.m_hoverDelayProgress;
    const int32_t threshold = input.m_hoverDelayThreshold;
    if (input.m_pLegacyTooltip != m_pPreviousTooltip && progress == threshold) {
        RedrawComponentOf(m_pPreviousTooltip);
        if (input.m_pLegacyTooltip != nullptr) {
            RedrawComponentOf(input.m_pLegacyTooltip);
        } else if (progress > 0) {
            --progress;
        }
    } else if (input.m_pLegacyTooltip != nullptr) {
        if (progress < threshold && ++progress == threshold) {
            RedrawComponentOf(input.m_pLegacyTooltip);
        }
    } else if (progress > 0) {
        --progress;
    }
    m_drawing.GetInterfaceDraw().m_tooltipShownCycle =
        progress >= threshold ? m_drawing.GetInterfaceDraw().m_tooltipHoverCycle : m_drawing.GetInterfaceDraw().m_tooltipHoverCycle - 1;

    // What the walk of the previous tick left is let go.
    m_pPreviousHovered = nullptr;
    m_pPreviousTooltip = nullptr;
}

} // namespace zun
