#include "libs/math/primitives/AABB.h"

#include "libs/math/primitives/OrientedBox.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zun {

void AABB::Reset()
{
    m_min = {FLT_MAX, FLT_MAX, FLT_MAX};
    m_max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    m_radius = RADIUS_NOT_COMPUTED;
}

void AABB::AddPoint(const Vector3& point)
{
    for (int i = 0; i < 3; ++i) {
        m_min[i] = std::min(m_min[i], point[i]);
        m_max[i] = std::max(m_max[i], point[i]);
    }
    m_radius = RADIUS_NOT_COMPUTED;
}

void AABB::Translate(const Vector3& offset)
{
    ZUN_ASSERT(IsValid());
    m_min = m_min + offset;
    m_max = m_max + offset;
    m_radius = RADIUS_NOT_COMPUTED;
}

void AABB::Scale(const Vector3& factors)
{
    for (int i = 0; i < 3; ++i) {
        m_min[i] *= factors[i];
        m_max[i] *= factors[i];
    }
    m_radius = RADIUS_NOT_COMPUTED;
}

void AABB::Transform(const Matrix4x4& matrix)
{
    Vector3 minimum = matrix.GetTranslation();
    Vector3 maximum = minimum;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float a = matrix.m[i][j] * m_min[i];
            const float b = matrix.m[i][j] * m_max[i];
            minimum[j] += std::min(a, b);
            maximum[j] += std::max(a, b);
        }
    }
    m_min = minimum;
    m_max = maximum;
    m_radius = RADIUS_NOT_COMPUTED;
}

void AABB::Merge(const AABB& other)
{
    ZUN_ASSERT(other.IsValid());
    MergeUnchecked(other);
}

void AABB::MergeUnchecked(const AABB& other)
{
    for (int i = 0; i < 3; ++i) {
        m_min[i] = std::min(m_min[i], other.m_min[i]);
        m_max[i] = std::max(m_max[i], other.m_max[i]);
    }
    m_radius = RADIUS_NOT_COMPUTED;
}

AABB AABB::FromOrientedBox(const OrientedBox& box)
{
    Vector3 reach;
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3 scaled = box.GetAxis(axis) * box.GetHalfExtents()[axis];
        for (int i = 0; i < 3; ++i) {
            reach[i] += std::fabs(scaled[i]);
        }
    }
    return AABB(box.GetCentre() - reach, box.GetCentre() + reach);
}

OrientedBox AABB::ToOrientedBox() const
{
    return OrientedBox(*this);
}

Vector3 AABB::GetCorner(BoxCorner boxCorner) const
{
    ZUN_ASSERT(static_cast<int>(boxCorner) < BOX_CORNER_NTYPES);
    const int bits = static_cast<int>(boxCorner);
    return {(bits & 1) ? m_max.x : m_min.x, (bits & 2) ? m_min.y : m_max.y, (bits & 4) ? m_max.z : m_min.z};
}

Vector3 AABB::GetFarthestCorner(const Vector3& point) const
{
    Vector3 corner;
    for (int i = 0; i < 3; ++i) {
        corner[i] = std::fabs(point[i] - m_min[i]) > std::fabs(point[i] - m_max[i]) ? m_min[i] : m_max[i];
    }
    return corner;
}

float AABB::DistanceXZ(const AABB& other, float* outX, float* outZ) const
{
    auto nearest = [&](int axis) {
        return std::min({std::fabs(m_min[axis] - other.m_min[axis]), std::fabs(m_max[axis] - other.m_max[axis]),
                         std::fabs(m_min[axis] - other.m_max[axis])});
    };
    const float x = nearest(0);
    const float z = nearest(2);
    if (outX != nullptr) {
        *outX = x;
    }
    if (outZ != nullptr) {
        *outZ = z;
    }
    return x * x + z * z;
}

float AABB::GetRadius() const
{
    if (m_radius == RADIUS_NOT_COMPUTED) {
        m_radius = (m_max - m_min).Length() * 0.5f;
    }
    return m_radius;
}

} // namespace zun
