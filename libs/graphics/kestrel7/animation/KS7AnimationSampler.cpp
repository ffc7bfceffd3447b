#include "libs/graphics/kestrel7/animation/KS7AnimationSampler.h"

#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationFrameKS7.h"
#include "libs/graphics/kestrel7/animation/AnimationTiming.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::graphics {

namespace {

struct Ks7FramePick {
    const AnimationFrameKS7* pCurrent = nullptr;
    const AnimationFrameKS7* pNext = nullptr;
    float position = 0.0f;
};

const AnimationFrameKS7* Ks7FrameAt(const Animation& animation, int32_t index)
{
    if (index < 0 || uint32_t(index) >= animation.m_frames.size()) {
        return nullptr;
    }
    return animation.m_frames[uint32_t(index)].get();
}

Ks7FramePick PickKs7Frames(const AnimationInfo& info)
{
    Ks7FramePick pick;
    const Animation& animation = *info.m_animation;
    const int32_t current = GetFrameAtTime(AnimationSampler::ElapsedSince(info.m_startTime), animation,
                                           info.m_loopFrames, info.m_loopMode, pick.position);
    pick.pCurrent = Ks7FrameAt(animation, current);
    pick.pNext = Ks7FrameAt(animation, GetNextFrame(current, uint32_t(animation.m_frames.size()), info.m_loopFrames,
                                                    info.m_loopMode, info.m_wrapToFirst));
    return pick;
}

void FillIdentity(std::span<BoneTransform> bones)
{
    std::fill(bones.begin(), bones.end(), IDENTITY_BONE_TABLE[0]);
}

} // namespace

void KS7AnimationSampler::Update(std::span<const LabelCentre> context, const void*)
{
    if (!m_asyncUpdate) {
        m_updated = true;
        return;
    }
    ZUN_ASSERT_MSG(m_animInfo.m_animation != nullptr, "animInfo.m_animation != nullptr");
    m_transformData.Grow(false, context.size());
    const Ks7FramePick pick = PickKs7Frames(m_animInfo);
    if (m_animInfo.m_startTime == AnimationInfo::NOT_PLAYING || (pick.pCurrent == nullptr && pick.pNext == nullptr)) {
        FillIdentity(m_transformData.Bones());
    } else if (pick.pCurrent != nullptr && pick.pNext != nullptr) {
        m_transformData.Grow(false, pick.pCurrent->GetTransforms().GetBoneCount());
        AnimationFrameKS7::BlendAllTransforms(*pick.pCurrent, m_transformData.Bones(), *pick.pNext, pick.position);
    } else {
        const AnimationFrameKS7& frame = pick.pCurrent != nullptr ? *pick.pCurrent : *pick.pNext;
        m_transformData.Grow(false, frame.GetTransforms().GetBoneCount());
        AnimationFrameKS7::CopyAllTransforms(frame, m_transformData.Bones());
    }
    // Left alone once set: the flag shares its cache line with the record
    // that the owner's thread reads before the next update.
    if (!m_updated) {
        m_updated = true;
    }
}

void KS7AnimationSampler::GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                                        const void*)
{
    if (m_asyncUpdate) {
        const std::span<const BoneTransform> results = m_transformData.Bones();
        for (const BoneMapEntry& entry : boneMap) {
            ZUN_ASSERT(entry.slot < bones.size());
            bones[entry.slot] = entry.source < results.size() ? results[entry.source] : IDENTITY_BONE_TABLE[0];
        }
        return;
    }
    ZUN_ASSERT_MSG(m_animInfo.m_animation != nullptr, "m_animInfo.m_animation != nullptr");
    const Ks7FramePick pick = PickKs7Frames(m_animInfo);
    if (m_animInfo.m_startTime == AnimationInfo::NOT_PLAYING || (pick.pCurrent == nullptr && pick.pNext == nullptr)) {
        for (const BoneMapEntry& entry : boneMap) {
            ZUN_ASSERT(entry.slot < bones.size());
            bones[entry.slot] = IDENTITY_BONE_TABLE[0];
        }
    } else if (pick.pCurrent != nullptr && pick.pNext != nullptr) {
        AnimationFrameKS7::BlendTransforms(*pick.pCurrent, bones, *pick.pNext, boneMap, pick.position);
    } else {
        AnimationFrameKS7::CopyTransforms(pick.pCurrent != nullptr ? *pick.pCurrent : *pick.pNext, bones, boneMap);
    }
}

