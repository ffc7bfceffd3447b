#pragma once
// A 4 x 4 single-precision matrix for row vectors: a point p becomes p x M,
// rows 0 to 2 are the images of the axes and row 3 the translation. A x B
// applies A first.
//
// The sixteen floats in memory order (At(i) = m[i / 4][i % 4]) are also the
// column-major form of the same transform for column vectors (M p, the
// translation in elements 12 to 14), which is how animation files store it.

#include "libs/math/Vector.h"

namespace zun {

struct alignas(16) Matrix4x4 {
    float m[4][4] = {};

    static constexpr Matrix4x4 Identity()
    {
        Matrix4x4 identity;
        for (int i = 0; i < 4; ++i) {
            identity.m[i][i] = 1.0f;
        }
        return identity;
    }

    constexpr Matrix4x4 operator*(const Matrix4x4& o) const
    {
        Matrix4x4 product;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                product.m[r][c] = m[r][0] * o.m[0][c] + m[r][1] * o.m[1][c] + m[r][2] * o.m[2][c] + m[r][3] * o.m[3][c];
            }
        }
        return product;
    }

    // (x, y, z, 1) x M.
    constexpr Vector4 TransformPoint(const Vector3& p) const
    {
        return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2],
                p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3]};
    }

    // (x, y, z, 0) x M, without the translation.
    constexpr Vector3 TransformDirection(const Vector3& d) const
    {
        return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0], d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
    }

    constexpr Vector3 GetTranslation() const { return {m[3][0], m[3][1], m[3][2]}; }

    // Element i of the sixteen in memory order.
    constexpr float& At(int i) { return m[i >> 2][i & 3]; }
    constexpr float At(int i) const { return m[i >> 2][i & 3]; }

    constexpr bool IsZero() const
    {
        for (int i = 0; i < 16; ++i) {
            if (At(i) != 0.0f) {
                return false;
            }
        }
        return true;
    }

    // Inverts `matrix` in place through the twelve 2 x 2 minors of its row
    // pairs (0, 1) and (2, 3). A singular matrix (determinant 0) is left as
    // it was. The determinant goes to `pDeterminant` when given.
    static void Invert(Matrix4x4& matrix, float* pDeterminant = nullptr);
};

} // namespace zun
