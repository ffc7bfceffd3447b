#include "libs/graphics/kestrel7/animation/AnimKeyCurve.h"

#include "libs/graphics/kestrel7/animation/AnimKeyInfinity.h"
#include "libs/math/Polynomial.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zun::graphics {

namespace {

// 1/3 and 2/3 as the curves' data rounds them.
constexpr float KEY_CURVE_THIRD = 0.33333334f;
constexpr float KEY_CURVE_TWO_THIRDS = 0.6666667f;
constexpr float KEY_CURVE_EPSILON = 1.1920929e-7f;

} // namespace

bool AnimKeyCurve::Decode(CheckedPacket& packet, const char** pReason)
{
    m_keys.clear();
    m_cubics.clear();
    m_valueBefore = 0.0f;
    m_valueAfter = 0.0f;
    const uint16_t keyCount = packet.GetUInt16();
    m_tag = packet.GetUInt8();
    m_preInfinity = packet.GetUInt8();
    m_postInfinity = packet.GetUInt8();
    m_weighted = packet.GetUInt8() != 0;
    if (packet.HasFailed()) {
        *pReason = "a curve is cut short";
        return false;
    }
    // The keys must be here before they are made.
    if (packet.GetRemaining() / AnimKey::SIZE < keyCount) {
        *pReason = "a curve has more keys than bytes";
        return false;
    }
    m_keys.resize(keyCount);
    for (uint32_t k = 0; k < keyCount; ++k) {
        if (!m_keys[k].Decode(packet, pReason)) {
            m_keys.clear();
            return false;
        }
        // The segment search bisects over the times.
        if (k > 0 && m_keys[k].m_time < m_keys[k - 1].m_time) {
            *pReason = "a curve's keys are out of time order";
            m_keys.clear();
            return false;
        }
    }
    // The cubic of every Hermite segment, made once here rather than each
    // time a sampler's cache moves to the segment (a third of keyframe
    // sampling's time before, measured in bench/animation).
    m_cubics.clear();
    if (!m_weighted && m_keys.size() > 1) {
        m_cubics.resize(m_keys.size() - 1);
        for (uint32_t k = 0; k + 1 < m_keys.size(); ++k) {
            BuildCubic(m_keys[k], m_keys[k + 1], m_cubics[k]);
        }
    }
    AnimKeyCurveCache cache;
    m_valueBefore = Evaluate(cache, m_keys.empty() ? -1.0f : FirstTime() - 1.0f);
    m_valueAfter = Evaluate(cache, m_keys.empty() ? 1.0f : LastTime() + 1.0f);
    return true;
}

float AnimKeyCurve::EvaluateHeldSearched(AnimKeyCurveCache& cache, float t) const
{
    if (m_keys.empty()) {
        return 0.0f;
    }
    if (t < FirstTime()) {
        return m_valueBefore;
    }
    // Within the keys (and a number): the cached segment was tested inline.
    if (t <= LastTime()) {
        return EvaluateInside(cache, t);
    }
    return m_valueAfter;
}

float AnimKeyCurve::EvaluateSearched(AnimKeyCurveCache& cache, float t) const
{
    if (m_keys.empty()) {
        return 0.0f;
    }
    if (std::isnan(t)) {
        return m_keys.front().m_value;
    }
    if (t < FirstTime()) {
        if (m_preInfinity != AnimKeyInfinity::CONSTANT && std::isfinite(t)) {
            return EvaluateInfinity(true, cache, t);
        }
        return m_keys.front().m_value;
    }
    if (t > LastTime()) {
        if (m_postInfinity != AnimKeyInfinity::CONSTANT && std::isfinite(t)) {
            return EvaluateInfinity(false, cache, t);
        }
        return m_keys.back().m_value;
    }
    return EvaluateInside(cache, t);
}

