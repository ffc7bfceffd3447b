#include "libs/graphics/kestrel7/animation/AnimationState.h"

#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>

namespace zun::graphics {

// What one StartAsyncUpdates call hands to the pool: the samplers of its
// states, which its tasks take a few at a time, in order, up to the last one
// prepared. The tasks go to the pool as soon as the first sampler is
// prepared, so that the workers wake while the owner prepares the rest, and
// the prepared samplers are released to them a take at a time. A task that
// finds nothing released yet looks again for a while (the owner is
// preparing more), and ends when everything is released and taken, or when
// it has looked long enough. A task that starts late, or is held up, leaves
// the rest to the others, and the first state to wait updates what is still
// untaken, then waits only for the samplers being updated, not for tasks
// still to start. Only the owner's thread touches the states' count; the
// tasks read the list below `m_ready`, move the cursor and count what they
// have updated. The owner (while a state points here) and each task hold a
// reference: the last to let go frees it.
struct AnimationState::UpdateRun {
    struct Work {
        AnimationSampler* pSampler;
        std::span<const LabelCentre> labels;
    };
    // Takes samplers from the cursor and updates them until none is left
    // below m_ready; on the waiting thread, once everything is released.
    void UpdateTaken();
    // The same on a worker, which looks again for samplers still to be
    // released while the owner prepares them.
    void UpdateOnWorker();
    bool IsDone() const
    {
        return m_done.load(std::memory_order_acquire) == m_total.load(std::memory_order_relaxed);
    }
    // The last to let go keeps the run for the next call, so that a batch
    // allocates nothing (its list keeps its room), or frees it when one is
    // kept already.
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) != 1) {
            return;
        }
        UpdateRun* pEmpty = nullptr;
        if (!s_spare.m_pRun.compare_exchange_strong(pEmpty, this, std::memory_order_release,
                                                    std::memory_order_relaxed)) {
            delete this;
        }
    }
    // The kept run, emptied, or a new one; the caller holds its reference.
    static UpdateRun* Take()
    {
        UpdateRun* const pRun = s_spare.m_pRun.exchange(nullptr, std::memory_order_acquire);
        if (pRun == nullptr) {
            return new UpdateRun;
        }
        pRun->m_work.clear();
        pRun->m_states = 0;
        pRun->m_finished = false;
        pRun->m_ready.store(0, std::memory_order_relaxed);
        pRun->m_total.store(0, std::memory_order_relaxed);
        pRun->m_allReleased.store(false, std::memory_order_relaxed);
        pRun->m_next.store(0, std::memory_order_relaxed);
        pRun->m_done.store(0, std::memory_order_relaxed);
        pRun->m_refs.store(1, std::memory_order_relaxed);
        return pRun;
    }
    struct Spare {
        ~Spare() { delete m_pRun.exchange(nullptr, std::memory_order_acquire); }
        std::atomic<UpdateRun*> m_pRun{nullptr};
    };
    static Spare s_spare;

    // Reserved whole before any task starts: entries are only added, and
    // read through m_pWork.
    vmk::vector<Work> m_work;
    const Work* m_pWork = nullptr;
    // States that still point here (owner's thread).
    uint32_t m_states = 0;
    bool m_finished = false;
    // Written by the owner while it prepares, read by the tasks: entries
    // released, entries in all (set before the last of them is released,
    // zero until then) and whether everything is released (set after).
    alignas(64) std::atomic<uint32_t> m_ready{0};
    std::atomic<uint32_t> m_total{0};
    std::atomic<bool> m_allReleased{false};
    // The next entry to take and those updated, on a line of their own: the
    // tasks move them.
    alignas(64) std::atomic<uint32_t> m_next{0};
    std::atomic<uint32_t> m_done{0};
    std::atomic<uint32_t> m_refs{1};
};

AnimationState::UpdateRun::Spare AnimationState::UpdateRun::s_spare;