void KS7AnimationSampler::GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap,
                                           LabelKind kind)
{
    ZUN_ASSERT(m_animInfo.m_animation != nullptr);
    const bool labels = kind == LabelKind::LABEL;
    const uint64_t v = labels ? 4 : 8;
    const std::span<const float> defaultValue =
        labels ? std::span<const float>(DEFAULT_LABEL_VALUE) : std::span<const float>(DEFAULT_BILLBOARD_LABEL_VALUE);
    const std::span<const float> defaultTable =
        labels ? std::span<const float>(DEFAULT_LABEL_TABLE) : std::span<const float>(DEFAULT_BILLBOARD_LABEL_TABLE);
    auto valuesOf = [labels](const AnimationFrameKS7& frame) {
        return labels ? frame.GetTransforms().Labels() : frame.GetTransforms().BillboardLabels();
    };
    auto flagsOf = [labels](const AnimationFrameKS7& frame) {
        return labels ? frame.GetLabelFlags() : frame.GetBillboardLabelFlags();
    };

    const Ks7FramePick pick = PickKs7Frames(m_animInfo);
    if (pick.pNext == nullptr) {
        if (pick.pCurrent != nullptr) {
            WriteLabelData(output, valuesOf(*pick.pCurrent), labelMap, defaultValue);
        } else {
            ZUN_ASSERT(output.size() <= defaultTable.size());
            std::copy_n(defaultTable.begin(), output.size(), output.begin());
        }
        return;
    }
    if (pick.pCurrent == nullptr) {
        WriteLabelData(output, valuesOf(*pick.pNext), labelMap, defaultValue);
        return;
    }
    ZUN_ASSERT(output.size() >= v);
    std::copy_n(defaultValue.begin(), v, output.begin());
    const std::span<const float> from = valuesOf(*pick.pCurrent);
    const std::span<const float> to = valuesOf(*pick.pNext);
    const std::span<const uint8_t> fromFlags = flagsOf(*pick.pCurrent);
    const std::span<const uint8_t> toFlags = flagsOf(*pick.pNext);
    for (const BoneMapEntry& entry : labelMap) {
        const uint64_t o = v * entry.slot;
        ZUN_ASSERT_MSG(o != 0, "AnimationState: Label data requested with a label slot of 0 - this is reserved!");
        ZUN_ASSERT(o + v <= output.size());
        const uint64_t i = v * entry.source;
        const bool inFrom = i + v <= from.size();
        const bool inTo = i + v <= to.size();
        // Labels beyond the default table are beyond every frame's limits.
        const float* pDefault = i + v <= defaultTable.size() ? defaultTable.data() + i : defaultValue.data();
        const float* pFrom = inFrom ? from.data() + i : pDefault;
        const bool held = (!inFrom && !inTo) || (entry.source < fromFlags.size() && (fromFlags[entry.source] & 2)) ||
                          (entry.source < toFlags.size() && (toFlags[entry.source] & 1));
        if (held) {
            std::copy_n(pFrom, v, output.begin() + int64_t(o));
            continue;
        }
        const float* pTo = inTo ? to.data() + i : pDefault;
        for (uint64_t k = 0; k < v; ++k) {
            output[o + k] = pFrom[k] + (pTo[k] - pFrom[k]) * pick.position;
        }
    }
}

} // namespace zun::graphics
