#include "libs/graphics/kestrel7/animation/AnimationParameters.h"

#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/math/Random.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <algorithm>

namespace zun::graphics {

namespace {

// A position from 0 to max - 1 (0 for max 0) from the shared generator.
// The generator's draw takes ranges below 65536; a longer one combines two
// 15-bit draws into a 30-bit fraction of the range.
uint64_t DrawBelow(uint64_t max)
{
    if (max < 65536) {
        return uint64_t(Random::NextInt(int32_t(max)));
    }
    const uint64_t high = uint64_t(Random::NextInt(32768));
    const uint64_t low = uint64_t(Random::NextInt(32768));
    return (((high << 15) | low) * max) >> 30;
}

// Cycle counters run on and may wrap: the distance is taken in 32 bits.
int64_t CyclesBetween(int32_t from, int32_t to)
{
    return int64_t(int32_t(uint32_t(to) - uint32_t(from)));
}

int32_t AddCount(int32_t count, uint64_t more)
{
    return int32_t(uint32_t(count) + uint32_t(more));
}

} // namespace

AnimationParameters::AnimationParameters(const vmk::shared_ptr<Animation>& animation, int32_t loopMode,
                                         int32_t delay, int32_t startCycle, bool randomStart, int32_t loopFrames,
                                         int32_t maxLoops, bool wrapToFirst)
    : m_animation(animation)
    , m_loopMode(loopMode)
    , m_loopFrames(loopFrames)
    , m_wrapToFirst(wrapToFirst)
    , m_maxLoops(maxLoops)
    , m_delay(delay)
    , m_animationLength(animation != nullptr ? animation->m_length : -1)
    , m_frameStartCycle(startCycle)
    , m_lastCycle(startCycle)
    , m_randomStart(randomStart)
    , m_startTime(Now())
{
    ZUN_ASSERT(m_animation != nullptr);
    ZUN_ASSERT(m_animation->GetAnimKeyFrameSet() == nullptr ? true : m_animationLength != -1);
    const uint32_t frameCount = GetFrameCount();
    // A region longer than the animation would start before frame 0 and
    // step outside the duration table; one without frames never moves.
    if (m_loopFrames != -1 && (m_loopFrames < 1 || uint32_t(m_loopFrames) > frameCount)) {
        if (!m_animation->m_loopRegionWarned.exchange(true)) {
            g_animationWarnings.Warn("loop region of %d frames in an animation of %u: played without one",
                                     m_loopFrames, frameCount);
        }
        m_loopFrames = -1;
    }
    if (randomStart && frameCount > 0) {
        m_frame = uint32_t(DrawBelow(frameCount - 1));
        uint64_t played = SumDurations(0, m_frame);
        if (!IsKeyFrame()) {
            const uint64_t within = DrawBelow(Duration(m_frame));
            m_frameStartCycle = int32_t(uint32_t(m_frameStartCycle) - uint32_t(within));
            played += within;
        }
        m_startTime -= played * CYCLE_NS;
    }
    m_nextFrame = m_frame + 1 < frameCount ? m_frame + 1 : m_frame;
}

vmk::unique_ptr<AnimationParameters> AnimationParameters::Create(const vmk::shared_ptr<Animation>& animation,
                                                                 int32_t loopMode, int32_t delay, int32_t startCycle,
                                                                 bool randomStart, int32_t loopFrames,
                                                                 int32_t maxLoops, bool wrapToFirst)
{
    return MakeUniquePool<AnimationParameters, POOL_CAPACITY>::Create(animation, loopMode, delay, startCycle,
                                                                      randomStart, loopFrames, maxLoops, wrapToFirst);
}

uint64_t AnimationParameters::Now()
{
    return AnimationSampler::Now();
}

bool AnimationParameters::IsKeyFrame() const
{
    return m_animation->GetAnimKeyFrameSet() != nullptr;
}

uint32_t AnimationParameters::GetFrameCount() const
{
    return m_animation->GetFrameCount();
}

uint64_t AnimationParameters::Duration(uint32_t frame) const
{
    const auto& durations = m_animation->m_frameDurations;
    if (frame < durations.size()) {
        return durations[frame];
    }
    ZUN_ASSERT_MSG(IsKeyFrame(), "Index of %d outside range 0 to %d", int(frame), int(durations.size()) - 1);
    return 1;
}

uint64_t AnimationParameters::SumDurations(uint32_t from, uint32_t to) const
{
    uint64_t sum = 0;
    for (uint32_t frame = from; frame < to; ++frame) {
        sum += Duration(frame);
    }
    return sum;
}

void AnimationParameters::ApplyNextFrameRule()
{
    const uint32_t frameCount = GetFrameCount();
    uint32_t next = m_frame + 1;
    if (next >= frameCount) {
        next = m_loopFrames == -1 && m_wrapToFirst ? 0 : m_frame + 1 - uint32_t(m_loopFrames);
    }
    if (next >= frameCount) {
        next = m_frame;
    }
    m_nextFrame = next;
}

void AnimationParameters::Restart(int32_t cycle, int32_t delay)
{
    const uint32_t frameCount = GetFrameCount();
    if (m_randomStart) {
        m_randomStart = false;
        if (m_frame == frameCount && m_frame > 0) {
            --m_frame;
        }
    } else {
        m_frame = 0;
        m_nextFrame = frameCount > 1 ? 1 : 0;
        m_frameStartCycle = cycle;
        m_lastCycle = cycle;
        m_startTime = Now() + uint64_t(int64_t(delay)) * CYCLE_NS;
    }
    m_loopCount = 0;
    m_finished = false;
    m_delay = delay;
}

void AnimationParameters::Hold(int32_t cycle)
{
    m_delay = int32_t(CyclesBetween(m_frameStartCycle, cycle));
    m_startTime = Now() + uint64_t(int64_t(m_delay)) * CYCLE_NS;
}

bool AnimationParameters::ConsumeDelay(int32_t cycle, int64_t& elapsed)
{
    if (m_delay != 0 && m_delay >= elapsed) {
        m_delay -= int32_t(elapsed);
        m_frameStartCycle = cycle;
        return false;
    }
    elapsed -= m_delay;
    m_delay = 0;
    return true;
}

void AnimationParameters::Update(int32_t cycle)
{
    if (cycle == m_lastCycle || m_finished) {
        return;
    }
    if (IsKeyFrame()) {
        UpdateKeyFrames(cycle);
    } else {
        UpdateFrames(cycle);
    }
}

uint64_t AnimationParameters::StepFrames(int64_t& elapsed)
{
    const uint32_t frameCount = GetFrameCount();
    uint64_t consumed = 0;
    for (;;) {
        const uint64_t duration = Duration(m_frame);
        if (elapsed <= int64_t(duration)) {
            return consumed;
        }
        elapsed -= int64_t(duration);
        consumed += duration;
        ++m_frame;
        if (m_frame >= frameCount) {
            const bool wraps = m_loopFrames != -1 && m_loopMode != 2;
            if (wraps) {
                m_frame -= uint32_t(m_loopFrames);
                if (m_loopMode == 0) {
                    ++m_loopCount;
                }
            }
            if (uint32_t(m_loopCount) >= uint32_t(m_maxLoops) || m_frame >= frameCount) {
                m_finished = true;
                return consumed;
            }
            if (wraps) {
                const uint64_t loopLength = SumDurations(m_frame, frameCount);
                // A region without length cannot be played through: it
                // would spin here for ever.
                if (loopLength == 0) {
                    m_finished = true;
                    return consumed;
                }
                // Whole passes at once, each one wrap; the pass that would
                // finish is stepped.
                if (uint64_t(elapsed) > loopLength) {
                    uint64_t passes = (uint64_t(elapsed) - 1) / loopLength;
                    if (m_loopMode == 0) {
                        passes = std::min<uint64_t>(passes, uint32_t(m_maxLoops) - uint32_t(m_loopCount) - 1);
                        m_loopCount = AddCount(m_loopCount, passes);
                    }
                    elapsed -= int64_t(passes * loopLength);
                    consumed += passes * loopLength;
                }
            }
        }
        ApplyNextFrameRule();
    }
}

void AnimationParameters::UpdateFrames(int32_t cycle)
{
    m_lastCycle = cycle;
    int64_t elapsed = CyclesBetween(m_frameStartCycle, cycle);
    if (!ConsumeDelay(cycle, elapsed)) {
        return;
    }
    const uint32_t frameCount = GetFrameCount();
    if (frameCount == 0) {
        m_finished = true;
        return;
    }
    if (elapsed > FAST_FORWARD_CYCLES && m_loopFrames >= 1) {
        const uint32_t loopStart = frameCount - uint32_t(m_loopFrames);
        bool inLoop = true;
        while (m_frame < loopStart) {
            const uint64_t duration = Duration(m_frame);
            if (elapsed <= int64_t(duration)) {
                inLoop = false;
                break;
            }
            elapsed -= int64_t(duration);
            ++m_frame;
        }
        if (inLoop) {
            const uint64_t loopLength = SumDurations(loopStart, frameCount);
            if (loopLength != 0) {
                if (m_loopMode == 0) {
                    m_loopCount = AddCount(m_loopCount, uint64_t(elapsed) / loopLength);
                }
                elapsed = int64_t(uint64_t(elapsed) % loopLength);
            }
        }
        ApplyNextFrameRule();
    }
    StepFrames(elapsed);
    if (!m_finished) {
        m_frameStartCycle = int32_t(uint32_t(cycle) - uint32_t(elapsed));
    }
}

void AnimationParameters::UpdateKeyFrames(int32_t cycle)
{
    m_lastCycle = cycle;
    int64_t elapsed = CyclesBetween(m_frameStartCycle, cycle);
    if (!ConsumeDelay(cycle, elapsed) || elapsed <= 0) {
        return;
    }
    const uint32_t endFrame = m_animation->GetAnimKeyFrameSet()->GetEndFrame();
    const bool loops = m_loopFrames != -1 && m_loopMode != 2;
    const uint32_t loopFrames = uint32_t(m_loopFrames);
    uint32_t frame = m_frame;
    bool skipped = false;
    for (int64_t steps = elapsed; steps > 0;) {
        ++frame;
        --steps;
        if (frame >= endFrame) {
            if (!loops) {
                m_frame = frame;
                m_finished = true;
                return;
            }
            frame -= loopFrames;
            if (m_loopMode == 0) {
                ++m_loopCount;
            }
            // From the region's first frame every pass of loopFrames steps
            // wraps once: take the whole passes at once.
            if (!skipped && frame + loopFrames == endFrame) {
                skipped = true;
                const uint64_t passes = uint64_t(steps) / loopFrames;
                if (m_loopMode == 0) {
                    m_loopCount = AddCount(m_loopCount, passes);
                }
                steps -= int64_t(passes * loopFrames);
            }
        }
        m_frameStartCycle = cycle;
    }
    m_frame = frame;
}

void AnimationParameters::Resume(int32_t cycle, int32_t playedCycles, int32_t loopCount, int32_t delay)
{
    m_loopCount = loopCount;
    m_finished = false;
    m_frame = 0;
    m_delay = delay > playedCycles ? int32_t(int64_t(delay) - playedCycles) : 0;
    uint64_t played = playedCycles > delay ? uint64_t(int64_t(playedCycles) - delay) : 0;
    const uint32_t frameCount = GetFrameCount();
    const uint64_t delayNs = uint64_t(int64_t(m_delay)) * CYCLE_NS;

    if (IsKeyFrame()) {
        const int64_t loopStart = GetLoopStart();
        const bool loops = m_loopFrames != -1 && m_loopMode != 2;
        m_frame = uint32_t(std::min<uint64_t>(played, UINT32_MAX));
        if (loops && int64_t(played) >= loopStart) {
            const uint64_t beyond = played - uint64_t(loopStart);
            if (m_loopMode == 0) {
                m_loopCount = AddCount(m_loopCount, beyond / uint32_t(m_loopFrames));
            }
            m_frame = uint32_t(loopStart) + uint32_t(beyond % uint32_t(m_loopFrames));
        }
        if (uint32_t(m_loopCount) >= uint32_t(m_maxLoops) || m_frame >= frameCount) {
            m_finished = true;
        }
        m_frameStartCycle = cycle;
        m_lastCycle = cycle;
        ZUN_ASSERT(m_animationLength != -1);
        const uint64_t length = uint64_t(m_animationLength);
        if (played > length && m_loopMode != 2 && int64_t(played) >= loopStart) {
            const uint64_t region = m_loopFrames != -1 ? uint64_t(m_loopFrames) : length;
            const uint64_t beyond = played - uint64_t(loopStart);
            if (region == 0) {
                played = length;
            } else if (m_loopMode == 0 && beyond / region > uint32_t(m_maxLoops)) {
                // Past its last loop the animation rests at its end.
                played = length;
            } else {
                played = uint64_t(loopStart) + beyond % region;
            }
        }
        m_startTime = Now() + delayNs - played * CYCLE_NS;
        return;
    }

    int64_t remaining = int64_t(std::min<uint64_t>(played, INT64_MAX / 2));
    uint64_t consumed = 0;
    if (frameCount == 0) {
        m_finished = true;
    } else {
        consumed = StepFrames(remaining);
        ApplyNextFrameRule();
    }
    m_startTime = Now() + delayNs - consumed * CYCLE_NS;
    m_frameStartCycle = int32_t(uint32_t(cycle) - uint32_t(uint64_t(remaining)));
    m_lastCycle = m_frameStartCycle;
}

uint32_t AnimationParameters::GetElapsedCycles() const
{
    if (IsKeyFrame()) {
        return m_frame;
    }
    const uint32_t known = std::min<uint32_t>(m_frame, uint32_t(m_animation->m_frameDurations.size()));
    return uint32_t(SumDurations(0, known)) + uint32_t(CyclesBetween(m_frameStartCycle, m_lastCycle));
}

int32_t AnimationParameters::GetLoopStart() const
{
    if (m_loopFrames == -1) {
        return m_animationLength;
    }
    const uint32_t frameCount = GetFrameCount();
    if (IsKeyFrame()) {
        return int32_t(frameCount - uint32_t(m_loopFrames));
    }
    if (uint32_t(m_loopFrames) == frameCount) {
        return 0;
    }
    return int32_t(SumDurations(0, frameCount - uint32_t(m_loopFrames)));
}

void AnimationParameters::ApplyToState(AnimationState& state, uint32_t slot) const
{
    ZUN_ASSERT(m_animation != nullptr);
    const bool playable = GetFrameCount() > 0 || IsKeyFrame();
    state.SetAnimationInfo(playable ? m_startTime : AnimationInfo::NOT_PLAYING, m_animation,
                           playable ? m_animation->m_hasAlpha : 0, playable ? m_animation->m_colourMode : 2, slot,
                           m_loopFrames, m_loopMode, m_wrapToFirst);
}

} // namespace zun::graphics
