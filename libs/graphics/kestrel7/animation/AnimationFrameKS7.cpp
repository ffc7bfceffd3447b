#include "libs/graphics/kestrel7/animation/AnimationFrameKS7.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimationTransforms.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <cstring>

namespace zun::graphics {

namespace {

enum class KindClass { BONE, LABEL, BILLBOARD, NONE };

KindClass ClassOf(const AnimTransform* pKind)
{
    if (pKind == AnimTransform::ORIGIN || pKind == AnimTransform::TRANSLATE || pKind == AnimTransform::ROTATE ||
        pKind == AnimTransform::SCALE) {
        return KindClass::BONE;
    }
    if (pKind == AnimTransform::ALPHA || pKind == AnimTransform::COLOUR) {
        return KindClass::LABEL;
    }
    if (pKind == AnimTransform::BILLBOARD_TRANSLATE || pKind == AnimTransform::BILLBOARD_ROTATE ||
        pKind == AnimTransform::BILLBOARD_SCALE) {
        return KindClass::BILLBOARD;
    }
    return KindClass::NONE;
}

int32_t LargestLabel(const vmk::vector<uint16_t>& labels)
{
    int32_t largest = -1;
    for (const uint16_t label : labels) {
        largest = std::max(largest, int32_t(label));
    }
    return largest;
}

void BlendBone(const AnimationFrameKS7& current, const AnimationFrameKS7& next, uint32_t source, BoneTransform& out,
               float t)
{
    const std::span<const BoneTransform> a = current.GetTransforms().Bones();
    const std::span<const BoneTransform> b = next.GetTransforms().Bones();
    const std::span<const uint8_t> aFlags = current.GetBoneFlags();
    const std::span<const uint8_t> bFlags = next.GetBoneFlags();
    const bool holdA = source < a.size() && source < aFlags.size() && (aFlags[source] & 2) != 0;
    const bool holdB = source < b.size() && source < bFlags.size() && (bFlags[source] & 1) != 0;
    const BoneTransform& from = source < a.size() ? a[source] : IDENTITY_BONE_TABLE[0];
    if (holdA || holdB) {
        out = from;
        return;
    }
    const BoneTransform& to = source < b.size() ? b[source] : IDENTITY_BONE_TABLE[0];
    const float* pFrom = &from.rows[0][0];
    const float* pTo = &to.rows[0][0];
    float* pOut = &out.rows[0][0];
    for (int k = 0; k < 12; ++k) {
        pOut[k] = pFrom[k] + (pTo[k] - pFrom[k]) * t;
    }
}

} // namespace

AnimationFrameKS7::AnimationFrameKS7(vmk::shared_ptr<AnimationFrameKS5> source, int32_t endTime,
                                     std::span<const LabelCentre> labelTable, bool usingKeyFrames)
    : m_endTime(endTime)
{
    ZUN_ASSERT(source != nullptr);
    m_source = std::move(source);
    Build(labelTable, usingKeyFrames);
    if (m_refused) {
        m_source = nullptr;
    }
}

AnimationFrameKS7::~AnimationFrameKS7()
{
    if (m_pFlagBlock != nullptr) {
        HeapFreeAligned(m_pFlagBlock);
    }
}

vmk::shared_ptr<AnimationFrameKS7> AnimationFrameKS7::Create(vmk::shared_ptr<AnimationFrameKS5> source,
                                                             int32_t endTime, std::span<const LabelCentre> labelTable,
                                                             bool usingKeyFrames)
{
    return MakeSharedPool<AnimationFrameKS7, POOL_CAPACITY>::Create(std::move(source), endTime, labelTable,
                                                                     usingKeyFrames);
}

void AnimationFrameKS7::Build(std::span<const LabelCentre> labelTable, bool usingKeyFrames)
{
    const AnimationFrameKS5& source = *m_source;
    if (!source.IsLoaded()) {
        return;
    }
    const AnimBase& base = *source.GetBase();
    const vmk::vector<FrameTransform>& records = source.GetTransforms();

    // Largest ids per class; a record's ORIGIN transform counts as a bone.
    int32_t maxBone = -1, maxLabel = -1, maxBillboard = -1;
    for (const FrameTransform& record : records) {
        if (record.m_transform < 0 || uint32_t(record.m_transform) >= base.GetTransformCount()) {
            g_animationWarnings.Warn("kestrel7 frame: a record names transform %d of %u", record.m_transform,
                                     base.GetTransformCount());
            m_refused = true;
            return;
        }
        const int32_t largest = LargestLabel(base.GetLabels(uint32_t(record.m_transform)));
        switch (ClassOf(base.GetTransformType(uint32_t(record.m_transform)))) {
        case KindClass::BONE: maxBone = std::max(maxBone, largest); break;
        case KindClass::LABEL: maxLabel = std::max(maxLabel, largest); break;
        case KindClass::BILLBOARD: maxBillboard = std::max(maxBillboard, largest); break;
        case KindClass::NONE: break;
        }
        if (record.originTransform != -1) {
            if (record.originTransform < 0 || uint32_t(record.originTransform) >= base.GetTransformCount()) {
                g_animationWarnings.Warn("kestrel7 frame: a record's ORIGIN transform %d is not one of %u",
                                         record.originTransform, base.GetTransformCount());
                m_refused = true;
                return;
            }
            maxBone = std::max(maxBone, LargestLabel(base.GetLabels(uint32_t(record.originTransform))));
        }
    }
    // The limits bound content: the frame is refused, not the program.
    if (maxBone >= AnimationConstants::MAX_BONECOUNT) {
        g_animationWarnings.Warn("kestrel7 frame: more than the maximum of bones: %i", maxBone);
        m_refused = true;
    } else if (maxLabel >= AnimationConstants::MAX_LABELCOUNT) {
        g_animationWarnings.Warn("kestrel7 frame: more than the maximum of labels: %i", maxLabel);
        m_refused = true;
    } else if (maxBillboard >= AnimationConstants::MAX_BILLBOARDLABELCOUNT) {
        g_animationWarnings.Warn("kestrel7 frame: more than the maximum of billboard labels: %i", maxBillboard);
        m_refused = true;
    }
    if (m_refused) {
        return;
    }

    const uint64_t bones = uint64_t(maxBone + 1);
    const uint64_t labels = uint64_t(maxLabel + 1);
    const uint64_t billboards = uint64_t(maxBillboard + 1);
    m_transforms.Reserve(bones, 4 * labels, 8 * billboards);
    if (bones + labels + billboards != 0) {
        const uint64_t boneBytes = VertexTransformData::Pad16(bones);
        const uint64_t labelBytes = VertexTransformData::Pad16(labels);
        const uint64_t billboardBytes = VertexTransformData::Pad16(billboards);
        m_pFlagBlock = HeapAllocateAligned(boneBytes + labelBytes + billboardBytes, 16);
        uint8_t* pData = static_cast<uint8_t*>(m_pFlagBlock);
        memset(pData, 0, boneBytes + labelBytes + billboardBytes);
        m_pBoneInterpolationFlags = pData;
        m_pLabelInterpolationFlags = pData + boneBytes;
        m_pBillboardLabelInterpolationFlags = pData + boneBytes + labelBytes;
        m_boneFlagCount = int64_t(bones);
        m_labelFlagCount = int64_t(labels);
        m_billboardLabelFlagCount = int64_t(billboards);
    }
    m_transforms.Reset();

    ZUN_ASSERT(!usingKeyFrames || records.empty());

    float pivot[3] = {0.0f, 0.0f, 0.0f};
    for (const FrameTransform& record : records) {
        const uint32_t transform = uint32_t(record.m_transform);
        const AnimTransform* pKind = base.GetTransformType(transform);
        ComputeTransformPivot(pKind, base, labelTable, m_transforms.Bones(), record.m_transform,
                              record.originTransform, record.value, pivot);
        if (pKind == AnimTransform::ORIGIN) {
            continue;
        }
        const vmk::vector<uint16_t>& ids = base.GetLabels(transform);
        const uint8_t interpolation = uint8_t(record.interpolation & 3);
        if (interpolation != 0) {
            uint8_t* pFlags = nullptr;
            int64_t count = 0;
            switch (ClassOf(pKind)) {
            case KindClass::BONE: pFlags = m_pBoneInterpolationFlags, count = m_boneFlagCount; break;
            case KindClass::LABEL: pFlags = m_pLabelInterpolationFlags, count = m_labelFlagCount; break;
            case KindClass::BILLBOARD:
                pFlags = m_pBillboardLabelInterpolationFlags, count = m_billboardLabelFlagCount;
                break;
            case KindClass::NONE: break;
            }
            for (const uint16_t id : ids) {
                if (id < count) {
                    pFlags[id] |= interpolation;
                }
            }
        }
        if (ApplyBoneTransform(pKind, ids, record.value, record.cosines, record.rotation, false, pivot,
                               m_transforms.Bones())) {
            continue;
        }
        if (ApplyLabelTransform(pKind, ids, record.value, m_transforms.Labels(), false)) {
            m_hasColour = m_hasColour || pKind == AnimTransform::COLOUR;
            m_hasAlpha = m_hasAlpha || pKind == AnimTransform::ALPHA;
            continue;
        }
        ApplyBillboardTransform(pKind, ids, record.value, m_transforms.BillboardLabels());
    }
    m_maxBoneId = maxBone;
}

void AnimationFrameKS7::CopyTransforms(const AnimationFrameKS7& frame, std::span<BoneTransform> output,
                                       std::span<const BoneMapEntry> boneMap)
{
    ZUN_ASSERT(!output.empty());
    output[0] = IDENTITY_BONE_TABLE[0];
    const std::span<const BoneTransform> bones = frame.m_transforms.Bones();
    for (const BoneMapEntry& entry : boneMap) {
        ZUN_ASSERT(entry.slot < output.size());
        output[entry.slot] = entry.source < bones.size() ? bones[entry.source] : IDENTITY_BONE_TABLE[0];
    }
}

void AnimationFrameKS7::CopyAllTransforms(const AnimationFrameKS7& frame, std::span<BoneTransform> output)
{
    const std::span<const BoneTransform> bones = frame.m_transforms.Bones();
    ZUN_ASSERT(bones.size() <= output.size());
    std::copy(bones.begin(), bones.end(), output.begin());
}

void AnimationFrameKS7::BlendTransforms(const AnimationFrameKS7& current, std::span<BoneTransform> output,
                                        const AnimationFrameKS7& next, std::span<const BoneMapEntry> boneMap, float t)
{
    for (const BoneMapEntry& entry : boneMap) {
        ZUN_ASSERT(entry.slot < output.size());
        BlendBone(current, next, entry.source, output[entry.slot], t);
    }
}

void AnimationFrameKS7::BlendAllTransforms(const AnimationFrameKS7& current, std::span<BoneTransform> output,
                                           const AnimationFrameKS7& next, float t)
{
    const uint64_t count = current.m_transforms.GetBoneCount();
    ZUN_ASSERT(count <= output.size());
    // Where both frames have the bone and its flags (every bone of frames
    // of one skeleton), blend straight from the arrays; the rest as one
    // bone at a time.
    const uint64_t common = std::min({count, next.m_transforms.GetBoneCount(), uint64_t(current.m_boneFlagCount),
                                      uint64_t(next.m_boneFlagCount)});
    const BoneTransform* pFrom = current.m_transforms.Bones().data();
    const BoneTransform* pTo = next.m_transforms.Bones().data();
    const uint8_t* pFromFlags = current.m_pBoneInterpolationFlags;
    const uint8_t* pToFlags = next.m_pBoneInterpolationFlags;
    BoneTransform* pOut = output.data();
    for (uint64_t i = 0; i < common; ++i) {
        if (((pFromFlags[i] & 2) | (pToFlags[i] & 1)) != 0) {
            pOut[i] = pFrom[i];
            continue;
        }
        const float* a = &pFrom[i].rows[0][0];
        const float* b = &pTo[i].rows[0][0];
        float* o = &pOut[i].rows[0][0];
        for (int k = 0; k < 12; ++k) {
            o[k] = a[k] + (b[k] - a[k]) * t;
        }
    }
    for (uint64_t i = common; i < count; ++i) {
        BlendBone(current, next, uint32_t(i), pOut[i], t);
    }
}

} // namespace zun::graphics
