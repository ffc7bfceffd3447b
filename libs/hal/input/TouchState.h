#pragma once
// The touches that are down, one record per touch id.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

struct TouchRecord {
    static constexpr uint64_t FREE_ID = 4294967295u;

    bool IsInUse() const { return m_id != FREE_ID; }

    uint64_t m_id = FREE_ID;
    // Position at touch-down, in pixels.
    float m_x = 0.0f;
    float m_y = 0.0f;
    // Steady clock at touch-down in milliseconds; 0 when free.
    int64_t m_downTimeMs = 0;
};

struct TouchState {
    // The touch id indexes the records, so ids stay below this.
    static constexpr uint32_t NUM_TOUCH_RECORDS = 256;

    TouchState() : m_records(NUM_TOUCH_RECORDS) {}

    // Touches currently down.
    int32_t m_count = 0;
    // Exactly NUM_TOUCH_RECORDS, allocated once.
    vmk::vector<TouchRecord> m_records;
};

} // namespace zun
