#include "libs/graphics/kestrel7/animation/Animation.h"

#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/AnimationFrameKS7.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>

namespace zun::graphics {

// The frame ranges of one keyframes construction, shared by the calling
// thread and the pool tasks. Whoever runs claims the next unclaimed range
// through one atomic index, so no one waits for a task still queued: the
// caller samples what the workers have not taken, then waits only for the
// ranges that are running. A task that starts after every range was claimed
// finds nothing and returns without touching the animation; it keeps this
// job (and the set) alive through its own reference.
struct Animation::SampleJob {
    vmk::shared_ptr<AnimKeyFrameSet> set;
    Animation* pAnimation = nullptr;
    vmk::vector<std::pair<uint32_t, uint32_t>> groups;
    std::atomic<uint32_t> nextGroup{0};
    std::mutex mutex;
    std::condition_variable finishedChanged;
    uint32_t finished = 0;

    void RunGroups()
    {
        for (;;) {
            const uint32_t group = nextGroup.fetch_add(1, std::memory_order_relaxed);
            if (group >= groups.size()) {
                return;
            }
            SampleRange(groups[group].first, groups[group].second);
            pAnimation->m_pendingGroups.fetch_sub(1, std::memory_order_acq_rel);
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            finishedChanged.notify_all();
        }
    }

    void SampleRange(uint32_t begin, uint32_t end)
    {
        const AnimKeyFrameSet& keyFrames = *set;
        AnimKeyCurveCacheSet caches(keyFrames);
        const int32_t joints = keyFrames.GetJointCount();
        for (uint32_t i = begin; i < end; ++i) {
            vmk::Array<JointPose>& poses = pAnimation->m_sampledPoses[i];
            poses.Resize(uint64_t(joints), vmk::Array<JointPose>::ALLOW_REALLOCATION);
            keyFrames.Sample(joints, std::span<JointPose>(poses.data(), poses.size()), caches, float(i));
        }
    }

    void WaitForAll()
    {
        std::unique_lock<std::mutex> lock(mutex);
        finishedChanged.wait(lock, [this] { return finished == groups.size(); });
    }
};

Animation::~Animation() = default;

vmk::shared_ptr<Animation> Animation::Create()
{
    return MakeSharedPool<Animation, POOL_CAPACITY>::Create();
}

uint32_t Animation::GetFrameCount() const
{
    if (m_keyFrameSet != nullptr) {
        return uint32_t(m_keyFrameSet->GetEndFrame() - m_keyFrameSet->GetStartFrame());
    }
    return uint32_t(m_frames.size());
}

bool Animation::Construct(std::span<const vmk::shared_ptr<AnimationFrameKS5>> frames,
                          std::span<const uint32_t> frameDurations, std::span<const LabelCentre> labelTable,
                          const vmk::shared_ptr<AnimKeyFrameSet>& keyFrameSet, ThreadPool* pPool)
{
    ZUN_ASSERT(!m_constructed && !m_refused);
    if (frames.size() != frameDurations.size()) {
        g_animationWarnings.Warn("animation: %zu frames but %zu durations", frames.size(), frameDurations.size());
        return Refuse();
    }
    const bool built = keyFrameSet == nullptr ? ConstructFromFrames(frames, frameDurations, labelTable)
                                              : ConstructFromKeyFrames(frames, frameDurations, keyFrameSet, pPool);
    return built ? (m_constructed = true) : Refuse();
}

bool Animation::Refuse()
{
    m_frames.clear();
    m_sourceFrames.clear();
    m_frameDurations.clear();
    m_frameStartTimes.clear();
    m_sampledPoses.clear();
    m_keyFrameSet = nullptr;
    m_length = -1;
    m_hasAlpha = 0;
    m_colourMode = 2;
    m_maxBoneId = -1;
    m_refused = true;
    return false;
}

bool Animation::SetTimes(std::span<const uint32_t> frameDurations)
{
    m_frameDurations.assign(frameDurations.begin(), frameDurations.end());
    m_frameStartTimes.resize(frameDurations.size());
    uint64_t sum = 0;
    for (size_t i = 0; i < frameDurations.size(); ++i) {
        m_frameStartTimes[i] = uint32_t(sum);
        sum += frameDurations[i];
        // The length is a signed 32-bit count of cycles.
        if (sum > uint64_t(std::numeric_limits<int32_t>::max())) {
            g_animationWarnings.Warn("animation: its frame durations add up past %d cycles",
                                     std::numeric_limits<int32_t>::max());
            return false;
        }
    }
    m_length = int32_t(sum);
    return true;
}

bool Animation::ConstructFromFrames(std::span<const vmk::shared_ptr<AnimationFrameKS5>> frames,
                                    std::span<const uint32_t> frameDurations, std::span<const LabelCentre> labelTable)
{
    if (!SetTimes(frameDurations)) {
        return false;
    }
    m_frames.resize(frames.size());
    m_sourceFrames.resize(frames.size());
    int32_t maxBone = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] == nullptr) {
            g_animationWarnings.Warn("animation: frame %zu is missing", i);
            return false;
        }
        m_sourceFrames[i] = frames[i];
        const int32_t endTime = int32_t(m_frameStartTimes[i] + frameDurations[i]);
        m_frames[i] = AnimationFrameKS7::Create(frames[i], endTime, labelTable, false);
        const AnimationFrameKS7& frame = *m_frames[i];
        if (frame.IsRefused()) {
            g_animationWarnings.Warn("animation: frame %zu is refused", i);
            return false;
        }
        m_hasAlpha = m_hasAlpha != 0 || frame.HasAlpha() ? 1 : 0;
        if (frame.HasColour()) {
            m_colourMode = 0;
        }
        maxBone = std::max(maxBone, frame.GetMaxBoneId());
    }
    m_maxBoneId = maxBone;
    m_keyFrameSet = nullptr;
    return true;
}

