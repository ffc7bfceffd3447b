#pragma once
// One key of a keyframe curve: a value at a whole frame with an in-tangent
// and an out-tangent. Both tangents are stored pointing forward in x; the
// in-tangent is flipped when used, so that the control points around a key
// lie at (time - inTanX/3, value - inTanY/3) and (time + outTanX/3,
// value + outTanY/3). Two out-tangents are markers, not directions: (0, 0)
// holds the key's value up to the next key, (FLT_MAX, FLT_MAX) shows the
// next key's value everywhere after the key's own time.
//
// File form, 22 bytes big-endian: time (16-bit two's complement), value,
// inTanX, inTanY, outTanX, outTanY (IEEE floats).

#include "libs/bytepacking/Packet.h"

#include <cfloat>
#include <cstdint>

namespace zun::graphics {

struct AnimKey {
    static constexpr uint64_t SIZE = 22;
    static constexpr float STEP_TO_NEXT = FLT_MAX;

    // Reads one key. False (with the reason) for a key cut short, a
    // negative tangent x (tangents are flipped to negative on use, so a
    // stored one must point forward) or a field that is not a finite
    // number; the reason names the fault.
    bool Decode(CheckedPacket& packet, const char** pReason);

    bool IsStep() const { return m_outTanX == 0.0f && m_outTanY == 0.0f; }
    bool IsStepToNext() const { return m_outTanX == STEP_TO_NEXT && m_outTanY == STEP_TO_NEXT; }

    int16_t m_time = 0;
    float m_value = 0.0f;
    float m_inTanX = FLT_MAX;
    float m_inTanY = FLT_MAX;
    float m_outTanX = FLT_MAX;
    float m_outTanY = FLT_MAX;
};

} // namespace zun::graphics
