#include "libs/math/primitives/ScreenProjection.h"

#include "libs/math/primitives/AABB.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zun {
namespace {

// Nearest integer, halves away from zero, kept within 32 bits (a centre very
// close to the camera plane projects very far out).
int32_t RoundToInt32(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double clamped = std::clamp(value, double{std::numeric_limits<int32_t>::min()},
                                      double{std::numeric_limits<int32_t>::max()});
    return static_cast<int32_t>(std::llround(clamped));
}

} // namespace

bool ProjectBoundsToScreen(const Matrix4x4& view, const Matrix4x4& projection, const Matrix4x4& viewProjection,
                           int32_t width, int32_t height, const AABB& box, ScreenCircle& out)
{
    out.m_valid = false;
    if (!box.IsValid()) {
        return false;
    }
    const float radius = box.GetRadius();
    const Vector3 centre = box.GetCentre();
    const Vector4 clip = viewProjection.TransformPoint(centre);
    // w = 0 (the centre on the camera plane) has no projection; it is treated
    // like a centre behind the camera.
    if (clip.w > 0.0f) {
        const float t = (radius * 0.5f) / clip.w;
        const float screenRadius = std::max(static_cast<float>(width) * t * projection.m[0][0],
                                            static_cast<float>(height) * t * projection.m[1][1]);
        out.m_radius = RoundToInt32(screenRadius);
        out.m_x = RoundToInt32((double{clip.x} / clip.w * 0.5 + 0.5) * width);
        out.m_y = RoundToInt32((double{clip.y} / clip.w * 0.5 + 0.5) * height);
    } else {
        const Vector4 inView = view.TransformPoint(centre);
        const Vector3 offset{inView.x, inView.y, inView.z};
        if (offset.LengthSquared() >= radius * radius) {
            return false;
        }
        // The camera is inside the sphere: the whole screen.
        out.m_x = width / 2;
        out.m_y = height / 2;
        out.m_radius = width + height;
    }
    out.m_valid = true;
    return true;
}

bool ProjectBoxAxisToScreen(const Matrix4x4& projection, const Matrix4x4& viewProjection, int32_t width,
                            int32_t height, const AABB& box, ScreenBoxAxis& out)
{
    out.m_valid = false;
    if (!box.IsValid()) {
        return false;
    }
    const Vector3 centre = box.GetCentre();
    const Vector4 bottom = viewProjection.TransformPoint({centre.x, box.GetMin().y, centre.z});
    const Vector4 top = viewProjection.TransformPoint({centre.x, box.GetMax().y, centre.z});
    if (bottom.w <= 0.0f || top.w <= 0.0f) {
        return false;
    }
    const float bottomDepth = bottom.z / bottom.w;
    const float topDepth = top.z / top.w;
    if (bottomDepth < -1.0f || topDepth < -1.0f) {
        return false;
    }
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    out.m_bottomX = (bottom.x / bottom.w * 0.5f + 0.5f) * w;
    out.m_bottomY = (bottom.y / bottom.w * 0.5f + 0.5f) * h;
    out.m_topX = (top.x / top.w * 0.5f + 0.5f) * w;
    out.m_topY = (top.y / top.w * 0.5f + 0.5f) * h;

    const Vector3 extent = box.GetMax() - box.GetMin();
    const float halfExtent = std::max(extent.x, extent.z) * 0.5f;
    const Vector4& deeper = bottomDepth >= topDepth ? bottom : top;
    const float deeperX = bottomDepth >= topDepth ? out.m_bottomX : out.m_topX;
    // A view-space offset along x moves clip x by halfExtent x projection[0][0].
    const float edgeX = ((deeper.x + halfExtent * projection.m[0][0]) / deeper.w * 0.5f + 0.5f) * w;
    out.m_halfWidth = std::fabs(edgeX - deeperX);
    out.m_valid = true;
    return true;
}

float BillboardProjectedSize(const Vector3& position, float height, const Matrix4x4& world,
                             const Matrix4x4& viewProjection, float* outX, float* outY)
{
    const Vector4 base4 = world.TransformPoint(position);
    const Vector4 raised4 = world.TransformPoint({position.x, position.y + height, position.z});
    const Vector3 base{base4.x, base4.y, base4.z};
    const float length = (Vector3{raised4.x, raised4.y, raised4.z} - base).Length();

    const Vector4 projectedBase = viewProjection.TransformPoint(base);
    const Vector4 projectedTop = viewProjection.TransformPoint({base.x, base.y, base.z + length});
    const float x = (projectedTop.x - projectedBase.x) / projectedTop.w;
    const float y = (projectedTop.y - projectedBase.y) / projectedTop.w;
    if (outX != nullptr) {
        *outX = x;
    }
    if (outY != nullptr) {
        *outY = y;
    }
    return x * x + y * y;
}

} // namespace zun
