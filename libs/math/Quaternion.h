#pragma once
// A rotation quaternion (x, y, z, w) in single precision, with the two
// conversions the animation code needs: from a 3 x 3 rotation matrix of row
// vectors, and the spherical blend of two rotations.

namespace zun {

struct alignas(16) Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // `m` is nine floats, m(r, c) = m[3r + c]. Driven by the trace when it
    // is positive, else by the largest diagonal element (ties keep the
    // lower axis); not normalised, and nothing tests the input.
    static Quaternion FromRotationMatrix(const float* m);

    // Spherical interpolation along the shorter arc; near-equal rotations
    // (sine of the angle below 1e-5) blend linearly. Not normalised. A dot
    // product just past 1 from rounding counts as 1.
    static Quaternion Slerp(const Quaternion& q0, const Quaternion& q1, float t);

    constexpr float Dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};

} // namespace zun
