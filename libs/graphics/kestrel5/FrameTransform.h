#pragma once
// One animated transform of a kestrel5 frame, in the engine's units: its
// index in the base, the values (for ROTATE the sines of the three angles,
// with their cosines and the rotation as a quaternion), the pivot a sampled
// record carries, the interpolation flags and the ORIGIN transform it
// brings in. Fields a construction path does not set keep their default.

#include "libs/math/Quaternion.h"

#include <cstdint>

namespace zun::graphics {

class AnimTransform;

struct alignas(16) FrameTransform {
    // interpolation bits.
    static constexpr int32_t NO_INTERPOLATION_TO = 1;
    static constexpr int32_t NO_INTERPOLATION_FROM = 2;

    // Blends two records of one transform at t; records that ask not to be
    // blended give `before`. ROTATE blends the rotation (slerp), every other
    // kind the values. Only the transform, the values or the rotation, and
    // the ORIGIN transform of `out` are written.
    static void Interpolate(FrameTransform& out, const FrameTransform& before, const FrameTransform& after,
                            const AnimTransform* pKind, float t);

    int32_t m_transform = 0;
    float value[3] = {};
    float cosines[3] = {1.0f, 1.0f, 1.0f};
    float origin[3] = {};
    Quaternion rotation;
    int32_t interpolation = 0;
    // An ORIGIN transform before this one that has no record in the frame,
    // or -1.
    int32_t originTransform = -1;
};

} // namespace zun::graphics
