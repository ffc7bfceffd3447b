#pragma once
// One animated float of a skeletal animation (a bone's rotation, translation
// or scale component, or a transform's alpha change): keys with tangents,
// joined by cubic Hermite segments or by Bezier segments with weighted
// tangents, or held as steps, and continued before the first and after the
// last key by one of five infinity modes.
//
// Animations are sampled at whole frames only, so Decode evaluates the curve
// once for every frame of its key range (and the frames just outside it)
// and keeps that table; GetValue reads it. The keys are dropped once the
// table is built. Logic thread only (evaluation keeps a segment cache).

#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

class ByteCursor;

struct AnimCurveKey {
    // The following key of the same curve, or null for the last.
    AnimCurveKey* m_pNext = nullptr;
    int32_t m_frame = 0;
    float m_value = 0.0f;
    float m_inTanX = 0.0f;
    float m_inTanY = 0.0f;
    float m_outTanX = 0.0f;
    float m_outTanY = 0.0f;
};

class AnimCurve {
public:
    // Infinity modes; a file's value above OSCILLATE counts as CONSTANT.
    static constexpr uint8_t CONSTANT = 0;
    static constexpr uint8_t LINEAR = 1;
    static constexpr uint8_t CYCLE = 2;
    static constexpr uint8_t CYCLE_WITH_OFFSET = 3;
    static constexpr uint8_t OSCILLATE = 4;
    static constexpr uint64_t KEY_SIZE = 22;
    // Out-tangents both at this value: jump to the next key's value right
    // after the key's own frame.
    static constexpr float STEP_TO_NEXT = 3.4028235e38f;

    // Failures of Decode.
    static constexpr int32_t CUT_SHORT = -1;
    static constexpr int32_t KEYS_OUT_OF_ORDER = -2;
    static constexpr int32_t TOO_MANY_SAMPLES = -3;

    // Reads one curve (key count, kind, infinity modes, weighted flag and
    // the keys) and tabulates it. Returns the number of keys, or a failure:
    // the bytes run short, the keys are out of frame order, or the table
    // would take more samples than *pSampleBudget (which the table's size
    // is taken from). Keys on one frame make a step.
    int32_t Decode(ByteCursor& cursor, int64_t* pSampleBudget = nullptr);

    // The tabulated value at a whole frame: the value one frame before the
    // first key for every frame before it, one frame after the last key for
    // every frame after it. 0 for a curve without keys.
    float GetValue(int32_t frame) const;

    // The exact value at `time` (while the keys are held, during Decode).
    float Evaluate(float time);
    // The index of the key whose segment holds `time`, or -1 outside the keys.
    int32_t FindKey(float time);
    float EvaluateInfinity(float time, bool before);
    void PrepareBezierSegment(float x[4], float y[4]);

    int32_t GetFirstFrame() const { return m_firstFrame; }
    int32_t GetLastFrame() const { return m_lastFrame; }
    uint64_t GetSampleCount() const { return m_samples.size(); }

    uint8_t m_kind = 0;
    bool m_weighted = false;
    uint8_t m_preInfinity = CONSTANT;
    uint8_t m_postInfinity = CONSTANT;
    vmk::vector<AnimCurveKey> m_keys;

private:
    // `infinity` false: a time outside the keys takes the end key's value,
    // so that the infinity modes, which evaluate inside the keys, never
    // recurse a second time.
    float EvaluateAt(float time, bool infinity);
    float EvaluateSegment(const AnimCurveKey& key, const AnimCurveKey& next, float time);

    // Segment cache.
    float m_x1 = 0.0f;
    float m_x4 = 0.0f;
    float m_xCoefficients[4] = {};
    float m_yCoefficients[4] = {};
    bool m_linearX = false;
    int32_t m_lastKeyIndex = 0;
    bool m_segmentStale = true;

    vmk::Array<float> m_samples;
    int32_t m_firstFrame = 0;
    int32_t m_lastFrame = -1;
    float m_valueBefore = 0.0f;
    float m_valueAfter = 0.0f;
};

} // namespace zun::tidemark
