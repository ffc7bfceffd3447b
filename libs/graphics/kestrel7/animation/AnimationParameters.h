#pragma once
// The playback state of one animation on one model: the current frame at a
// logic cycle (20 ms), how far into it, the loops completed, whether it has
// finished, and the frame-clock time at which frame 0 (virtually) started,
// which it hands to a slot of an AnimationState so that the samplers can
// pose the model between cycles. Its owner steps it once per cycle on the
// main logic thread.
//
// A frame animation has one duration in cycles per frame; a keyframe
// animation (with a keyframe set) steps one frame per cycle and has a total
// length. A loop region (the last m_loopFrames frames) outside 1 to the
// frame count plays as none (warned once per animation). Random starts draw
// from the shared generator; positions of 65536 or more take two draws
// (docs/engine-animation.md).

#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {

class Animation;
class AnimationState;

class AnimationParameters {
public:
    static constexpr int POOL_CAPACITY = 4096;
    static constexpr uint64_t CYCLE_NS = 20'000'000;
    // Elapsed cycles above this skip whole loops at once.
    static constexpr int32_t FAST_FORWARD_CYCLES = 100;

    // startCycle is both the frame start and the last cycle. The animation
    // must be present; a keyframe animation must have its length.
    AnimationParameters(const vmk::shared_ptr<Animation>& animation, int32_t loopMode, int32_t delay,
                        int32_t startCycle, bool randomStart, int32_t loopFrames, int32_t maxLoops, bool wrapToFirst);

    // The pool's allocation (the heap beyond).
    static vmk::unique_ptr<AnimationParameters> Create(const vmk::shared_ptr<Animation>& animation, int32_t loopMode,
                                                       int32_t delay, int32_t startCycle, bool randomStart,
                                                       int32_t loopFrames, int32_t maxLoops, bool wrapToFirst);

    // From frame 0 (or the random start chosen at construction, once).
    void Restart(int32_t cycle, int32_t delay);
    // Keeps the current frame up to cycle.
    void Hold(int32_t cycle);
    // As if it had played playedCycles cycles, the first `delay` of them
    // waiting.
    void Resume(int32_t cycle, int32_t playedCycles, int32_t loopCount, int32_t delay);
    void Update(int32_t cycle);

    uint32_t GetElapsedCycles() const;
    int32_t GetLoopStart() const;
    uint32_t GetFrameCount() const;
    void ApplyToState(AnimationState& state, uint32_t slot) const;

    const vmk::shared_ptr<Animation>& GetAnimation() const { return m_animation; }
    uint64_t GetStartTime() const { return m_startTime; }
    uint32_t GetNextFrame() const { return m_nextFrame; }
    int32_t GetLoopFrames() const { return m_loopFrames; }
    int32_t GetFrameStartCycle() const { return m_frameStartCycle; }

    vmk::shared_ptr<Animation> m_animation;
    int32_t m_loopMode;
    int32_t m_loopFrames;
    bool m_wrapToFirst;
    int32_t m_loopCount = 0;
    int32_t m_maxLoops;
    bool m_finished = false;
    int32_t m_delay;
    int32_t m_animationLength;
    int32_t m_frameStartCycle;
    int32_t m_lastCycle;
    uint32_t m_frame = 0;
    uint32_t m_nextFrame = 1;
    bool m_randomStart;
    uint64_t m_startTime;

private:
    bool IsKeyFrame() const;
    // The duration table's entry; a keyframe animation's frames beyond it
    // last one cycle.
    uint64_t Duration(uint32_t frame) const;
    uint64_t SumDurations(uint32_t from, uint32_t to) const;
    void ApplyNextFrameRule();
    // Takes the delay out of elapsed; false when the delay is still running.
    bool ConsumeDelay(int32_t cycle, int64_t& elapsed);
    // Steps frames while elapsed passes their durations, looping and
    // finishing as Update does; whole passes of the loop region are taken
    // at once. Returns what was consumed; elapsed keeps the rest.
    uint64_t StepFrames(int64_t& elapsed);
    void UpdateFrames(int32_t cycle);
    void UpdateKeyFrames(int32_t cycle);
    static uint64_t Now();
};

} // namespace zun::graphics
