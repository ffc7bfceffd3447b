#include "libs/graphics/kestrel5/FrameTransform.h"

#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

void FrameTransform::Interpolate(FrameTransform& out, const FrameTransform& before, const FrameTransform& after,
                                 const AnimTransform* pKind, float t)
{
    ZUN_ASSERT(before.m_transform == after.m_transform);
    out.m_transform = before.m_transform;
    out.originTransform = before.originTransform != -1 ? before.originTransform : after.originTransform;
    if ((before.interpolation & NO_INTERPOLATION_FROM) != 0 || (after.interpolation & NO_INTERPOLATION_TO) != 0) {
        for (int c = 0; c < 3; ++c) {
            out.value[c] = before.value[c];
        }
        out.rotation = before.rotation;
        return;
    }
    if (pKind == AnimTransform::ROTATE) {
        out.rotation = Quaternion::Slerp(before.rotation, after.rotation, t);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        out.value[c] = before.value[c] + (after.value[c] - before.value[c]) * t;
    }
}

} // namespace zun::graphics
