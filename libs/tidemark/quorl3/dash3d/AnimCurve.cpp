#include "libs/tidemark/quorl3/dash3d/AnimCurve.h"

#include "libs/math/Polynomial.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

namespace {

constexpr float CURVE_THIRD = 0.33333334f;
constexpr float CURVE_TWO_THIRDS = 0.6666667f;

} // namespace

int32_t AnimCurve::Decode(ByteCursor& cursor, int64_t* pSampleBudget)
{
    const uint16_t keyCount = cursor.GetU16();
    m_kind = cursor.GetU8();
    m_preInfinity = cursor.GetU8();
    m_postInfinity = cursor.GetU8();
    m_weighted = cursor.GetU8() != 0;
    if (m_preInfinity > OSCILLATE) {
        m_preInfinity = CONSTANT;
    }
    if (m_postInfinity > OSCILLATE) {
        m_postInfinity = CONSTANT;
    }
    // The keys must all be here before they are made.
    if (cursor.Failed() || cursor.Remaining() < keyCount * KEY_SIZE) {
        cursor.MarkFailed();
        return CUT_SHORT;
    }
    m_keys.resize(keyCount);
    for (AnimCurveKey& key : m_keys) {
        key.m_frame = cursor.GetS16();
        key.m_value = cursor.GetFloat();
        key.m_inTanX = cursor.GetFloat();
        key.m_inTanY = cursor.GetFloat();
        key.m_outTanX = cursor.GetFloat();
        key.m_outTanY = cursor.GetFloat();
    }
    for (uint32_t i = 1; i < keyCount; ++i) {
        if (m_keys[i].m_frame < m_keys[i - 1].m_frame) {
            m_keys.clear();
            return KEYS_OUT_OF_ORDER;
        }
        m_keys[i - 1].m_pNext = &m_keys[i];
    }
    if (keyCount == 0) {
        return 0;
    }

    m_firstFrame = m_keys.front().m_frame;
    m_lastFrame = m_keys.back().m_frame;
    const int64_t count = int64_t(m_lastFrame) - m_firstFrame + 1;
    if (pSampleBudget != nullptr) {
        if (count > *pSampleBudget) {
            m_keys.clear();
            m_firstFrame = 0;
            m_lastFrame = -1;
            return TOO_MANY_SAMPLES;
        }
        *pSampleBudget -= count;
    }
    m_samples.Resize(uint64_t(count), vmk::Array<float>::UNINITIALISED);
    for (int32_t frame = m_firstFrame; frame <= m_lastFrame; ++frame) {
        m_samples[frame - m_firstFrame] = Evaluate(float(frame));
    }
    m_valueBefore = Evaluate(float(m_firstFrame - 1));
    m_valueAfter = Evaluate(float(m_lastFrame + 1));
    vmk::vector<AnimCurveKey>().swap(m_keys);
    return keyCount;
}

float AnimCurve::GetValue(int32_t frame) const
{
    if (frame < m_firstFrame) {
        return m_valueBefore;
    }
    if (frame > m_lastFrame) {
        return m_valueAfter;
    }
    return m_samples[frame - m_firstFrame];
}

float AnimCurve::Evaluate(float time)
{
    return EvaluateAt(time, true);
}

float AnimCurve::EvaluateAt(float time, bool infinity)
{
    if (m_keys.empty()) {
        return 0.0f;
    }
    const AnimCurveKey& first = m_keys.front();
    const AnimCurveKey& last = m_keys.back();
    if (time < float(first.m_frame)) {
        return infinity && m_preInfinity != CONSTANT ? EvaluateInfinity(time, true) : first.m_value;
    }
    if (time > float(last.m_frame)) {
        return infinity && m_postInfinity != CONSTANT ? EvaluateInfinity(time, false) : last.m_value;
    }
    const int32_t index = FindKey(time);
    if (index < 0) {
        return 0.0f;
    }
    const AnimCurveKey& key = m_keys[uint32_t(index)];
    if (key.m_outTanX == 0.0f && key.m_outTanY == 0.0f) {
        return key.m_value;
    }
    if (key.m_outTanX == STEP_TO_NEXT && key.m_outTanY == STEP_TO_NEXT) {
        return time == float(key.m_frame) || key.m_pNext == nullptr ? key.m_value : key.m_pNext->m_value;
    }
    if (key.m_pNext == nullptr) {
        return key.m_value;
    }
    return EvaluateSegment(key, *key.m_pNext, time);
}