float AnimKeyCurve::EvaluateInfinity(bool before, AnimKeyCurveCache& cache, float t) const
{
    const AnimKey& first = m_keys.front();
    const AnimKey& last = m_keys.back();
    const float firstTime = float(first.m_time);
    const float lastTime = float(last.m_time);
    const float span = lastTime - firstTime;
    if (span == 0.0f || !std::isfinite(t)) {
        return first.m_value;
    }
    const uint8_t mode = before ? m_preInfinity : m_postInfinity;
    if (mode == AnimKeyInfinity::LINEAR) {
        if (before) {
            return first.m_inTanX == 0.0f ? first.m_value
                                          : first.m_value + first.m_inTanY * (t - firstTime) / first.m_inTanX;
        }
        return last.m_outTanX == 0.0f ? last.m_value : last.m_value + last.m_outTanY * (t - lastTime) / last.m_outTanX;
    }
    const float base = t > lastTime ? lastTime : firstTime;
    const float r = (t - base) / span;
    double whole = 0.0;
    const double fraction = std::modf(double(r), &whole);
    const float g = span * float(std::fabs(fraction));
    const double n = std::fabs(whole) + 1.0;
    float h;
    if (mode == AnimKeyInfinity::CYCLE || mode == AnimKeyInfinity::CYCLE_OFFSET) {
        h = before ? lastTime - g : firstTime + g;
    } else if (mode == AnimKeyInfinity::PING_PONG) {
        const bool odd = std::fmod(n, 2.0) != 0.0;
        if (before) {
            h = odd ? firstTime + g : lastTime - g;
        } else {
            h = odd ? lastTime - g : firstTime + g;
        }
    } else {
        h = g;
    }
    // Inside the keys the evaluation never comes back here: an unknown
    // mode (whose distance need not land in the keys) or a rounding at the
    // ends cannot recurse.
    h = std::clamp(h, firstTime, lastTime);
    float v = EvaluateInside(cache, h);
    if (mode == AnimKeyInfinity::CYCLE_OFFSET) {
        const double offset = n * double(last.m_value - first.m_value);
        v = before ? v - float(offset) : v + float(offset);
    }
    return v;
}

void AnimKeyCurve::BuildCubic(const AnimKey& k0, const AnimKey& k1, std::array<float, 4>& out)
{
    const float x0 = float(k0.m_time);
    const float dx = float(k1.m_time) - x0;
    const float dy = k1.m_value - k0.m_value;
    const float ox = k0.m_outTanX * KEY_CURVE_THIRD;
    const float oy = k0.m_outTanY * KEY_CURVE_THIRD;
    const float ix = k1.m_inTanX * KEY_CURVE_THIRD;
    const float iy = k1.m_inTanY * KEY_CURVE_THIRD;
    const float m0 = ox == 0.0f ? 0.0f : oy / ox;
    const float m1 = ix == 0.0f ? 0.0f : iy / ix;
    if (dx == 0.0f) {
        // Never evaluated: a segment without width holds its first value.
        out = {0.0f, 0.0f, 0.0f, k0.m_value};
        return;
    }
    out[0] = (m0 * dx + m1 * dx - 2.0f * dy) / (dx * dx * dx);
    out[1] = (3.0f * dy - 2.0f * m0 * dx - m1 * dx) / (dx * dx);
    out[2] = m0;
    out[3] = k0.m_value;
}

int32_t AnimKeyCurve::FindSegment(const AnimKeyCurveCache& cache, float t) const
{
    const int32_t count = int32_t(m_keys.size());
    const int32_t i = cache.segment;
    // A cache of another curve (an index past these keys) counts as empty.
    if (i >= 0 && i < count && float(m_keys[uint32_t(i)].m_time) <= t &&
        (i == count - 1 || t < float(m_keys[uint32_t(i) + 1].m_time))) {
        return i;
    }
    // Rising times leave a segment for the next one: tested before the
    // search, which would find the same key.
    if (i >= 0 && i + 1 < count && float(m_keys[uint32_t(i) + 1].m_time) <= t &&
        (i + 1 == count - 1 || t < float(m_keys[uint32_t(i) + 2].m_time))) {
        return i + 1;
    }
    // Floor, not truncation: a negative fractional time belongs to the
    // segment on its left. t lies within the 16-bit key times here.
    const int32_t c = int32_t(std::floor(t));
    const auto found = std::upper_bound(m_keys.begin(), m_keys.end(), c,
                                        [](int32_t time, const AnimKey& key) { return time < key.m_time; });
    const int32_t position = int32_t(found - m_keys.begin());
    return position == 0 ? 0 : position - 1;
}

