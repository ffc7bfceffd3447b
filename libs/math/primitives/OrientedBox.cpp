#include "libs/math/primitives/OrientedBox.h"

#include "libs/math/primitives/AABB.h"

#include <cmath>

namespace zun {

OrientedBox::OrientedBox(const Vector3& centre, const Vector3& halfExtents, const Vector3 (&axes)[3])
    : m_centre(centre), m_halfExtents(halfExtents), m_axes{axes[0], axes[1], axes[2]}
{
}

OrientedBox::OrientedBox(const AABB& box)
    : m_centre((box.GetMin() + box.GetMax()) * 0.5f), m_halfExtents((box.GetMax() - box.GetMin()) * 0.5f)
{
}

AABB OrientedBox::GetAABB() const
{
    return AABB::FromOrientedBox(*this);
}

void OrientedBox::GetBoundingSphere(Vector3& centre, float& radius) const
{
    centre = m_centre;
    radius = m_halfExtents.Length();
}

bool OrientedBox::Contains(const Vector3& point) const
{
    const Vector3 offset = point - m_centre;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(offset.Dot(m_axes[i])) > m_halfExtents[i]) {
            return false;
        }
    }
    return true;
}

void OrientedBox::Transform(const Matrix4x4& matrix)
{
    const Vector4 centre = matrix.TransformPoint(m_centre);
    m_centre = {centre.x, centre.y, centre.z};
    for (Vector3& axis : m_axes) {
        axis = matrix.TransformDirection(axis);
    }
}

} // namespace zun
