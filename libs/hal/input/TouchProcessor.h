#pragma once
// A gesture recogniser fed with every touch of an input hub. The results are
// for the processor's own use; the hub ignores them.

#include "libs/hal/input/TouchState.h"

#include <cstdint>

namespace zun {

class TouchProcessor {
public:
    virtual ~TouchProcessor() = default;

    virtual bool TouchDown(const TouchState& state, uint64_t id, float x, float y) = 0;
    // Also called for a cancelled touch. The record still holds the
    // touch-down data; the count no longer includes this touch.
    virtual bool TouchUp(const TouchState& state, uint64_t id, float x, float y) = 0;
    virtual bool TouchMove(const TouchState& state, uint64_t id, float x, float y) = 0;
    virtual bool Update(float seconds)
    {
        (void)seconds;
        return true;
    }
};

} // namespace zun
