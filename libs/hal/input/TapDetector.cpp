#include "libs/hal/input/TapDetector.h"

namespace zun {

bool TapDetector::TouchDown(const TouchState&, uint64_t, float, float)
{
    return false;
}

bool TapDetector::TouchMove(const TouchState&, uint64_t, float, float)
{
    return false;
}

bool TapDetector::TouchUp(const TouchState& state, uint64_t id, float x, float y)
{
    // The count no longer includes this touch: any touch left down makes
    // this a multi-finger gesture, not a tap.
    if (state.m_count > 0) {
        return false;
    }
    if (id >= state.m_records.size()) {
        return false;
    }
    const TouchRecord& record = state.m_records[id];
    if (record.m_id != id) {
        return false;
    }
    if (m_timeSource() - record.m_downTimeMs > MAX_TAP_DURATION_MS) {
        return false;
    }
    const float dx = x - record.m_x;
    const float dy = y - record.m_y;
    if (dx * dx + dy * dy >= MIN_MOVE_DISTANCE_SQUARED) {
        return false;
    }
    const TouchRecord tap = record;
    onTap.Raise(tap);
    return true;
}

} // namespace zun
