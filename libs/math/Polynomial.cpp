#include "libs/math/Polynomial.h"

#include "libs/vmk/Assert.h"

#include <cmath>

namespace zun {

float Polynomial::Evaluate(const float* c, int degree, float x)
{
    if (degree <= 0) {
        return c[0];
    }
    float value = c[degree];
    for (int i = degree - 1; i >= 0; --i) {
        value = value * x + c[i];
    }
    return value;
}

float Polynomial::FindRootBrent(const float* c, int degree, float a, float b, float tolerance)
{
    float fa = Evaluate(c, degree, a);
    if (std::fabs(fa) < EPS) {
        return a;
    }
    float fb = Evaluate(c, degree, b);
    if (std::fabs(fb) < EPS) {
        return b;
    }
    if (!(tolerance >= MIN_BRENT_TOLERANCE)) {
        tolerance = MIN_BRENT_TOLERANCE;
    }

    // b is the best estimate, a the previous one, c the contrapoint with
    // f(c) of the other sign; d is the last step and e the one before it.
    float cx = b;
    float fc = fb;
    float d = 0.0f;
    float e = 0.0f;
    for (int iteration = 0; iteration < MAX_BRENT_ITERATIONS; ++iteration) {
        if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
            cx = a;
            fc = fa;
            e = d = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = cx;
            cx = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const float tol1 = 2.0f * EPS * std::fabs(b) + 0.5f * tolerance;
        const float xm = 0.5f * (cx - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0f) {
            return b;
        }
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            // Inverse quadratic interpolation, or the secant step when only
            // two distinct points are known.
            const float s = fb / fa;
            float p;
            float q;
            if (a == cx) {
                p = 2.0f * xm * s;
                q = 1.0f - s;
            } else {
                const float qa = fa / fc;
                const float r = fb / fc;
                p = s * (2.0f * xm * qa * (qa - r) - (b - a) * (r - 1.0f));
                q = (qa - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            if (p > 0.0f) {
                q = -q;
            }
            p = std::fabs(p);
            const float min1 = 3.0f * xm * q - std::fabs(tol1 * q);
            const float min2 = std::fabs(e * q);
            if (2.0f * p < (min1 < min2 ? min1 : min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
        fb = Evaluate(c, degree, b);
    }
    return b;
}

int Polynomial::FindRoots(float* out, const float* c, int degree, bool clampLow, bool clampHigh, float lo, float hi)
{
    ZUN_ASSERT(degree >= 0 && degree <= MAX_DEGREE);
    float sum = 0.0f;
    for (int i = 0; i <= degree; ++i) {
        sum += std::fabs(c[i]);
    }
    const float h = static_cast<float>(degree + 1) * (std::fabs(lo) + std::fabs(hi)) * EPS;
    if (sum <= h) {
        return -1;
    }

    float normalised[MAX_DEGREE + 1];
    const float scale = 1.0f / sum;
    for (int i = 0; i <= degree; ++i) {
        normalised[i] = c[i] * scale;
    }
    while (degree > 0 && std::fabs(normalised[degree]) < h) {
        --degree;
    }

    if (degree == 0) {
        return 0;
    }
    if (degree == 1) {
        const float x = -normalised[0] / normalised[1];
        const bool aboveLow = clampLow ? x + h > lo : x - h > lo;
        const bool belowHigh = clampHigh ? x - h < hi : x + h < hi;
        if (!aboveLow || !belowHigh) {
            return 0;
        }
        out[0] = (clampLow && x < lo) ? lo : (clampHigh && x > hi) ? hi : x;
        return 1;
    }

    // The derivative's roots split the interval into pieces on which the
    // polynomial is monotonic.
    float derivative[MAX_DEGREE];
    for (int i = 1; i <= degree; ++i) {
        derivative[i - 1] = static_cast<float>(i) * normalised[i];
    }
    float points[MAX_DEGREE + 1];
    int derivativeRoots = FindRoots(points + 1, derivative, degree - 1, false, false, lo, hi);
    if (derivativeRoots < 0) {
        derivativeRoots = 0;
    }
    points[0] = lo;
    points[derivativeRoots + 1] = hi;
    const int pointCount = derivativeRoots + 2;

    int count = 0;
    bool skipNext = false;
    if (clampLow && std::fabs(Evaluate(normalised, degree, lo)) <= h) {
        out[count++] = lo;
        skipNext = true;
    }
    // A polynomial of degree n has at most n roots.
    for (int i = 1; i < pointCount && count < degree; ++i) {
        if (skipNext) {
            skipNext = false;
            continue;
        }
        const float previous = points[i - 1];
        const float x = points[i];
        const float fx = Evaluate(normalised, degree, x);
        const bool isHigh = i == pointCount - 1;
        if (std::fabs(fx) < h) {
            if (!isHigh || clampHigh) {
                out[count++] = x;
                skipNext = true;
            }
            continue;
        }
        const float fPrevious = Evaluate(normalised, degree, previous);
        if ((fPrevious < 0.0f && fx > 0.0f) || (fPrevious > 0.0f && fx < 0.0f)) {
            const float root = FindRootBrent(normalised, degree, previous, x, 0.0f);
            if (count > 0 && root - out[count - 1] < h) {
                out[count - 1] = 0.5f * (out[count - 1] + root);
            } else {
                out[count++] = root;
            }
        }
    }
    return count;
}

} // namespace zun
