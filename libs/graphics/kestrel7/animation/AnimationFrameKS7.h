#pragma once
// One frame of a frames-based Animation, converted once from a kestrel5
// frame into what vertex animation consumes: a bone transform per bone, four
// floats per label, eight per billboard label (VertexTransformData), and a
// byte of interpolation flags per bone, label and billboard label (bit 1: no
// blending towards this frame; bit 2: none away from it). The source's
// records are applied in order to an identity start. Read-only once built,
// from any thread; it keeps its source alive.
//
// A source whose ids reach the limits of AnimationConstants is refused with
// a warning: the frame stays empty and IsRefused says so (its Animation is
// refused in turn).

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class AnimationFrameKS5;

class AnimationFrameKS7 {
public:
    static constexpr int POOL_CAPACITY = 32768;

    // usingKeyFrames must be false for a source with records.
    AnimationFrameKS7(vmk::shared_ptr<AnimationFrameKS5> source, int32_t endTime,
                      std::span<const LabelCentre> labelTable, bool usingKeyFrames);
    AnimationFrameKS7(const AnimationFrameKS7&) = delete;
    AnimationFrameKS7& operator=(const AnimationFrameKS7&) = delete;
    ~AnimationFrameKS7();

    // The pool's allocation (the heap beyond).
    static vmk::shared_ptr<AnimationFrameKS7> Create(vmk::shared_ptr<AnimationFrameKS5> source, int32_t endTime,
                                                     std::span<const LabelCentre> labelTable, bool usingKeyFrames);

    // output[0] = identity, then output[slot] = the frame's bone source (the
    // identity beyond the frame's bones) for each pair in order.
    static void CopyTransforms(const AnimationFrameKS7& frame, std::span<BoneTransform> output,
                               std::span<const BoneMapEntry> boneMap);
    // output[i] = bone i for every bone of the frame.
    static void CopyAllTransforms(const AnimationFrameKS7& frame, std::span<BoneTransform> output);
    // Per pair: the current frame's bone blended towards the next frame's at
    // t, or held where either frame's flags forbid the blend. output[0] is
    // not written unless a pair names it.
    static void BlendTransforms(const AnimationFrameKS7& current, std::span<BoneTransform> output,
                                const AnimationFrameKS7& next, std::span<const BoneMapEntry> boneMap, float t);
    // The same for every bone of the current frame.
    static void BlendAllTransforms(const AnimationFrameKS7& current, std::span<BoneTransform> output,
                                   const AnimationFrameKS7& next, float t);

    const VertexTransformData& GetTransforms() const { return m_transforms; }
    std::span<const uint8_t> GetBoneFlags() const { return {m_pBoneInterpolationFlags, uint64_t(m_boneFlagCount)}; }
    std::span<const uint8_t> GetLabelFlags() const
    {
        return {m_pLabelInterpolationFlags, uint64_t(m_labelFlagCount)};
    }
    std::span<const uint8_t> GetBillboardLabelFlags() const
    {
        return {m_pBillboardLabelInterpolationFlags, uint64_t(m_billboardLabelFlagCount)};
    }
    int32_t GetEndTime() const { return m_endTime; }
    bool HasAlpha() const { return m_hasAlpha; }
    bool HasColour() const { return m_hasColour; }
    int32_t GetMaxBoneId() const { return m_maxBoneId; }
    const vmk::shared_ptr<AnimationFrameKS5>& GetSource() const { return m_source; }
    bool IsRefused() const { return m_refused; }

private:
    void Build(std::span<const LabelCentre> labelTable, bool usingKeyFrames);

    VertexTransformData m_transforms;
    int64_t m_boneFlagCount = 0;
    uint8_t* m_pBoneInterpolationFlags = nullptr;
    int64_t m_labelFlagCount = 0;
    uint8_t* m_pLabelInterpolationFlags = nullptr;
    int64_t m_billboardLabelFlagCount = 0;
    uint8_t* m_pBillboardLabelInterpolationFlags = nullptr;
    void* m_pFlagBlock = nullptr;
    int32_t m_endTime = 0;
    bool m_hasAlpha = false;
    bool m_hasColour = false;
    bool m_refused = false;
    int32_t m_maxBoneId = -1;
    vmk::shared_ptr<AnimationFrameKS5> m_source;
};

} // namespace zun::graphics