float AnimKeyCurve::EvaluateInside(AnimKeyCurveCache& cache, float t) const
{
    const int32_t m = FindSegment(cache, t);
    const int32_t old = cache.segment;
    cache.segment = m;
    if (m != old) {
        cache.form = AnimKeyCurveCache::FORM_NONE;
    }
    const AnimKey& k0 = m_keys[uint32_t(m)];
    const bool hasNext = uint32_t(m) + 1 < m_keys.size();
    if (k0.IsStep()) {
        return k0.m_value;
    }
    if (k0.IsStepToNext()) {
        if (!hasNext || t == float(k0.m_time)) {
            return k0.m_value;
        }
        return m_keys[uint32_t(m) + 1].m_value;
    }
    if (!hasNext) {
        return k0.m_value;
    }
    const AnimKey& k1 = m_keys[uint32_t(m) + 1];
    // Two keys on one frame: a segment without width holds its first value
    // (a cubic over it would divide by zero).
    if (k1.m_time == k0.m_time) {
        return k0.m_value;
    }
    if (m != old) {
        const float x0 = float(k0.m_time);
        const float y0 = k0.m_value;
        const float x3 = float(k1.m_time);
        const float y3 = k1.m_value;
        const float ox = k0.m_outTanX * KEY_CURVE_THIRD;
        const float oy = k0.m_outTanY * KEY_CURVE_THIRD;
        const float ix = k1.m_inTanX * KEY_CURVE_THIRD;
        const float iy = k1.m_inTanY * KEY_CURVE_THIRD;
        if (m_weighted) {
            float controlX[4] = {x0, x0 + ox, x3 - ix, x3};
            float controlY[4] = {y0, y0 + oy, y3 - iy, y3};
            SetupWeightedSegment(controlX, controlY, cache);
            cache.form = AnimKeyCurveCache::FORM_WEIGHTED;
        } else {
            cache.x0 = x0;
            const std::array<float, 4>& cubic = m_cubics[uint32_t(m)];
            for (int i = 0; i < 4; ++i) {
                cache.coefficients[i] = cubic[uint64_t(i)];
            }
            cache.form = AnimKeyCurveCache::FORM_CUBIC;
        }
        cache.xEnd = float(k1.m_time);
    }
    if (!m_weighted) {
        return EvaluateCubic(cache, t);
    }
    float u;
    if (t == cache.x0) {
        u = 0.0f;
    } else if (t == cache.x1) {
        u = 1.0f;
    } else {
        u = (t - cache.x0) / (cache.x1 - cache.x0);
    }
    float s = u;
    if (!cache.linearX) {
        const float c[4] = {cache.coefficients[0] - u, cache.coefficients[1], cache.coefficients[2],
                            cache.coefficients[3]};
        float roots[3];
        const int found = Polynomial::FindRoots(roots, c, 3, true, true, 0.0f, 1.0f);
        s = found == 1 ? roots[0] : 0.0f;
    }
    const float* e = cache.yCoefficients;
    return ((e[3] * s + e[2]) * s + e[1]) * s + e[0];
}

void AnimKeyCurve::SetupWeightedSegment(float controlX[4], float controlY[4], AnimKeyCurveCache& cache)
{
    const float w = controlX[3] - controlX[0];
    if (w == 0.0f) {
        return;
    }
    const float c = (controlX[1] - controlX[0]) / w;
    const float b = (controlX[2] - controlX[0]) / w;
    cache.linearX = c == KEY_CURVE_THIRD && b == KEY_CURVE_TWO_THIRDS;
    // fmax/fmin: a NaN operand yields the number.
    float d = std::fmax(c, 0.0f);
    float e = std::fmin(b, 1.0f);
    if (!(d <= 1.0f && e >= -1.0f)) {
        const float f = std::fmax(1.0f - e, 0.0f);
        float g = f;
        const float q = (f + d - 2.0f) * d + ((f - 2.0f) * f + 1.0000001f);
        if (!((d <= 1.0f && f <= 1.0f) || q <= 0.0f)) {
            if (d + KEY_CURVE_EPSILON >= 1.3333334f) {
                d = 1.3333333f;
                g = 0.33333322f;
            } else {
                const float h = d - 2.0f;
                const float l = std::sqrt(h * h - 4.0f * (d - 1.0f) * (d - 1.0f));
                const float g1 = (l - h) / 2.0f;
                if (f + KEY_CURVE_EPSILON > g1) {
                    g = g1 - KEY_CURVE_EPSILON;
                } else {
                    const float g2 = -(l + h) / 2.0f + KEY_CURVE_EPSILON;
                    g = f < g2 ? g2 : f;
                }
            }
        }
        e = 1.0f - g;
    }
    if (d != c) {
        controlX[1] = d * w + controlX[0];
        if (c != 0.0f) {
            controlY[1] = (controlY[1] - controlY[0]) * d / c + controlY[0];
        }
    }
    if (e != b) {
        controlX[2] = e * w + controlX[0];
        if (b != 1.0f) {
            controlY[2] = controlY[3] + (controlY[2] - controlY[3]) * (1.0f - e) / (1.0f - b);
        }
    }
    cache.x0 = controlX[0];
    cache.x1 = controlX[3];
    cache.coefficients[0] = 0.0f;
    cache.coefficients[1] = 3.0f * d;
    cache.coefficients[2] = 3.0f * (e - 2.0f * d);
    cache.coefficients[3] = 1.0f - 3.0f * e + 3.0f * d;
    const float* y = controlY;
    cache.yCoefficients[0] = y[0];
    cache.yCoefficients[1] = 3.0f * (y[1] - y[0]);
    cache.yCoefficients[2] = 3.0f * (y[2] - 2.0f * y[1] + y[0]);
    cache.yCoefficients[3] = y[3] - 3.0f * y[2] + 3.0f * y[1] - y[0];
}

} // namespace zun::graphics
