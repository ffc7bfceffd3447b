#pragma once
// The pressed inventory item between ticks (the press and scroll records
// are the interface input's, ComponentInputState.h); the in-game tick's
// touch step advances and releases them (ClientTouchInteraction.cpp).
// Logic thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class IfType;
}

struct ItemPressRecord {
    vmk::shared_ptr<tidemark::IfType> m_pComponent;
    int32_t m_slot = -1;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    uint8_t m_handled = 0;
    int32_t m_counter = 0;
};

} // namespace zun
