#pragma once
// Matrices shared by the geometry tests (row vectors, OpenGL clip space).

#include "libs/math/Matrix4x4.h"

#include <cmath>

namespace zun::test {

// Perspective looking down -z: clip w = -z, and z / w = -1 on the near plane.
inline Matrix4x4 Perspective(float fovY, float aspect, float nearZ, float farZ)
{
    const float f = 1.0f / std::tan(fovY / 2.0f);
    Matrix4x4 m;
    m.m[0][0] = f / aspect;
    m.m[1][1] = f;
    m.m[2][2] = (nearZ + farZ) / (nearZ - farZ);
    m.m[2][3] = -1.0f;
    m.m[3][2] = 2.0f * nearZ * farZ / (nearZ - farZ);
    return m;
}

inline Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Rotation about the y axis for row vectors.
inline Matrix4x4 RotationY(float angle)
{
    Matrix4x4 m = Matrix4x4::Identity();
    m.m[0][0] = std::cos(angle);
    m.m[0][2] = -std::sin(angle);
    m.m[2][0] = std::sin(angle);
    m.m[2][2] = std::cos(angle);
    return m;
}

} // namespace zun::test
