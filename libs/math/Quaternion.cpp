#include "libs/math/Quaternion.h"

#include <cmath>

namespace zun {

Quaternion Quaternion::FromRotationMatrix(const float* m)
{
    const auto at = [m](int r, int c) { return m[3 * r + c]; };
    Quaternion q;
    const float trace = (at(1, 1) + at(0, 0)) + at(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float f = 0.5f / s;
        q.w = 0.5f * s;
        q.x = (at(1, 2) - at(2, 1)) * f;
        q.y = (at(2, 0) - at(0, 2)) * f;
        q.z = (at(0, 1) - at(1, 0)) * f;
        return q;
    }
    int i = at(1, 1) > at(0, 0) ? 1 : 0;
    if (at(2, 2) > at(i, i)) {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt((at(i, i) + 1.0f) - (at(j, j) + at(k, k)));
    float v[3];
    v[i] = 0.5f * s;
    const float f = s != 0.0f ? 0.5f / s : 0.0f;
    q.w = (at(j, k) - at(k, j)) * f;
    v[j] = (at(j, i) + at(i, j)) * f;
    v[k] = (at(k, i) + at(i, k)) * f;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    return q;
}

Quaternion Quaternion::Slerp(const Quaternion& q0, const Quaternion& q1In, float t)
{
    Quaternion q1 = q1In;
    float d = q0.Dot(q1);
    if (d < 0.0f) {
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
        d = -d;
    }
    const auto lerp = [&]() {
        return Quaternion{q0.x + (q1.x - q0.x) * t, q0.y + (q1.y - q0.y) * t, q0.z + (q1.z - q0.z) * t,
                          q0.w + (q1.w - q0.w) * t};
    };
    // Past 1 (rounding, or rotations that are not unit length) acos has no
    // answer: the rotations are as good as equal.
    if (d >= 1.0f || !(d == d)) {
        return lerp();
    }
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    if (s < 1e-5f) {
        return lerp();
    }
    const float a = std::sin(theta - t * theta) / s;
    const float b = std::sin(t * theta) / s;
    return {q0.x * a + q1.x * b, q0.y * a + q1.y * b, q0.z * a + q1.z * b, q0.w * a + q1.w * b};
}

} // namespace zun
