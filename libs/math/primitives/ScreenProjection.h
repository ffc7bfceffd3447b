#pragma once
// Projections of bounds to the screen for culling and level-of-detail
// decisions. Screen coordinates grow with the clip coordinates:
// ((x / w) x 0.5 + 0.5) x width.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"
#include "libs/math/primitives/ScreenCircle.h"

#include <cstdint>

namespace zun {

class AABB;

// The circle that the box's bounding sphere covers on the screen. A centre
// behind the camera gives no circle unless the camera is inside the sphere,
// in which case the circle covers the whole screen. Returns the valid flag.
bool ProjectBoundsToScreen(const Matrix4x4& view, const Matrix4x4& projection, const Matrix4x4& viewProjection,
                           int32_t width, int32_t height, const AABB& box, ScreenCircle& out);

// The screen points of the centres of the box's bottom and top faces and the
// half width that its larger horizontal half extent covers at the deeper one.
// Fails when either point is behind the camera or in front of the near plane.
bool ProjectBoxAxisToScreen(const Matrix4x4& projection, const Matrix4x4& viewProjection, int32_t width,
                            int32_t height, const AABB& box, ScreenBoxAxis& out);

// The squared projected size of a billboard of `height` at `position`: the
// world distance between the base and the raised point, laid along z from the
// base and projected; the parts are the projected x and y of that length.
float BillboardProjectedSize(const Vector3& position, float height, const Matrix4x4& world,
                             const Matrix4x4& viewProjection, float* outX = nullptr, float* outY = nullptr);

} // namespace zun