namespace {

std::atomic<bool> g_asyncUpdateEnabled{true};

// Samplers a task takes at a time: few enough that the tasks end close
// together, enough that they rarely meet on the cursor.
constexpr uint32_t UPDATES_PER_TAKE = 8;

// Looks at the count this many times (some tens of microseconds) before
// the waiting thread sleeps: the last samplers are usually a few updates
// from done.
constexpr uint32_t WAIT_SPINS = 2048;

// Looks this many times for the owner to release more samplers before a
// task gives up and leaves them to the others (a few tens of microseconds,
// longer than the owner takes to prepare a take's worth of states).
constexpr uint32_t RELEASE_SPINS = 2048;

// Tells the processor that this is a wait loop.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

bool HasKs5Frames(const AnimationInfo& info)
{
    return info.m_animation != nullptr && !info.m_animation->m_sourceFrames.empty();
}

// Stores a value only when it changes. The samplers and label tables that
// the owner's thread fills before every update are what the workers read
// next: a store of the value already there still takes the cache line from
// the worker that last read it, which then waits for it again, for every
// state every update.
template <class T>
void Store(T& to, const T& from)
{
    if (!(to == from)) {
        to = from;
    }
}

// Copies an animation record into a sampler's, field by field as above. The
// animation's reference is left alone when the sampler already holds it
// (for the same reason, and a count taken and dropped would make the
// animation's own line travel too).
void CopyAnimationInfo(AnimationInfo& to, const AnimationInfo& from)
{
    static_assert(sizeof(AnimationInfo) == 24 + sizeof(vmk::shared_ptr<Animation>), "copy every field of AnimationInfo");
    Store(to.m_startTime, from.m_startTime);
    Store(to.m_loopFrames, from.m_loopFrames);
    Store(to.m_loopMode, from.m_loopMode);
    Store(to.m_wrapToFirst, from.m_wrapToFirst);
    Store(to.m_animation, from.m_animation);
}

// The update's copy of the label table, rewritten only when it differs (the
// same reason as Store).
void CopyLabelTable(vmk::vector<LabelCentre>& to, std::span<const LabelCentre> from)
{
    const auto same = [](const LabelCentre& a, const LabelCentre& b) {
        return std::memcmp(&a, &b, sizeof(LabelCentre)) == 0;
    };
    if (to.size() != from.size() || !std::equal(from.begin(), from.end(), to.begin(), same)) {
        to.assign(from.begin(), from.end());
    }
}

} // namespace

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    // Even with the switch off: the worker still uses this state's samplers.
    FinishPendingUpdate();
}

vmk::unique_ptr<AnimationState> AnimationState::Create()
{
    return MakeUniquePool<AnimationState, POOL_CAPACITY>::Create();
}

void AnimationState::SetAsyncUpdateEnabled(bool enabled)
{
    g_asyncUpdateEnabled.store(enabled, std::memory_order_release);
}

bool AnimationState::IsAsyncUpdateEnabled()
{
    return g_asyncUpdateEnabled.load(std::memory_order_acquire);
}

void AnimationState::UpdateRun::UpdateTaken()
{
    uint32_t first = m_next.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t ready = m_ready.load(std::memory_order_acquire);
        if (first >= ready) {
            return;
        }
        const uint32_t end = std::min(first + UPDATES_PER_TAKE, ready);
        if (!m_next.compare_exchange_weak(first, end, std::memory_order_relaxed)) {
            continue;
        }
        for (uint32_t i = first; i < end; ++i) {
            m_pWork[i].pSampler->Update(m_pWork[i].labels, nullptr);
        }
        // The count reaches the total only once everything was released,
        // after the total was set.
        const uint32_t done = m_done.fetch_add(end - first, std::memory_order_acq_rel) + (end - first);
        if (done == m_total.load(std::memory_order_relaxed)) {
            m_done.notify_all();
        }
        first = m_next.load(std::memory_order_relaxed);
    }
}

void AnimationState::UpdateRun::UpdateOnWorker()
{
    for (uint32_t spin = 0; spin < RELEASE_SPINS; ++spin) {
        const bool allReleased = m_allReleased.load(std::memory_order_acquire);
        UpdateTaken();
        if (allReleased) {
            return;
        }
        // The owner may be waiting for this very processor.
        if (spin % 8 == 7) {
            std::this_thread::yield();
        } else {
            CpuRelax();
        }
    }
}