bool Animation::ConstructFromKeyFrames(std::span<const vmk::shared_ptr<AnimationFrameKS5>> frames,
                                       std::span<const uint32_t> frameDurations,
                                       const vmk::shared_ptr<AnimKeyFrameSet>& keyFrameSet, ThreadPool* pPool)
{
    if (!SetTimes(frameDurations)) {
        return false;
    }
    m_sourceFrames.assign(frames.begin(), frames.end());
    const AnimKeyFrameSet& set = *keyFrameSet;
    ZUN_ASSERT(set.IsLoaded());
    const uint32_t frameCount = uint32_t(set.GetEndFrame()) + 1;
    const uint64_t poseBytes = uint64_t(frameCount) * uint64_t(set.GetJointCount()) * sizeof(JointPose);
    if (poseBytes > MAX_POSE_BYTES) {
        g_animationWarnings.Warn("animation: keyframe set %u needs %llu bytes of poses, more than %llu", set.GetId(),
                                 static_cast<unsigned long long>(poseBytes),
                                 static_cast<unsigned long long>(MAX_POSE_BYTES));
        return false;
    }
    m_sampledPoses.clear();
    m_sampledPoses.resize(frameCount);
    m_frameDurations.assign(frameCount, 1);

    ThreadPool& pool = pPool != nullptr ? *pPool : ThreadPool::GetSingleton();
    auto job = std::make_shared<SampleJob>();
    job->set = keyFrameSet;
    job->pAnimation = this;
    job->groups = pool.CreateWorkGroups(frameCount, 0);
    m_pendingGroups.store(int32_t(job->groups.size()), std::memory_order_release);
    for (size_t i = 0; i < job->groups.size(); ++i) {
        // The future is not kept: waiting on it could wait for a task that
        // is still queued behind this very thread.
        pool.AddTask([job] { job->RunGroups(); }, "");
    }
    job->RunGroups();
    job->WaitForAll();

    m_length = int32_t(frameCount);
    m_keyFrameSet = keyFrameSet;
    return true;
}

} // namespace zun::graphics
