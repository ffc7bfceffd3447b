#pragma once
// The three angles of a rotation matrix (row vectors) as the animation
// formats take them apart: a = asin(m[1][2]); away from a quarter turn
// (|cos a| > 0.005) b = atan2(m[0][2], m[2][2]) and c = atan2(m[1][0],
// m[1][1]), else b = atan2(m[0][1], m[0][0]) and c = 0. The tests and the
// atan2 run in double precision. An element just past +-1 from rounding
// counts as +-1 (asin would give NaN).

#include "libs/math/Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace zun::graphics {

struct RotationAngles {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;

    static RotationAngles Of(const Matrix4x4& m)
    {
        RotationAngles angles;
        angles.a = std::asin(std::clamp(m.m[1][2], -1.0f, 1.0f));
        if (std::fabs(std::cos(double(angles.a))) > 0.005) {
            angles.b = float(std::atan2(double(m.m[0][2]), double(m.m[2][2])));
            angles.c = float(std::atan2(double(m.m[1][0]), double(m.m[1][1])));
        } else {
            angles.b = float(std::atan2(double(m.m[0][1]), double(m.m[0][0])));
            angles.c = 0.0f;
        }
        return angles;
    }
};

} // namespace zun::graphics
