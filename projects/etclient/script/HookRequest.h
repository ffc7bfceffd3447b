#pragma once
// A request to run a client script: an interface component's hook (a
// script id and its arguments, with the event that fired it) or a map
// trigger (trigger kinds 10-17: args[0] is a map-position argument instead
// of a script id). Built by the caller, read by the script runner.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/tidemark/sv2lib/util/HookArg.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class IfType;
}

using HookMapPos = tidemark::HookMapPos;

struct HookRequest {
    static constexpr int32_t DEFAULT_TRIGGER_KIND = 76;
    static constexpr int32_t FIRST_MAP_TRIGGER = 10;
    static constexpr int32_t LAST_MAP_TRIGGER = 17;
    // Event placeholders that integer arguments may carry.
    static constexpr int32_t EVENT_POINTER_X = int32_t(0x80000001u);
    static constexpr int32_t EVENT_POINTER_Y = int32_t(0x80000002u);
    static constexpr int32_t EVENT_SOURCE_ID = int32_t(0x80000003u);
    static constexpr int32_t EVENT_OP = int32_t(0x80000004u);
    static constexpr int32_t EVENT_SOURCE_SUB_ID = int32_t(0x80000005u);
    static constexpr int32_t EVENT_TARGET_ID = int32_t(0x80000006u);
    static constexpr int32_t EVENT_TARGET_SUB_ID = int32_t(0x80000007u);
    static constexpr int32_t EVENT_KEY_CODE = int32_t(0x80000008u);
    static constexpr int32_t EVENT_KEY_CHAR = int32_t(0x80000009u);
    static constexpr const char* EVENT_OPBASE = "event_opbase";

    bool IsMapTrigger() const { return m_triggerKind >= FIRST_MAP_TRIGGER && m_triggerKind <= LAST_MAP_TRIGGER; }

    // args[0] names the script (an integer script id, or the map position
    // of a map trigger); args[1...] are the script's arguments.
    vmk::vector<tidemark::HookArg> m_args;
    bool m_queued = false;
    // Made by the interface input for a pointer or scroll event: a blocking
    // layer under a press removes such requests again.
    bool m_mouseEvent = false;
    vmk::shared_ptr<tidemark::IfType> m_pSource;
    int32_t m_pointerX = 0;
    int32_t m_pointerY = 0;
    int32_t m_op = 0;
    vmk::shared_ptr<tidemark::IfType> m_pTarget;
    int32_t m_keyCode = 0;
    int32_t m_keyChar = 0;
    vmk::string m_opBase;
    int32_t m_hookDepth = 0;
    int32_t m_triggerKind = DEFAULT_TRIGGER_KIND;
};

} // namespace zun
