#pragma once
// What the interface input keeps between its walks and shares with the
// touch interaction and the in-game tick: the press record (the pressed
// component, its drag layer, the grab and the drop target), the scroll
// record (the touch-scrolled layer), the legacy hover and tooltip, the
// hook queues, the key-trigger scope and the per-tick scroll and pinch
// amounts. A member of the client. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/interfaces/ComponentHookQueues.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class IfType;
}

struct ComponentPressRecord {
    vmk::shared_ptr<tidemark::IfType> m_pPressed;
    // The drag parent of the pressed component: the area the drag moves in.
    vmk::shared_ptr<tidemark::IfType> m_pLayer;
    vmk::shared_ptr<tidemark::IfType> m_pDropTarget;
    int32_t m_grabX = 0;
    int32_t m_grabY = 0;
    // Where the walk last found the layer and the pressed component.
    int32_t m_areaX = 0;
    int32_t m_areaY = 0;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    // The walk reached the pressed component, resp. its layer, this tick.
    bool m_pressPending = false;
    bool m_draggable = false;
    bool m_dragging = false;
    int32_t m_ticks = 0;
};

struct ComponentScrollRecord {
    vmk::shared_ptr<tidemark::IfType> m_pLayer;
    uint8_t m_active = 0;
    uint8_t m_moved = 0;
    int32_t m_startScrollX = 0;
    int32_t m_startScrollY = 0;
    // How far the finger (or the fling) has gone since the press.
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    int32_t m_velocityX = 0;
    int32_t m_velocityY = 0;
};

struct ComponentInputState {
    // Key-trigger scopes: everywhere, one interface, one component.
    static constexpr int32_t KEY_SCOPE_ALL = 0;
    static constexpr int32_t KEY_SCOPE_INTERFACE = 2;
    static constexpr int32_t KEY_SCOPE_COMPONENT = 3;

    ComponentPressRecord m_press;
    ComponentScrollRecord m_scroll;
    // The item pressed through the minimenu (its press holds the pointer
    // hooks back like a pressed component).
    vmk::shared_ptr<tidemark::IfType> m_pPressedItem;
    // Older-format components: the one under the pointer (or the sibling
    // it names) and the tooltip under the pointer.
    vmk::shared_ptr<tidemark::IfType> m_pLegacyHovered;
    vmk::shared_ptr<tidemark::IfType> m_pLegacyTooltip;
    // Ticks the pointer has rested on the tooltip component, up to the
    // threshold at which it shows.
    int32_t m_hoverDelayProgress = 0;
    int32_t m_hoverDelayThreshold = 0;
    // Copied into every component the walk visits.
    int32_t m_inputStamp = 0;
    int32_t m_keyScopeMode = KEY_SCOPE_ALL;
    int32_t m_keyScopeId = -1;
    // Wheel or pinch amounts of the tick for the scroll hooks.
    int32_t m_scrollAmount = 0;
    int32_t m_secondScrollAmount = 0;
    int32_t m_pinchAmount = 0;
    int32_t m_minimapPinchAmount = 0;
    int32_t m_pinchInterface = -1;
    // Shows hidden layers' input too, and keeps modal mounts from blocking.
    bool m_interfaceDebug = false;
    // The world view adds no scene entries to the minimenu.
    bool m_noSceneEntries = false;
    // Arms every component's flag hook.
    bool m_flagHookArmed = false;
    // The legacy scroll bar's thumb was dragged last tick.
    bool m_thumbDragged = false;
    ComponentHookQueues m_queues;

    // The in-game tick's item drag: the component an item is dragged from
    // and its slot, where it would drop, the press and the ticks since.
    vmk::shared_ptr<tidemark::IfType> m_pDragSource;
    int32_t m_dragSourceSlot = -1;
    vmk::shared_ptr<tidemark::IfType> m_pDropComponent;
    int32_t m_dropSlot = -1;
    int32_t m_dragPressX = 0;
    int32_t m_dragPressY = 0;
    int32_t m_dragTicks = 0;
    bool m_itemDragging = false;
    // 1: a release with more than two entries opens the minimenu.
    int32_t m_menuMode = 0;
    // 1: a drop into a content-206 inventory inserts rather than swaps.
    int32_t m_dragInsertMode = 0;
    // The component drawn as selected after a drop, and its ticks.
    vmk::shared_ptr<tidemark::IfType> m_pSelected;
    int32_t m_selectedCycles = 0;
    // Groups on the walk and its depth (a group mounted inside itself is
    // walked once).
    vmk::vector<int32_t> m_groupsOnWalk;
    int32_t m_depth = 0;
};

} // namespace zun
