#pragma once
// What the minimenu's action executor keeps between actions: the item
// selected for use on something else (its flag, slot and component live in
// the interface draw state, which draws the selection), the tile whose
// trigger ran last and the item last acted on.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun {

namespace tidemark {
class IfType;
} // namespace tidemark

// The target part of an entry: its text, the world entity's typecode (-1
// none) and the ground-object key stored beside it.
struct MinimenuTargetPart {
    std::string_view m_text;
    int64_t m_typecode = -1;
    int32_t m_objectKey = 0;
};

struct MinimenuActionState {
    // The selected item's object id and display name; read only while the
    // selection flag is up, never cleared.
    int32_t m_selectedObj = -1;
    vmk::string m_selectedName;
    // The build-area tile of the last world action that ran trigger 47.
    int32_t m_lastTriggerX = -1;
    int32_t m_lastTriggerZ = -1;
    // The item last acted on: its component, a counter and the slot.
    vmk::shared_ptr<tidemark::IfType> m_pLastUsedComponent;
    int32_t m_lastUsedCounter = 0;
    int32_t m_lastUsedSlot = -1;
};

} // namespace zun
