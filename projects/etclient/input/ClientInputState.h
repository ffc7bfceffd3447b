#pragma once
// The client's input state between ticks: this tick's wheel (scroll) delta
// and the time of the last input, the build-area tile under the pointer and
// the tile trigger 48 last ran for, the item-press and menu-inventory state
// the touch step keeps, the title screen's flag that drops kind-4 clicks, and
// the messages the in-game tick makes from the input (GameInputMessages).
// The client owns one and hands it out through Client::GetInput. The tick's
// input step (ClientTick.cpp) writes the delta and the input time, which the
// interface tick, the idle logout and the pointer trail read; the scene draw
// records the hovered tile, the region rebuild forgets it, and the world
// input (input/ClientWorldInput.cpp) compares it with the last one; the touch
// step (input/ClientTouchInteraction.cpp) reads the item-press flag and
// stores the menu inventory; the input listener reads the kind-4 flag.
// Logic thread only.

#include "projects/etclient/interfaces/IfType.h"
#include "projects/etclient/session/GameInputMessages.h"

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class ClientInputState {
public:
    // The wheel delta of this tick; the interface tick may take it.
    int32_t GetScrollDelta() const { return m_scrollDelta; }
    void SetScrollDelta(int32_t value) { m_scrollDelta = value; }
    // When the last input came; -1 stops the idle logout.
    int64_t GetLastInputTimeMs() const { return m_lastInputTimeMs; }
    void SetLastInputTimeMs(int64_t value) { m_lastInputTimeMs = value; }

    // The build-area tile under the pointer the scene draw records; level
    // -1 when none.
    int32_t GetHoveredTileLevel() const { return m_hoveredTileLevel; }
    void SetHoveredTileLevel(int32_t value) { m_hoveredTileLevel = value; }
    int32_t GetHoveredTileX() const { return m_hoveredTileX; }
    void SetHoveredTileX(int32_t value) { m_hoveredTileX = value; }
    int32_t GetHoveredTileZ() const { return m_hoveredTileZ; }
    void SetHoveredTileZ(int32_t value) { m_hoveredTileZ = value; }
    // The absolute tile and render level trigger 48 last ran for.
    int32_t GetLastHoveredX() const { return m_lastHoveredX; }
    void SetLastHoveredX(int32_t value) { m_lastHoveredX = value; }
    int32_t GetLastHoveredZ() const { return m_lastHoveredZ; }
    void SetLastHoveredZ(int32_t value) { m_lastHoveredZ = value; }
    int32_t GetLastHoveredRenderLevel() const { return m_lastHoveredRenderLevel; }
    void SetLastHoveredRenderLevel(int32_t value) { m_lastHoveredRenderLevel = value; }

    // Item presses need key 81 held.
    bool IsItemPressKeyNeeded() const { return m_itemPressNeedsKey; }
    void SetItemPressKeyNeeded(bool value) { m_itemPressNeedsKey = value; }
    // The inventory slot and component the minimenu handed over; -1 none.
    int32_t GetMenuInventorySlot() const { return m_menuInventorySlot; }
    void SetMenuInventorySlot(int32_t value) { m_menuInventorySlot = value; }
    const vmk::shared_ptr<IfType>& GetMenuInventoryComponent() const { return m_pMenuInventoryComponent; }
    void SetMenuInventoryComponent(const vmk::shared_ptr<IfType>& pComponent)
    {
        m_pMenuInventoryComponent = pComponent;
    }

    // Pointer presses of kind 4 make no click on the title screen.
    bool IsIgnoringKind4Clicks() const { return m_ignoreKind4Clicks; }
    void SetIgnoreKind4Clicks(bool value) { m_ignoreKind4Clicks = value; }

    // The messages made from the input; they keep what the next one is
    // measured against, so the tick uses them in place.
    GameInputMessages& GetInputMessages() { return m_inputMessages; }
    const GameInputMessages& GetInputMessages() const { return m_inputMessages; }

private:
    int32_t m_scrollDelta = 0;
    int64_t m_lastInputTimeMs = 0;
    int32_t m_hoveredTileLevel = -1;
    int32_t m_hoveredTileX = 0;
    int32_t m_hoveredTileZ = 0;
    int32_t m_lastHoveredX = -1;
    int32_t m_lastHoveredZ = -1;
    int32_t m_lastHoveredRenderLevel = -1;
    bool m_itemPressNeedsKey = false;
    int32_t m_menuInventorySlot = -1;
    vmk::shared_ptr<IfType> m_pMenuInventoryComponent;
    bool m_ignoreKind4Clicks = false;
    GameInputMessages m_inputMessages;
};

} // namespace zun
