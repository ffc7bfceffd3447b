#include "libs/math/primitives/Frustum.h"

#include "libs/math/primitives/AABB.h"

#include <cmath>

namespace zun {
namespace {

// Column j of the matrix plus sign times column k.
Plane PlaneFromColumns(const Matrix4x4& m, int j, int k, float sign)
{
    Plane plane{m.m[0][j] + sign * m.m[0][k], m.m[1][j] + sign * m.m[1][k], m.m[2][j] + sign * m.m[2][k],
                m.m[3][j] + sign * m.m[3][k]};
    const float length = plane.Normal().Length();
    plane.a /= length;
    plane.b /= length;
    plane.c /= length;
    plane.d /= length;
    return plane;
}

float Determinant(const Vector3& r0, const Vector3& r1, const Vector3& r2)
{
    return r0.x * (r1.y * r2.z - r1.z * r2.y) - r0.y * (r1.x * r2.z - r1.z * r2.x) + r0.z * (r1.x * r2.y - r1.y * r2.x);
}

} // namespace

Frustum::Frustum(const Matrix4x4& view, const Matrix4x4& projection) : m_matrix(view * projection)
{
    // Clip coordinates are p x M: x is the dot product with column 0, w with
    // column 3; inside means -w <= x <= w and so on.
    m_planes[PLANE_RIGHT] = PlaneFromColumns(m_matrix, 3, 0, -1.0f);
    m_planes[PLANE_LEFT] = PlaneFromColumns(m_matrix, 3, 0, 1.0f);
    m_planes[PLANE_BOTTOM] = PlaneFromColumns(m_matrix, 3, 1, 1.0f);
    m_planes[PLANE_TOP] = PlaneFromColumns(m_matrix, 3, 1, -1.0f);
    m_planes[PLANE_FAR] = PlaneFromColumns(m_matrix, 3, 2, -1.0f);
    m_planes[PLANE_NEAR] = PlaneFromColumns(m_matrix, 3, 2, 1.0f);
}

bool Frustum::IntersectsAABB(const AABB& box) const
{
    const Vector3& minimum = box.GetMin();
    const Vector3& maximum = box.GetMax();
    for (const Plane& plane : m_planes) {
        // The corner farthest along the normal.
        const Vector3 corner{plane.a >= 0.0f ? maximum.x : minimum.x, plane.b >= 0.0f ? maximum.y : minimum.y,
                             plane.c >= 0.0f ? maximum.z : minimum.z};
        if (plane.Distance(corner) <= 0.0f) {
            return false;
        }
    }
    return true;
}

Vector3 IntersectPlanes(const Plane& p1, const Plane& p2, const Plane& p3)
{
    const Vector3 n1 = p1.Normal();
    const Vector3 n2 = p2.Normal();
    const Vector3 n3 = p3.Normal();
    const Vector3 rhs{-p1.d, -p2.d, -p3.d};
    const float det = Determinant(n1, n2, n3);
    const float x = Determinant({rhs.x, n1.y, n1.z}, {rhs.y, n2.y, n2.z}, {rhs.z, n3.y, n3.z});
    const float y = Determinant({n1.x, rhs.x, n1.z}, {n2.x, rhs.y, n2.z}, {n3.x, rhs.z, n3.z});
    const float z = Determinant({n1.x, n1.y, rhs.x}, {n2.x, n2.y, rhs.y}, {n3.x, n3.y, rhs.z});
    return {x / det, y / det, z / det};
}

} // namespace zun
