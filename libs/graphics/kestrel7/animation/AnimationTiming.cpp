#include "libs/graphics/kestrel7/animation/AnimationTiming.h"

#include "libs/graphics/kestrel7/animation/Animation.h"

#include <cmath>

namespace zun::graphics {

namespace {

constexpr float CYCLES_PER_NANOSECOND = 5e-8f;

// Truncation that saturates instead of overflowing.
uint32_t ToCycles(float x)
{
    if (!(x > 0.0f)) {
        return 0;
    }
    if (x >= 4294967040.0f) {
        return UINT32_MAX;
    }
    return uint32_t(x);
}

float Clamp01(float value)
{
    if (!(value >= 0.0f)) {
        return 0.0f;
    }
    return value > 1.0f ? 1.0f : value;
}

} // namespace

bool IsRepeating(uint32_t frameCount, int32_t loopFrames, int32_t loopMode)
{
    return loopMode != 2 && loopFrames >= 1 && uint32_t(loopFrames) <= frameCount;
}

int32_t GetNextFrame(int32_t current, uint32_t frameCount, int32_t loopFrames, int32_t loopMode, bool wrapToFirst)
{
    if (current < 0) {
        return -1;
    }
    if (uint32_t(current) + 1 < frameCount) {
        return current + 1;
    }
    if (IsRepeating(frameCount, loopFrames, loopMode)) {
        return int32_t(frameCount) - loopFrames;
    }
    if (loopFrames == -1 && wrapToFirst) {
        return 0;
    }
    return -1;
}

int32_t GetFrameAtTime(uint64_t elapsed, const Animation& animation, int32_t loopFrames, int32_t loopMode,
                       float& positionOut)
{
    positionOut = 0.0f;
    const uint32_t n = uint32_t(animation.m_sourceFrames.size());
    if (n == 0 || animation.m_frameStartTimes.size() < n) {
        return -1;
    }
    const auto& starts = animation.m_frameStartTimes;
    const uint32_t length = animation.m_length > 0 ? uint32_t(animation.m_length) : 0;
    float x = float(elapsed) * CYCLES_PER_NANOSECOND;
    uint32_t a = ToCycles(x);
    if (!IsRepeating(n, loopFrames, loopMode)) {
        if (a >= length) {
            positionOut = 1.0f;
            return int32_t(n - 1);
        }
    } else {
        const uint32_t s = starts[n - uint32_t(loopFrames)];
        if (s < a) {
            // A loop region without length holds its start.
            x = length > s ? std::fmod(x - float(s), float(length - s)) + float(s) : float(s);
            a = ToCycles(x);
        }
    }
    uint32_t c = 0;
    for (uint32_t i = 1; i < n && starts[i] <= a; ++i) {
        c = i;
    }
    const uint32_t end = c + 1 < n ? starts[c + 1] : length;
    const float span = end > starts[c] ? float(end - starts[c]) : 0.0f;
    positionOut = span > 0.0f ? Clamp01((x - float(starts[c])) / span) : 1.0f;
    return int32_t(c);
}

int32_t GetPoseFrameAtTime(uint64_t elapsed, const Animation& animation, int32_t loopFrames, int32_t loopMode,
                           float& fractionOut)
{
    fractionOut = 0.0f;
    const uint32_t n = animation.GetFrameCount();
    if (n == 0) {
        return -1;
    }
    float whole = 0.0f;
    const float fraction = Clamp01(std::modf(float(elapsed) * CYCLES_PER_NANOSECOND, &whole));
    const uint32_t a = ToCycles(whole);
    if (!IsRepeating(n, loopFrames, loopMode)) {
        if (a >= n) {
            fractionOut = 1.0f;
            return int32_t(n - 1);
        }
        fractionOut = fraction;
        return int32_t(a);
    }
    const uint32_t loopStart = n - uint32_t(loopFrames);
    fractionOut = fraction;
    return int32_t(a >= loopStart ? loopStart + (a - loopStart) % uint32_t(loopFrames) : a);
}

} // namespace zun::graphics
