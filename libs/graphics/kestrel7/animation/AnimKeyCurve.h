#pragma once
// A keyframe curve: keys in rising time order, joined by cubic segments
// built from the keys' tangents (a Hermite cubic in time, or for weighted
// curves a two-dimensional Bezier whose x(s) is solved for s), and continued
// outside the keys by the pre- and post-infinity modes (AnimKeyInfinity).
// Time is in frames, keys at whole frames.
//
// Immutable once decoded: evaluation writes only the caller's cache, so one
// curve is evaluated by many threads at once, each with its own caches, and
// never allocates.
//
// File form (big-endian): key count (16 bits), tag, pre-infinity,
// post-infinity, weighted (non-zero: weighted) bytes, then the keys
// (AnimKey, 22 bytes each).

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/animation/AnimKey.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCache.h"
#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>

namespace zun::graphics {

class AnimKeyCurve {
public:
    // Reads one curve and computes the values one frame before and after
    // its keys. False (with the reason) for a curve cut short, a key count
    // beyond the bytes left, a malformed key (AnimKey::Decode) or keys out
    // of time order; the curve is then left without keys.
    bool Decode(CheckedPacket& packet, const char** pReason);

    // The value at time t. A curve without keys is 0 everywhere. Outside
    // the keys the infinity modes apply; a non-finite time answers the end
    // key's value on its side (the first key's for NaN).
    float Evaluate(AnimKeyCurveCache& cache, float t) const
    {
        // Rising times mostly stay in the cached segment: a range test and
        // a cubic, inline (about half the cost of the whole way, measured
        // in bench/animation).
        if (cache.form == AnimKeyCurveCache::FORM_CUBIC && t >= cache.x0 && t < cache.xEnd) {
            return EvaluateCubic(cache, t);
        }
        return EvaluateSearched(cache, t);
    }
    // The value as keyframe sampling takes it: outside the keys the value
    // one frame beyond them (m_valueBefore, m_valueAfter; after, for a time
    // that is not a number); inside, Evaluate. A curve without keys is 0.
    float EvaluateHeld(AnimKeyCurveCache& cache, float t) const
    {
        if (cache.form == AnimKeyCurveCache::FORM_CUBIC && t >= cache.x0 && t < cache.xEnd) {
            return EvaluateCubic(cache, t);
        }
        return EvaluateHeldSearched(cache, t);
    }
    // The value outside the keys by the mode of that side. Mapped times are
    // kept inside the keys, so that a mode never asks for another.
    float EvaluateInfinity(bool before, AnimKeyCurveCache& cache, float t) const;
    // The key that starts the segment holding t (t within the keys).
    int32_t FindSegment(const AnimKeyCurveCache& cache, float t) const;
    // Prepares the polynomials of a weighted segment from its four control
    // points, shortening the inner tangents where x(s) would fold back.
    static void SetupWeightedSegment(float controlX[4], float controlY[4], AnimKeyCurveCache& cache);

    bool HasKeys() const { return !m_keys.empty(); }
    float FirstTime() const { return float(m_keys.front().m_time); }
    float LastTime() const { return float(m_keys.back().m_time); }

    // Values at (first key time - 1) and (last key time + 1); 0 without keys.
    float m_valueBefore = 0.0f;
    float m_valueAfter = 0.0f;
    // The first flag byte, kept as read.
    uint8_t m_tag = 0;
    bool m_weighted = false;
    uint8_t m_preInfinity = 0;
    uint8_t m_postInfinity = 0;
    vmk::vector<AnimKey> m_keys;

private:
    static void BuildCubic(const AnimKey& k0, const AnimKey& k1, std::array<float, 4>& out);

    static float EvaluateCubic(const AnimKeyCurveCache& cache, float t)
    {
        const float s = t - cache.x0;
        const float* c = cache.coefficients;
        return ((c[0] * s + c[1]) * s + c[2]) * s + c[3];
    }
    float EvaluateSearched(AnimKeyCurveCache& cache, float t) const;
    float EvaluateHeldSearched(AnimKeyCurveCache& cache, float t) const;
    // t within [first key time, last key time].
    float EvaluateInside(AnimKeyCurveCache& cache, float t) const;

    // Hermite curves: (a, b, c, d) of each segment, one per key but the last.
    vmk::vector<std::array<float, 4>> m_cubics;
};

} // namespace zun::graphics
