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
// states, one entry per state (none for a state with nothing to play), in
// lanes of consecutive states, one per task and one for the owner. A thread
// takes a few samplers at a time from its own lane first, then from the
// others': from call to call a sampler is then mostly updated on the
// thread that wrote its results the last time, which still holds them (a
// 56-bone sampler writes 42 cache lines; taken by another processor, every
// one of them moves). The tasks go to the pool as soon as the first samplers
// are prepared, so that the workers wake while the owner prepares the rest,
// a take's worth of each lane in turn, and releases them as it goes. A task
// that finds nothing released yet looks again for a while (the owner is
// preparing more), and ends when everything is released and taken, or when
// it has looked long enough. A task that starts late, or is held up, leaves
// the rest to the others, and the first state to wait updates what is still
// untaken, then waits only for the samplers being updated, not for tasks
// still to start. Only the owner's thread touches the states' count; the
// tasks read the entries released (`m_ready` counts the takes' worth
// released, lane after lane), move the lanes' cursors and count the entries
// they have been through, once a pass over the lanes. The owner (while a state points here) and each
// task hold a reference: the last to let go frees it.
struct AnimationState::UpdateRun {
    struct Work {
        AnimationSampler* pSampler;
        std::span<const LabelCentre> labels;
    };
    // Writes an entry only when it changes (see Store below).
    static void StoreWork(Work& to, AnimationSampler* pSampler, std::span<const LabelCentre> labels)
    {
        if (to.pSampler != pSampler || to.labels.data() != labels.data() || to.labels.size() != labels.size()) {
            to = {pSampler, labels};
        }
    }
    // One thread's share of the states, in order: a thread takes its own
    // lane's samplers first, so that from call to call a sampler is mostly
    // updated where its results were written the last time; the others'
    // next.
    struct alignas(64) Lane {
        uint32_t m_begin = 0;
        uint32_t m_end = 0;
        std::atomic<uint32_t> m_next{0};
    };
    // Takes a few released samplers of a lane and updates them; the entries
    // taken (0: none released).
    uint32_t TakeFrom(uint32_t lane);
    // Takes samplers, its own lane's first, and updates them until none is
    // released; on the waiting thread, once everything is released.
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
        pRun->m_states = 0;
        pRun->m_finished = false;
        pRun->m_ready.store(0, std::memory_order_relaxed);
        pRun->m_total.store(0, std::memory_order_relaxed);
        pRun->m_allReleased.store(false, std::memory_order_relaxed);
        pRun->m_done.store(0, std::memory_order_relaxed);
        pRun->m_refs.store(1, std::memory_order_relaxed);
        return pRun;
    }
    struct Spare {
        ~Spare() { delete m_pRun.exchange(nullptr, std::memory_order_acquire); }
        std::atomic<UpdateRun*> m_pRun{nullptr};
    };
    static Spare s_spare;

    // The owner's alone: the entries' room (sized before any task starts,
    // only ever grown, so that a kept run's entries stay where the tasks of
    // the last call read them), the states that still point here and
    // whether the first of them has waited.
    vmk::vector<Work> m_work;
    std::unique_ptr<Lane[]> m_lanes;
    uint32_t m_laneRoom = 0;
    uint32_t m_states = 0;
    bool m_finished = false;
    // Written by the owner while it prepares, read by the tasks: the
    // entries, those released, entries in all (set before the last of them
    // is released, zero until then) and whether everything is released
    // (set after).
    alignas(64) const Work* m_pWork = nullptr;
    Lane* m_pLanes = nullptr;
    uint32_t m_laneCount = 1;
    std::atomic<uint32_t> m_ready{0};
    std::atomic<uint32_t> m_total{0};
    std::atomic<bool> m_allReleased{false};
    // The entries updated, on a line of their own: the tasks move it.
    alignas(64) std::atomic<uint32_t> m_done{0};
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

uint32_t AnimationState::UpdateRun::TakeFrom(uint32_t lane)
{
    Lane& from = m_pLanes[lane];
    const uint32_t released = m_ready.load(std::memory_order_acquire);
    // Chunk r of lane k was released as the (r x lanes + k + 1)-th.
    const uint32_t chunks = released > lane ? (released - lane + m_laneCount - 1) / m_laneCount : 0;
    const uint32_t limit = std::min(from.m_begin + chunks * UPDATES_PER_TAKE, from.m_end);
    uint32_t first = from.m_next.load(std::memory_order_relaxed);
    for (;;) {
        if (first >= limit) {
            return 0;
        }
        const uint32_t end = std::min(first + UPDATES_PER_TAKE, limit);
        if (!from.m_next.compare_exchange_weak(first, end, std::memory_order_relaxed)) {
            continue;
        }
        // Read once: the entries' address shares its line with the release
        // count, which the owner may be moving.
        const Work* const pWork = m_pWork;
        for (uint32_t i = first; i < end; ++i) {
            if (pWork[i].pSampler != nullptr) {
                pWork[i].pSampler->Update(pWork[i].labels, nullptr);
            }
        }
        return end - first;
    }
}

