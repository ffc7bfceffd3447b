#pragma once
// What a finger holds on the interfaces between ticks: the pressed (and
// maybe dragged) component, the touch-scrolled layer and the pressed
// inventory item. The interface input fills the press and scroll records
// when its walk reaches the components; the in-game tick's touch step
// advances and releases them (ClientTouchInteraction.cpp). Logic thread
// only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class IfType;
}

struct ComponentPressRecord {
    // The component pressed or dragged; empty when none.
    vmk::shared_ptr<tidemark::IfType> m_pComponent;
    // The layer it is dragged within (its drag parent at the press).
    vmk::shared_ptr<tidemark::IfType> m_pLayer;
    // Pointer minus the component's position at the press.
    int32_t m_grabX = 0;
    int32_t m_grabY = 0;
    // Set by this tick's walk when it reached the layer: the layer's
    // absolute position, the lowest allowed component position.
    uint8_t m_draggable = 0;
    int32_t m_areaX = 0;
    int32_t m_areaY = 0;
    // Set by this tick's walk when it reached the component: its absolute
    // position.
    uint8_t m_pressPending = 0;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    // The component under the pointer that takes drops (event bit 20).
    vmk::shared_ptr<tidemark::IfType> m_pDropTarget;
    uint8_t m_dragging = 0;
    // Ticks since the press.
    int32_t m_ticks = 0;
};

struct TouchScrollRecord {
    vmk::shared_ptr<tidemark::IfType> m_pLayer;
    // Set by this tick's walk when it reached the layer.
    uint8_t m_active = 0;
    // The scroll position changed this tick (the layer's scroll hook fires).
    uint8_t m_moved = 0;
    // The scroll position at the press.
    int32_t m_startX = 0;
    int32_t m_startY = 0;
    // How far the finger (or the fling) has gone since the press.
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    int32_t m_velocityX = 0;
    int32_t m_velocityY = 0;
};

struct ItemPressRecord {
    vmk::shared_ptr<tidemark::IfType> m_pComponent;
    int32_t m_slot = -1;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    uint8_t m_handled = 0;
    int32_t m_counter = 0;
};

} // namespace zun
