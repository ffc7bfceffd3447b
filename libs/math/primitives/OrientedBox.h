#pragma once
// A box with its own axes: centre, half extents and three axis vectors (the
// rows of a 3 x 3 matrix).

#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"

namespace zun {

class AABB;

class OrientedBox {
public:
    OrientedBox() = default;
    OrientedBox(const Vector3& centre, const Vector3& halfExtents, const Vector3 (&axes)[3]);
    // Centre and half extents of the box, identity axes.
    explicit OrientedBox(const AABB& box);

    AABB GetAABB() const;
    void GetBoundingSphere(Vector3& centre, float& radius) const;
    bool Contains(const Vector3& point) const;
    // The centre as a point, the axes as directions (not renormalised).
    void Transform(const Matrix4x4& matrix);

    const Vector3& GetCentre() const { return m_centre; }
    const Vector3& GetHalfExtents() const { return m_halfExtents; }
    const Vector3& GetAxis(int i) const { return m_axes[i]; }

private:
    Vector3 m_centre;
    Vector3 m_halfExtents;
    Vector3 m_axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

} // namespace zun
