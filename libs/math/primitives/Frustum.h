#pragma once
// The view frustum as six planes taken from a combined view-projection
// matrix (row vectors), for culling boxes.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"

namespace zun {

class AABB;

// a x + b y + c z + d = 0 with a unit normal (a, b, c); the default is y = 0.
struct Plane {
    float a = 0.0f;
    float b = 1.0f;
    float c = 0.0f;
    float d = 0.0f;

    Vector3 Normal() const { return {a, b, c}; }
    float Distance(const Vector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

class Frustum {
public:
    enum PlaneIndex { PLANE_RIGHT, PLANE_LEFT, PLANE_BOTTOM, PLANE_TOP, PLANE_FAR, PLANE_NEAR, PLANE_COUNT };

    Frustum() = default;
    // Planes of view x projection.
    Frustum(const Matrix4x4& view, const Matrix4x4& projection);

    // False as soon as one plane has the whole box on or behind it.
    bool IntersectsAABB(const AABB& box) const;

    const Plane& GetPlane(PlaneIndex index) const { return m_planes[index]; }
    const Matrix4x4& GetMatrix() const { return m_matrix; }

private:
    Plane m_planes[PLANE_COUNT];
    Matrix4x4 m_matrix;
};

// The common point of three planes (Cramer's rule); the planes must not be
// parallel.
Vector3 IntersectPlanes(const Plane& p1, const Plane& p2, const Plane& p3);

} // namespace zun
