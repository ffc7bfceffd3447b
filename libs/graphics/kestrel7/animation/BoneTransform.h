#pragma once
// One bone's affine transform as vertex animation reads it: the x, y and z
// axis rows and the translation row of a row-vector matrix, its fourth
// column dropped. A point p maps to p.x row0 + p.y row1 + p.z row2 + row3.

namespace zun::graphics {

struct BoneTransform {
    float rows[4][3];

    static constexpr BoneTransform Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}; }

    void TransformPoint(float point[3]) const
    {
        const float x = point[0], y = point[1], z = point[2];
        for (int c = 0; c < 3; ++c) {
            point[c] = x * rows[0][c] + y * rows[1][c] + z * rows[2][c] + rows[3][c];
        }
    }
};

static_assert(sizeof(BoneTransform) == 48);

} // namespace zun::graphics
