#pragma once
// The error record of one script run: its status (0 running, 1 an
// instruction failed or the budget ran out, 2 an unknown or refused code)
// and, when messages are enabled, the formatted message and where it was
// set. Nothing in the client enables messages: formatting and capturing a
// call stack cost more than the reports that carry them are worth.

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

struct ScriptError {
    static constexpr int32_t STATUS_OK = 0;
    static constexpr int32_t STATUS_FAILED = 1;
    static constexpr int32_t STATUS_UNKNOWN = 2;

    void Clear()
    {
        m_status = STATUS_OK;
        m_message.clear();
        // Slots past the count are zero, so an empty stack is clear already
        // (no 800-byte reset on every run).
        if (m_callstack.m_count != 0) {
            m_callstack = Callstack();
        }
    }
    void Set(int32_t status, const char* format = nullptr, ...) __attribute__((format(printf, 3, 4)));

    uint8_t m_messagesEnabled = 0;
    int32_t m_status = STATUS_OK;
    vmk::string m_message;
    Callstack m_callstack;
};

} // namespace zun