float AnimCurve::EvaluateSegment(const AnimCurveKey& key, const AnimCurveKey& next, float time)
{
    if (m_segmentStale) {
        float x[4] = {float(key.m_frame), 0.0f, 0.0f, float(next.m_frame)};
        float y[4] = {key.m_value, 0.0f, 0.0f, next.m_value};
        x[1] = x[0] + key.m_outTanX * CURVE_THIRD;
        y[1] = y[0] + key.m_outTanY * CURVE_THIRD;
        x[2] = x[3] - next.m_inTanX * CURVE_THIRD;
        y[2] = y[3] - next.m_inTanY * CURVE_THIRD;
        if (m_weighted) {
            PrepareBezierSegment(x, y);
        } else {
            m_x1 = x[0];
            const float dx = x[3] - x[0];
            const float dy = y[3] - y[0];
            const float outX = key.m_outTanX * CURVE_THIRD;
            const float inX = next.m_inTanX * CURVE_THIRD;
            const float m1 = outX != 0.0f ? (key.m_outTanY * CURVE_THIRD) / outX : 0.0f;
            const float m2 = inX != 0.0f ? (next.m_inTanY * CURVE_THIRD) / inX : 0.0f;
            if (dx == 0.0f) {
                // Two keys on one frame: a step, never a division by zero.
                m_xCoefficients[0] = 0.0f;
                m_xCoefficients[1] = 0.0f;
                m_xCoefficients[2] = 0.0f;
            } else {
                const float l = 1.0f / (dx * dx);
                m_xCoefficients[0] = (m1 * dx - 2.0f * dy + m2 * dx) * l / dx;
                m_xCoefficients[1] = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) * l;
                m_xCoefficients[2] = m1;
            }
            m_xCoefficients[3] = y[0];
        }
        m_segmentStale = false;
    }
    if (!m_weighted) {
        const float s = time - m_x1;
        const float* c = m_xCoefficients;
        return c[3] + s * (c[2] + s * (c[1] + s * c[0]));
    }
    float s = time == m_x1 ? 0.0f : time == m_x4 ? 1.0f : (time - m_x1) / (m_x4 - m_x1);
    if (!m_linearX) {
        const float c[4] = {m_xCoefficients[0] - s, m_xCoefficients[1], m_xCoefficients[2], m_xCoefficients[3]};
        float roots[3];
        s = Polynomial::FindRoots(roots, c, 3, true, true, 0.0f, 1.0f) == 1 ? roots[0] : 0.0f;
    }
    const float* y = m_yCoefficients;
    return y[0] + s * (y[1] + s * (y[2] + s * y[3]));
}

int32_t AnimCurve::FindKey(float time)
{
    const int32_t count = int32_t(m_keys.size());
    if (m_lastKeyIndex >= 0 && m_lastKeyIndex < count) {
        const AnimCurveKey& key = m_keys[uint32_t(m_lastKeyIndex)];
        if (time >= float(key.m_frame) && (key.m_pNext == nullptr || time < float(key.m_pNext->m_frame))) {
            return m_lastKeyIndex;
        }
    }
    if (count == 0 || time < float(m_keys.front().m_frame) || time > float(m_keys.back().m_frame)) {
        return -1;
    }
    // The last key whose frame is not above the time: of keys that share a
    // frame the later one, so that a segment of no length is never
    // evaluated.
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo < hi) {
        const int32_t middle = (lo + hi + 1) / 2;
        if (float(m_keys[uint32_t(middle)].m_frame) <= time) {
            lo = middle;
        } else {
            hi = middle - 1;
        }
    }
    if (lo != m_lastKeyIndex) {
        m_lastKeyIndex = lo;
        m_segmentStale = true;
    }
    return lo;
}