void AnimationState::FinishPendingUpdate()
{
    UpdateRun* const pRun = m_pUpdateRun;
    if (pRun == nullptr) {
        return;
    }
    m_pUpdateRun = nullptr;
    // The run's first state to wait updates what no task has taken yet and
    // waits for the rest; the others find it finished.
    if (!pRun->m_finished) {
        pRun->m_finished = true;
        pRun->UpdateTaken();
        // What is left is being updated on workers that are running: a
        // short look usually finds it done without sleeping.
        for (uint32_t spin = 0; spin < WAIT_SPINS && !pRun->IsDone(); ++spin) {
            CpuRelax();
        }
        const uint32_t total = pRun->m_total.load(std::memory_order_relaxed);
        for (uint32_t done = pRun->m_done.load(std::memory_order_acquire); done != total;
             done = pRun->m_done.load(std::memory_order_acquire)) {
            pRun->m_done.wait(done, std::memory_order_acquire);
        }
    }
    if (--pRun->m_states == 0) {
        pRun->Release();
    }
}

bool AnimationState::IsUpdateFinished() const
{
    return m_pUpdateRun == nullptr || m_pUpdateRun->m_finished || m_pUpdateRun->IsDone();
}

void AnimationState::WaitForAsyncUpdate()
{
    if (IsAsyncUpdateEnabled()) {
        FinishPendingUpdate();
    }
}

void AnimationState::SetAnimationInfo(uint64_t startTime, const vmk::shared_ptr<Animation>& animation,
                                      uint8_t alphaFlag, uint8_t colourMode, uint32_t slot, int32_t loopFrames,
                                      int32_t loopMode, bool wrapToFirst)
{
    WaitForAsyncUpdate();
    ZUN_ASSERT(animation != nullptr);
    ZUN_ASSERT(slot < SLOT_COUNT);
    m_alphaFlag = alphaFlag;
    m_colourMode = colourMode;
    AnimationInfo& info = m_animationInfos[slot];
    info.m_animation = animation;
    info.m_startTime = startTime;
    info.m_loopFrames = loopFrames;
    info.m_loopMode = loopMode;
    info.m_wrapToFirst = wrapToFirst;
    m_slotSet[slot] = true;
}

void AnimationState::Reset()
{
    WaitForAsyncUpdate();
    m_dirty = true;
    m_slotSet = {};
    m_active.store(false, std::memory_order_release);
    m_alphaFlag = 0;
    m_colourMode = 2;
    m_pTransformMask = nullptr;
}

void AnimationState::MarkInactive()
{
    WaitForAsyncUpdate();
    m_dirty = true;
    m_active.store(false, std::memory_order_release);
}

void AnimationState::SetTransformMask(uint32_t slot, const vmk::Array<uint8_t>* pMask)
{
    WaitForAsyncUpdate();
    if (slot == 1) {
        m_pTransformMask = pMask;
    }
}

void AnimationState::ClearSlot(uint32_t slot)
{
    WaitForAsyncUpdate();
    ZUN_ASSERT(slot < SLOT_COUNT);
    m_slotSet[slot] = false;
    m_slotData[slot] = nullptr;
}

void AnimationState::SetSlotSkeleton(uint32_t slot, const SkeletonRef* pSkeleton)
{
    WaitForAsyncUpdate();
    ZUN_ASSERT(slot < SLOT_COUNT);
    m_slotData[slot] = pSkeleton;
}

bool AnimationState::IsSlotSet(uint32_t slot) const
{
    ZUN_ASSERT(slot < SLOT_COUNT);
    return m_slotSet[slot];
}

const AnimationInfo& AnimationState::GetAnimationInfo(uint32_t slot) const
{
    ZUN_ASSERT(slot < SLOT_COUNT);
    return m_animationInfos[slot];
}

AnimationSampler* AnimationState::SamplerOf(SamplerKind kind, uint32_t slot)
{
    switch (kind) {
    case SamplerKind::MASKED_KS5:
        return &m_maskedKs5Sampler;
    case SamplerKind::BLEND_TREE:
        return &m_blendTreeSampler;
    case SamplerKind::KS5:
        return &m_ks5Samplers[slot];
    case SamplerKind::KS7:
        return &m_ks7Samplers[slot];
    case SamplerKind::SAMPLED_POSE:
        return &m_sampledPoseSamplers[slot];
    case SamplerKind::REALTIME_POSE:
        return &m_realtimePoseSamplers[slot];
    case SamplerKind::NONE:
        break;
    }
    return nullptr;
}