void AnimationState::UpdateRun::UpdateTaken()
{
    // A thread keeps its lane from call to call.
    static std::atomic<uint32_t> s_threads{0};
    thread_local const uint32_t t_thread = s_threads.fetch_add(1, std::memory_order_relaxed);
    const uint32_t home = t_thread % m_laneCount;
    // Counted once at the end: every task and the waiter move the count, and
    // each add takes its line from the others (an add per take was two
    // fifths of the time spent taking).
    uint32_t updated = 0;
    for (uint32_t lane = home;;) {
        if (const uint32_t taken = TakeFrom(lane)) {
            updated += taken;
            lane = home;
            continue;
        }
        lane = lane + 1 == m_laneCount ? 0 : lane + 1;
        if (lane == home) {
            break;
        }
    }
    if (updated == 0) {
        return;
    }
    // The count reaches the total only once everything was released, after
    // the total was set.
    const uint32_t done = m_done.fetch_add(updated, std::memory_order_acq_rel) + updated;
    if (done == m_total.load(std::memory_order_relaxed)) {
        m_done.notify_all();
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
    const auto count = uint32_t(states.size());
    if (pRun->m_work.size() < count) {
        pRun->m_work.resize(count);
    }
    UpdateRun::Work* const pWork = pRun->m_work.data();
    pRun->m_pWork = pWork;
    UpdateRun* const pShared = pRun;
    // One task per worker (fewer for fewer states), sent with the first
    // samplers prepared: waking a worker takes longer than preparing a few
    // states, so the workers wake while the owner prepares the rest. The
    // states are split into one lane per task and one for the owner, in
    // order; the owner prepares a take's worth of each lane in turn and
    // releases them as it goes, so that every lane has samplers to take
    // early.
    const auto tasks = uint32_t(std::min<size_t>(pool.GetNumWorkers(), count));
    const uint32_t lanes = tasks + 1;
    if (pRun->m_laneRoom < lanes) {
        pRun->m_lanes = std::make_unique<UpdateRun::Lane[]>(lanes);
        pRun->m_laneRoom = lanes;
    }
    UpdateRun::Lane* const pLanes = pRun->m_lanes.get();
    for (uint32_t k = 0; k < lanes; ++k) {
        pLanes[k].m_begin = uint32_t(uint64_t(count) * k / lanes);
        pLanes[k].m_end = uint32_t(uint64_t(count) * (k + 1) / lanes);
        pLanes[k].m_next.store(pLanes[k].m_begin, std::memory_order_relaxed);
    }
    pRun->m_pLanes = pLanes;
    pRun->m_laneCount = lanes;
    const uint32_t chunks = lanes * (((count + lanes - 1) / lanes + UPDATES_PER_TAKE - 1) / UPDATES_PER_TAKE);
    bool sent = false;
    for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
        const UpdateRun::Lane& lane = pLanes[chunk % lanes];
        const uint32_t first = std::min(lane.m_begin + chunk / lanes * UPDATES_PER_TAKE, lane.m_end);
        const uint32_t end = std::min(first + UPDATES_PER_TAKE, lane.m_end);
        for (uint32_t i = first; i < end; ++i) {
            AnimationState& state = *states[i];
            ZUN_ASSERT_MSG(state.m_pUpdateRun != pShared, "a state is listed twice");
            AnimationSampler* const pSampler = state.PrepareUpdate(labelTables[i]);
            if (pSampler == nullptr) {
                UpdateRun::StoreWork(pWork[i], nullptr, {});
                continue;
            }
            // The tasks of the last call read the same entries: most are
            // unchanged and stay shared with them.
            UpdateRun::StoreWork(pWork[i], pSampler, state.m_labelTable);
            state.m_pUpdateRun = pShared;
            ++pRun->m_states;
        }
        if (!sent && pRun->m_states != 0) {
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
        if (chunk + 1 == chunks) {
            break;
        }
        pRun->m_ready.store(chunk + 1, std::memory_order_release);
    }
    if (pRun->m_states == 0) {
        pRun->Release();
        return;
    }
    pRun->m_total.store(count, std::memory_order_relaxed);
    pRun->m_ready.store(chunks, std::memory_order_release);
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