void AnimCurve::PrepareBezierSegment(float x[4], float y[4])
{
    const float a = x[3] - x[0];
    if (a == 0.0f) {
        // No length: the start value throughout.
        m_x1 = x[0];
        m_x4 = x[3];
        m_linearX = true;
        m_yCoefficients[0] = y[0];
        m_yCoefficients[1] = m_yCoefficients[2] = m_yCoefficients[3] = 0.0f;
        return;
    }
    const float b = (x[2] - x[0]) / a;
    const float c = (x[1] - x[0]) / a;
    m_linearX = b == CURVE_TWO_THIRDS && c == CURVE_THIRD;
    // The inner control points stay inside the segment, so that x grows
    // with the parameter.
    const float d = std::max(c, 0.0f);
    const float e = std::min(b, 1.0f);
    if (d != c) {
        x[1] = d * a + x[0];
        if (c != 0.0f) {
            y[1] = (y[1] - y[0]) * d / c + y[0];
        }
    }
    if (e != b) {
        x[2] = e * a + x[0];
        if (b != 1.0f) {
            y[2] = float(double(y[3]) - (double(y[3]) - double(y[2])) * (1.0 - double(e)) / (1.0 - double(b)));
        }
    }
    m_x1 = x[0];
    m_x4 = x[3];
    m_xCoefficients[0] = 0.0f;
    m_xCoefficients[1] = 3.0f * d;
    m_xCoefficients[2] = 3.0f * (e - 2.0f * d);
    m_xCoefficients[3] = 1.0f - 3.0f * e + 3.0f * d;
    m_yCoefficients[0] = y[0];
    m_yCoefficients[1] = 3.0f * (y[1] - y[0]);
    m_yCoefficients[2] = 3.0f * (y[2] - 2.0f * y[1] + y[0]);
    m_yCoefficients[3] = y[3] - 3.0f * y[2] + 3.0f * y[1] - y[0];
}

float AnimCurve::EvaluateInfinity(float time, bool before)
{
    if (m_keys.empty()) {
        return 0.0f;
    }
    const AnimCurveKey& first = m_keys.front();
    const AnimCurveKey& last = m_keys.back();
    const float range = float(last.m_frame - first.m_frame);
    if (range == 0.0f) {
        return first.m_value;
    }
    const float base = time > float(last.m_frame) ? float(last.m_frame) : float(first.m_frame);
    const float f = (time - base) / range;
    const float n = std::trunc(f);
    const float offset = std::fabs(f - n) * range;
    const float cycles = std::fabs(n + 1.0f);
    const bool odd = std::fmod(cycles, 2.0f) == 1.0f;
    const float fromFirst = float(first.m_frame) + offset;
    const float fromLast = float(last.m_frame) - offset;
    switch (before ? m_preInfinity : m_postInfinity) {
    case LINEAR:
        if (before) {
            return first.m_inTanX == 0.0f
                       ? first.m_value
                       : first.m_value + first.m_inTanY * (time - float(first.m_frame)) / first.m_inTanX;
        }
        return last.m_outTanX == 0.0f ? last.m_value
                                      : last.m_value + last.m_outTanY * (time - float(last.m_frame)) / last.m_outTanX;
    case CYCLE:
        return EvaluateAt(before ? fromLast : fromFirst, false);
    case CYCLE_WITH_OFFSET:
        if (before) {
            return EvaluateAt(fromLast, false) + (first.m_value - last.m_value) * cycles;
        }
        return EvaluateAt(fromFirst, false) + (last.m_value - first.m_value) * cycles;
    case OSCILLATE:
        if (before) {
            return EvaluateAt(odd ? fromFirst : fromLast, false);
        }
        return EvaluateAt(odd ? fromLast : fromFirst, false);
    default:
        return before ? first.m_value : last.m_value;
    }
}

} // namespace zun::tidemark