AnimationState::SamplerKind AnimationState::ChooseSampler()
{
    if (!m_slotSet[0] && !m_slotSet[1]) {
        return SamplerKind::NONE;
    }
    // A sampler that played something else (or a state a batch instance
    // just took up) starts afresh.
    const auto configure = [this](SamplerKind kind, uint32_t slot) {
        AnimationSampler* pSampler = SamplerOf(kind, slot);
        if (m_dirty || pSampler != m_pSampler) {
            pSampler->Reset();
        }
        m_pSampler = pSampler;
        return kind;
    };

    if (m_slotSet[0] && m_slotSet[1] && m_pTransformMask != nullptr && HasKs5Frames(m_animationInfos[0]) &&
        HasKs5Frames(m_animationInfos[1])) {
        configure(SamplerKind::MASKED_KS5, 0);
        m_maskedKs5Sampler.m_transformMask =
            std::span<const uint8_t>(m_pTransformMask->data(), m_pTransformMask->size());
        // Flag 1 follows the layered animation (slot 1): the sampler's first.
        CopyAnimationInfo(m_maskedKs5Sampler.m_animationInfo0, m_animationInfos[1]);
        CopyAnimationInfo(m_maskedKs5Sampler.m_animationInfo1, m_animationInfos[0]);
        return SamplerKind::MASKED_KS5;
    }

    // Slot 1 replaces slot 0 unless it is layered over it.
    const uint32_t slot = m_slotSet[1] ? 1 : 0;
    const AnimationInfo& info = m_animationInfos[slot];
    const Animation& animation = *info.m_animation;
    const SkeletonRef* pSkeleton = m_slotData[slot];
    if (animation.GetAnimKeyFrameSet() != nullptr) {
        if (pSkeleton != nullptr && pSkeleton->base != nullptr) {
            configure(SamplerKind::BLEND_TREE, slot);
            if (animation.m_constructed) {
                AnimationBlendTreeNode& node = m_animationNodes[slot];
                CopyAnimationInfo(node.m_animationInfo, info);
                node.m_skeleton = *pSkeleton;
                m_pBlendTreeRoot = &node;
            } else {
                // Nothing to sample yet: the skeleton rests in its bind pose.
                m_skeletonNode.m_skeleton = *pSkeleton;
                m_pBlendTreeRoot = &m_skeletonNode;
            }
            m_blendTreeSampler.m_ppRoot = &m_pBlendTreeRoot;
            return SamplerKind::BLEND_TREE;
        }
        if (!animation.m_sampledPoses.empty()) {
            configure(SamplerKind::SAMPLED_POSE, slot);
            CopyAnimationInfo(m_sampledPoseSamplers[slot].m_animationInfo, info);
            return SamplerKind::SAMPLED_POSE;
        }
        configure(SamplerKind::REALTIME_POSE, slot);
        CopyAnimationInfo(m_realtimePoseSamplers[slot].m_animationInfo, info);
        return SamplerKind::REALTIME_POSE;
    }
    if (animation.m_frames.empty() && !animation.m_sourceFrames.empty()) {
        configure(SamplerKind::KS5, slot);
        CopyAnimationInfo(m_ks5Samplers[slot].m_animationInfo, info);
        return SamplerKind::KS5;
    }
    configure(SamplerKind::KS7, slot);
    CopyAnimationInfo(m_ks7Samplers[slot].m_animInfo, info);
    Store(m_ks7Samplers[slot].m_asyncUpdate, true);
    return SamplerKind::KS7;
}

AnimationSampler* AnimationState::PrepareUpdate(std::span<const LabelCentre> labelTable)
{
    // The update reuses the samplers: one still running must end first,
    // whatever the switch says.
    FinishPendingUpdate();
    m_samplerKind = ChooseSampler();
    m_dirty = false;
    if (m_samplerKind == SamplerKind::NONE) {
        m_active.store(false, std::memory_order_release);
        return nullptr;
    }
    CopyLabelTable(m_labelTable, labelTable);
    m_active.store(true, std::memory_order_release);
    return m_pSampler;
}

