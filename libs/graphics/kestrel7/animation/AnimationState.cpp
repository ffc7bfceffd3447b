#include "libs/graphics/kestrel7/animation/AnimationState.h"

#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <chrono>
#include <memory>

namespace zun::graphics {

namespace {

std::atomic<bool> g_asyncUpdateEnabled{true};

bool HasKs5Frames(const AnimationInfo& info)
{
    return info.m_animation != nullptr && !info.m_animation->m_sourceFrames.empty();
}

} // namespace

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    // Even with the switch off: the worker still uses this state's samplers.
    if (m_asyncUpdateFuture.valid()) {
        m_asyncUpdateFuture.wait();
    }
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

void AnimationState::WaitForAsyncUpdate()
{
    if (IsAsyncUpdateEnabled() && m_asyncUpdateFuture.valid()) {
        m_asyncUpdateFuture.get();
        m_asyncUpdateFuture = {};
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
        m_maskedKs5Sampler.m_animationInfo0 = m_animationInfos[1];
        m_maskedKs5Sampler.m_animationInfo1 = m_animationInfos[0];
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
                node.m_animationInfo = info;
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
            m_sampledPoseSamplers[slot].m_animationInfo = info;
            return SamplerKind::SAMPLED_POSE;
        }
        configure(SamplerKind::REALTIME_POSE, slot);
        m_realtimePoseSamplers[slot].m_animationInfo = info;
        return SamplerKind::REALTIME_POSE;
    }
    if (animation.m_frames.empty() && !animation.m_sourceFrames.empty()) {
        configure(SamplerKind::KS5, slot);
        m_ks5Samplers[slot].m_animationInfo = info;
        return SamplerKind::KS5;
    }
    configure(SamplerKind::KS7, slot);
    m_ks7Samplers[slot].m_animInfo = info;
    m_ks7Samplers[slot].m_asyncUpdate = true;
    return SamplerKind::KS7;
}

AnimationSampler* AnimationState::PrepareUpdate(std::span<const LabelCentre> labelTable)
{
    // The update reuses the samplers: one still running must end first,
    // whatever the switch says.
    if (m_asyncUpdateFuture.valid()) {
        m_asyncUpdateFuture.get();
        m_asyncUpdateFuture = {};
    }
    m_samplerKind = ChooseSampler();
    m_dirty = false;
    if (m_samplerKind == SamplerKind::NONE) {
        m_active.store(false, std::memory_order_release);
        return nullptr;
    }
    m_labelTable.assign(labelTable.begin(), labelTable.end());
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
    struct Work {
        AnimationSampler* pSampler;
        std::span<const LabelCentre> labels;
        AnimationState* pState;
    };
    auto work = std::make_shared<vmk::vector<Work>>();
    work->reserve(states.size());
    for (size_t i = 0; i < states.size(); ++i) {
        AnimationState& state = *states[i];
        if (AnimationSampler* pSampler = state.PrepareUpdate(labelTables[i])) {
            work->push_back({pSampler, state.m_labelTable, &state});
        }
    }
    if (work->empty()) {
        return;
    }
    if (!IsAsyncUpdateEnabled()) {
        for (const Work& item : *work) {
            item.pSampler->Update(item.labels, nullptr);
        }
        return;
    }
    ThreadPool& pool = pPool != nullptr ? *pPool : ThreadPool::GetSingleton();
    for (const auto& [begin, end] : pool.CreateWorkGroups(uint32_t(work->size()), 0)) {
        // The task reads only its run of the list and the samplers in it;
        // the states leave both alone until they have waited.
        const std::shared_future<void> done =
            pool.AddTask(
                    [work, begin = begin, end = end] {
                        for (uint32_t i = begin; i < end; ++i) {
                            (*work)[i].pSampler->Update((*work)[i].labels, nullptr);
                        }
                    },
                    "AnimationState")
                .share();
        for (uint32_t i = begin; i < end; ++i) {
            (*work)[i].pState->m_asyncUpdateFuture = done;
        }
    }
}

void AnimationState::CheckUpdateFinished() const
{
    ZUN_ASSERT(!m_asyncUpdateFuture.valid() ||
               m_asyncUpdateFuture.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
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
