#pragma once
// Real roots of a polynomial in an interval: each root of the polynomial lies
// between two roots of its derivative (or an end of the interval), where
// Brent's method refines it. Coefficients are single precision, c[i]
// multiplying x^i, for a polynomial of the given degree.

namespace zun {

class Polynomial {
public:
    static constexpr int MAX_DEGREE = 16;
    static constexpr float EPS = 1.0f / 8388608.0f; // 2^-23
    // Brent's method stops after this many steps with its best estimate.
    static constexpr int MAX_BRENT_ITERATIONS = 100;
    // Tolerances below this are raised to it, so that convergence never waits
    // for an exact zero that single precision cannot reach.
    static constexpr float MIN_BRENT_TOLERANCE = EPS;

    // Horner's rule; a degree of 0 or less gives c[0].
    static float Evaluate(const float* c, int degree, float x);

    // A root in [a, b], whose ends should bracket a sign change. An end at
    // which the polynomial is within EPS of zero is returned at once.
    static float FindRootBrent(const float* c, int degree, float a, float b, float tolerance);

    // Writes the roots found in [lo, hi] in increasing order to `out` (room
    // for `degree` values) and returns their count, or -1 when the polynomial
    // is zero within the tolerance. With clampLow (clampHigh) a root just
    // outside the low (high) end is moved onto it and the end itself may be a
    // root; without, roots must lie inside the interval by the tolerance.
    static int FindRoots(float* out, const float* c, int degree, bool clampLow, bool clampHigh, float lo, float hi);
};

} // namespace zun
