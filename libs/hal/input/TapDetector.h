#pragma once
// Raises onTap for a single touch that is lifted quickly near where it went
// down.

#include "libs/hal/input/Event.h"
#include "libs/hal/input/InputTime.h"
#include "libs/hal/input/TouchProcessor.h"

namespace zun {

class TapDetector final : public TouchProcessor {
public:
    // Exactly this long is still a tap.
    static constexpr int64_t MAX_TAP_DURATION_MS = 180;
    // Squared pixels; a movement of 8 pixels or more is not a tap.
    static constexpr float MIN_MOVE_DISTANCE_SQUARED = 64.0f;

    // `name` is kept, not copied.
    explicit TapDetector(const char* name, InputTimeSource timeSource = &SteadyClockMs)
        : m_name(name)
        , m_timeSource(timeSource)
    {
    }

    bool TouchDown(const TouchState& state, uint64_t id, float x, float y) override;
    bool TouchUp(const TouchState& state, uint64_t id, float x, float y) override;
    bool TouchMove(const TouchState& state, uint64_t id, float x, float y) override;

    const char* GetName() const { return m_name; }

    // Given the touch-down record (position and time) of the tap.
    Event<TouchRecord> onTap;

private:
    const char* m_name;
    InputTimeSource m_timeSource;
};

} // namespace zun
