#pragma once
// The caller's evaluation state of one keyframe curve: the segment last
// evaluated and its polynomial, so that evaluating at rising times costs a
// range test and a cubic. One cache serves one curve; each thread that
// evaluates a curve brings its own. Starts with nothing cached.

#include <cstdint>

namespace zun::graphics {

struct AnimKeyCurveCache {
    // What the cached segment evaluates as, once its polynomials are made.
    static constexpr uint8_t FORM_NONE = 0;
    static constexpr uint8_t FORM_CUBIC = 1;
    static constexpr uint8_t FORM_WEIGHTED = 2;

    // Index of the key that starts the cached segment; -1: nothing cached.
    int32_t segment = -1;
    // FORM_NONE while the segment is a step, has no polynomial yet or
    // nothing is cached: evaluation then goes the whole way.
    uint8_t form = FORM_NONE;
    // Weighted segments whose x control points sit at 1/3 and 2/3: x(s) = s.
    bool linearX = false;
    float x0 = 0.0f;
    // Weighted segments only: the time of the segment's second key.
    float x1 = 0.0f;
    // The time of the segment's second key; with a form, times in
    // [x0, xEnd) are inside this segment.
    float xEnd = 0.0f;
    // Non-weighted: (a, b, c, d) of ((a s + b) s + c) s + d, s = t - x0.
    // Weighted: c0 + c1 s + c2 s^2 + c3 s^3, the normalised x of the segment.
    float coefficients[4] = {};
    // Weighted: e0 + e1 s + e2 s^2 + e3 s^3, the value.
    float yCoefficients[4] = {};
};

} // namespace zun::graphics