void AnimationState::StartAsyncUpdate(std::span<const LabelCentre> labelTable, ThreadPool* pPool)
{
    AnimationState* const self = this;
    const std::span<const LabelCentre> tables[] = {labelTable};
    StartAsyncUpdates(std::span<AnimationState* const>(&self, 1), tables, pPool);
}

void AnimationState::StartAsyncUpdates(std::span<AnimationState* const> states,
                                       std::span<const std::span<const LabelCentre>> labelTables, ThreadPool* pPool)
{
    ZUN_ASSERT(labelTables.size() == states.size());
    if (!IsAsyncUpdateEnabled()) {
        for (size_t i = 0; i < states.size(); ++i) {
            AnimationState& state = *states[i];
            if (AnimationSampler* pSampler = state.PrepareUpdate(labelTables[i])) {
                pSampler->Update(state.m_labelTable, nullptr);
            }
        }
        return;
    }
    ThreadPool& pool = pPool != nullptr ? *pPool : ThreadPool::GetSingleton();
    UpdateRun* const pRun = UpdateRun::Take();
    pRun->m_work.reserve(states.size());
    pRun->m_pWork = pRun->m_work.data();
    UpdateRun* const pShared = pRun;
    // One task per worker (fewer for fewer states), sent with the first
    // sampler prepared: waking a worker takes longer than preparing a few
    // states, so the workers wake while the owner prepares the rest, and the
    // samplers are released to them a take at a time.
    const auto tasks = uint32_t(std::min<size_t>(pool.GetNumWorkers(), states.size()));
    bool sent = false;
    for (size_t i = 0; i < states.size(); ++i) {
        AnimationState& state = *states[i];
        ZUN_ASSERT_MSG(state.m_pUpdateRun != pShared, "a state is listed twice");
        AnimationSampler* const pSampler = state.PrepareUpdate(labelTables[i]);
        if (pSampler == nullptr) {
            continue;
        }
        pRun->m_work.push_back({pSampler, state.m_labelTable});
        state.m_pUpdateRun = pShared;
        ++pRun->m_states;
        const auto prepared = uint32_t(pRun->m_work.size());
        if (prepared % UPDATES_PER_TAKE == 0) {
            pRun->m_ready.store(prepared, std::memory_order_release);
        }
        if (!sent) {
            sent = true;
            pRun->m_refs.fetch_add(tasks, std::memory_order_relaxed);
            for (uint32_t t = 0; t < tasks; ++t) {
                // The run's count tells when it is done.
                pool.AddTaskNoWait(
                    [pShared] {
                        pShared->UpdateOnWorker();
                        pShared->Release();
                    },
                    "AnimationState");
            }
        }
    }
    if (pRun->m_states == 0) {
        pRun->Release();
        return;
    }
    const auto total = uint32_t(pRun->m_work.size());
    pRun->m_total.store(total, std::memory_order_relaxed);
    pRun->m_ready.store(total, std::memory_order_release);
    pRun->m_allReleased.store(true, std::memory_order_release);
    // Let go of by the last state to wait, or by the last task.
}

void AnimationState::CheckUpdateFinished() const
{
    ZUN_ASSERT(IsUpdateFinished());
}

void AnimationState::GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                                   const void* pExtra)
{
    if (!IsActive()) {
        return;
    }
    CheckUpdateFinished();
    m_pSampler->GetTransforms(bones, boneMap, pExtra);
}

bool AnimationState::TransformLabelPoint(float point[3], std::span<const BoneMapEntry> boneMap, const void* pExtra)
{
    ZUN_ASSERT(boneMap.size() == 1);
    if (!IsActive()) {
        return false;
    }
    CheckUpdateFinished();
    m_pSampler->TransformPoint(point, boneMap, pExtra);
    return true;
}

void AnimationState::GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap, LabelKind kind)
{
    if (!IsActive()) {
        return;
    }
    // A reader that skipped the wait would race the worker.
    CheckUpdateFinished();
    m_pSampler->GetTransformData(output, labelMap, kind);
}

} // namespace zun::graphics
