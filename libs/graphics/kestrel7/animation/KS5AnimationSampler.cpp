#include "libs/graphics/kestrel7/animation/KS5AnimationSampler.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationTiming.h"
#include "libs/graphics/kestrel7/animation/KS5FramePair.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::graphics {

namespace {

struct Ks5FramePick {
    const AnimationFrameKS5* pCurrent = nullptr;
    const AnimationFrameKS5* pNext = nullptr;
    float position = 0.0f;
};

// A frame that can be applied: present, loaded, with its base.
const AnimationFrameKS5* Playable(const Animation& animation, int32_t index)
{
    if (index < 0 || uint32_t(index) >= animation.m_sourceFrames.size()) {
        return nullptr;
    }
    const AnimationFrameKS5* pFrame = animation.m_sourceFrames[uint32_t(index)].get();
    return pFrame != nullptr && pFrame->GetBase() != nullptr ? pFrame : nullptr;
}

Ks5FramePick PickKs5Frames(const AnimationInfo& info)
{
    Ks5FramePick pick;
    const Animation& animation = *info.m_animation;
    const int32_t current = GetFrameAtTime(AnimationSampler::ElapsedSince(info.m_startTime), animation,
                                           info.m_loopFrames, info.m_loopMode, pick.position);
    int32_t next = GetNextFrame(current, uint32_t(animation.m_sourceFrames.size()), info.m_loopFrames,
                                info.m_loopMode, info.m_wrapToFirst);
    if (next < 0) {
        next = current;
    }
    pick.pCurrent = Playable(animation, current);
    pick.pNext = Playable(animation, next);
    // Only one of the two: it is held.
    if (pick.pCurrent == nullptr) {
        pick.pCurrent = pick.pNext;
    } else if (pick.pNext == nullptr) {
        pick.pNext = pick.pCurrent;
    }
    return pick;
}

void CountIds(const AnimationFrameKS5* pFrame, int32_t& maxBone, int32_t& maxLabel, int32_t& maxBillboard)
{
    if (pFrame == nullptr) {
        return;
    }
    const AnimBase& base = *pFrame->GetBase();
    auto largest = [&base](int32_t transform) {
        int32_t value = -1;
        if (transform >= 0 && uint32_t(transform) < base.GetTransformCount()) {
            for (const uint16_t label : base.GetLabels(uint32_t(transform))) {
                value = std::max(value, int32_t(label));
            }
        }
        return value;
    };
    for (const FrameTransform& record : pFrame->GetTransforms()) {
        if (record.m_transform < 0 || uint32_t(record.m_transform) >= base.GetTransformCount()) {
            continue;
        }
        const AnimTransform* pKind = base.GetTransformType(uint32_t(record.m_transform));
        const int32_t id = largest(record.m_transform);
        if (pKind == AnimTransform::ORIGIN || pKind == AnimTransform::TRANSLATE || pKind == AnimTransform::ROTATE ||
            pKind == AnimTransform::SCALE) {
            maxBone = std::max(maxBone, id);
        } else if (pKind == AnimTransform::ALPHA || pKind == AnimTransform::COLOUR) {
            maxLabel = std::max(maxLabel, id);
        } else if (pKind == AnimTransform::BILLBOARD_TRANSLATE || pKind == AnimTransform::BILLBOARD_ROTATE ||
                   pKind == AnimTransform::BILLBOARD_SCALE) {
            maxBillboard = std::max(maxBillboard, id);
        }
        if (record.originTransform != -1) {
            maxBone = std::max(maxBone, largest(record.originTransform));
        }
    }
}

} // namespace

void KS5AnimationSampler::Update(std::span<const LabelCentre> context, const void*)
{
    ZUN_ASSERT(m_animationInfo.m_animation != nullptr);
    const Ks5FramePick pick = PickKs5Frames(m_animationInfo);
    if (m_animationInfo.m_startTime == AnimationInfo::NOT_PLAYING || pick.pCurrent == nullptr) {
        m_updated = true;
        return;
    }
    VertexTransformData* pTarget = m_pSharedTransformData;
    if (pTarget == nullptr) {
        int32_t maxBone = -1, maxLabel = -1, maxBillboard = -1;
        CountIds(pick.pCurrent, maxBone, maxLabel, maxBillboard);
        CountIds(pick.pNext, maxBone, maxLabel, maxBillboard);
        if (m_pSecondaryAnimationInfo != nullptr && m_pSecondaryAnimationInfo->m_animation != nullptr) {
            const Ks5FramePick secondary = PickKs5Frames(*m_pSecondaryAnimationInfo);
            CountIds(secondary.pCurrent, maxBone, maxLabel, maxBillboard);
            CountIds(secondary.pNext, maxBone, maxLabel, maxBillboard);
        }
        m_transformData.Reserve(uint64_t(maxBone + 1), 4 * uint64_t(maxLabel + 1), 8 * uint64_t(maxBillboard + 1));
        pTarget = &m_transformData;
    }
    // A shared target was reset by its owner earlier in the same update.
    m_transformData.Reset();
    ApplyKS5FramePair(pTarget->Bones(), pTarget->Labels(), pTarget->BillboardLabels(), *pick.pCurrent, *pick.pNext,
                      context, m_transformMask.empty() ? nullptr : m_transformMask.data(), m_transformMask.size(),
                      m_maskValue, pick.position, m_animationInfo.m_animation->m_keyFrameSet != nullptr);
    m_updated = true;
}

void KS5AnimationSampler::GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                                        const void*)
{
    const std::span<const BoneTransform> source = GetResults().Bones();
    if (source.empty()) {
        return;
    }
    for (const BoneMapEntry& entry : boneMap) {
        ZUN_ASSERT_MSG(entry.slot < bones.size(),
                       "AnimationState received boneMap containing data that's incompatible with async update results!");
        bones[entry.slot] = entry.source < source.size() ? source[entry.source] : IDENTITY_BONE_TABLE[0];
    }
}

void KS5AnimationSampler::GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap,
                                           LabelKind kind)
{
    const VertexTransformData& results = GetResults();
    if (kind == LabelKind::LABEL) {
        WriteLabelData(output, results.Labels(), labelMap, DEFAULT_LABEL_VALUE);
    } else {
        WriteLabelData(output, results.BillboardLabels(), labelMap, DEFAULT_BILLBOARD_LABEL_VALUE);
    }
}

void KS5AnimationSampler::Reset()
{
    AnimationSampler::Reset();
    m_pSharedTransformData = nullptr;
    m_transformMask = {};
    m_pSecondaryAnimationInfo = nullptr;
    m_maskValue = 1;
}

} // namespace zun::graphics
