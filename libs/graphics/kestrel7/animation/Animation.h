#pragma once
// The playable animation of the kestrel7 renderer, built once and then
// shared read-only by every sampler that plays it, from either:
// - frames: kestrel5 frames with a duration each (cycles of 20 ms), each
//   converted into an AnimationFrameKS7;
// - keyframes: every whole frame 0..endFrame of a keyframe set sampled into
//   joint poses, spread over the thread pool (the kestrel5 frames passed
//   along are kept as they are, for the kestrel5 samplers).
//
// Readers use the fields directly once m_constructed is set; nothing writes
// them afterwards. Content that would need more than the limits allow (see
// docs/engine-animation.md) refuses the animation: Construct warns and
// returns false, m_constructed stays false and IsRefused is true.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/JointPose.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace zun {
class ThreadPool;
}

namespace zun::graphics {

class AnimKeyFrameSet;
class AnimationFrameKS5;
class AnimationFrameKS7;

class Animation {
public:
    static constexpr int POOL_CAPACITY = 4096;
    // The poses of one keyframe animation (frames x joints x 48 bytes) may
    // take at most this much.
    static constexpr uint64_t MAX_POSE_BYTES = uint64_t(32) << 20;

    Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    ~Animation();

    // The pool's allocation (the heap beyond).
    static vmk::shared_ptr<Animation> Create();

    // Builds the animation once (a second call is fatal). frameDurations has
    // one entry per frame. keyFrameSet, when set, must be loaded; its frames
    // are sampled on pPool (null: the process pool "TPSingleton"), the
    // calling thread taking its share: it may itself be a worker of that
    // pool. Returns false when the content is refused.
    bool Construct(std::span<const vmk::shared_ptr<AnimationFrameKS5>> frames,
                   std::span<const uint32_t> frameDurations, std::span<const LabelCentre> labelTable,
                   const vmk::shared_ptr<AnimKeyFrameSet>& keyFrameSet, ThreadPool* pPool = nullptr);

    // endFrame - startFrame of the keyframe set when there is one, else the
    // number of kestrel7 frames.
    uint32_t GetFrameCount() const;
    const vmk::shared_ptr<AnimKeyFrameSet>& GetAnimKeyFrameSet() const { return m_keyFrameSet; }
    bool IsRefused() const { return m_refused; }

    bool m_constructed = false;
    vmk::vector<vmk::shared_ptr<AnimationFrameKS7>> m_frames;
    vmk::vector<vmk::shared_ptr<AnimationFrameKS5>> m_sourceFrames;
    vmk::vector<uint32_t> m_frameDurations;
    vmk::vector<uint32_t> m_frameStartTimes;
    int32_t m_length = -1;
    uint8_t m_hasAlpha = 0;
    uint8_t m_colourMode = 2;
    vmk::shared_ptr<AnimKeyFrameSet> m_keyFrameSet;
    int32_t m_maxBoneId = -1;
    vmk::vector<vmk::Array<JointPose>> m_sampledPoses;
    // Sampling groups not yet finished (keyframes construction).
    std::atomic<int32_t> m_pendingGroups{0};
    // Set by the first playback that found its loop region unusable, so
    // that each animation warns once.
    std::atomic<bool> m_loopRegionWarned{false};

private:
    struct SampleJob;

    bool ConstructFromFrames(std::span<const vmk::shared_ptr<AnimationFrameKS5>> frames,
                             std::span<const uint32_t> frameDurations, std::span<const LabelCentre> labelTable);
    bool ConstructFromKeyFrames(std::span<const vmk::shared_ptr<AnimationFrameKS5>> frames,
                                std::span<const uint32_t> frameDurations,
                                const vmk::shared_ptr<AnimKeyFrameSet>& keyFrameSet, ThreadPool* pPool);
    // Start times from the durations; false when their sum does not fit.
    bool SetTimes(std::span<const uint32_t> frameDurations);
    bool Refuse();

    bool m_refused = false;
};

} // namespace zun::graphics
