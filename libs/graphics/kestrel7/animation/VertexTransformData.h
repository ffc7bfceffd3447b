#pragma once
// The per-bone and per-label values that a sampler produces and vertex
// animation consumes: one BoneTransform per bone, four floats per label and
// eight per billboard label, in one 16-byte aligned heap block (bones, then
// labels and billboard labels each padded to 16 bytes). The counts are both
// capacity and size; the block never shrinks. Written by one thread at a
// time (a sampler's update or a model batch).
//
// The shared defaults below are built once during static initialisation and
// only read afterwards.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/BoneTransform.h"

#include <array>
#include <cstdint>
#include <span>

namespace zun {
class RenderContext;
}

namespace zun::graphics {

class AnimationState;
class Shader;

// Every label entry after a reset; label slot 0 and unmapped labels.
extern const std::array<float, 4> DEFAULT_LABEL_VALUE;
// Every billboard entry after a reset; billboard slot 0 and unmapped ones.
extern const std::array<float, 8> DEFAULT_BILLBOARD_LABEL_VALUE;
// 400 copies of each default, for whole outputs of the pose samplers.
extern const std::array<float, AnimationConstants::MAX_LABELCOUNT * 4> DEFAULT_LABEL_TABLE;
extern const std::array<float, AnimationConstants::MAX_BILLBOARDLABELCOUNT * 8> DEFAULT_BILLBOARD_LABEL_TABLE;
// 800 identities: bone requests beyond a sampler's data, and the bones an
// instance without an animation state draws with.
extern const std::array<BoneTransform, AnimationConstants::MAX_BONECOUNT> IDENTITY_BONE_TABLE;

class VertexTransformData {
public:
    VertexTransformData() = default;
    // A deep copy of the values; the copy has no animation state and its
    // refresh flag clear.
    VertexTransformData(const VertexTransformData& other);
    VertexTransformData& operator=(const VertexTransformData& other);
    ~VertexTransformData();

    // Room for at least the counts. When they fit nothing changes (values
    // kept); otherwise a new block of exactly these counts, reset.
    void Reserve(uint64_t boneCount, uint64_t labelValueCount, uint64_t billboardLabelValueCount);
    // Bones to identity, labels and billboard labels to their defaults.
    void Reset();
    // Room for n bones (and with labels n labels and billboard labels),
    // keeping the values there are; new entries are reset. Label growth to
    // 400 or more is refused with a warning (false, nothing changes).
    bool Grow(bool withLabels, uint64_t n);

    uint64_t GetBoneCount() const { return m_boneCount; }
    uint64_t GetLabelValueCount() const { return m_labelValueCount; }
    uint64_t GetBillboardLabelValueCount() const { return m_billboardLabelValueCount; }
    std::span<BoneTransform> Bones() { return {m_pBones, m_boneCount}; }
    std::span<const BoneTransform> Bones() const { return {m_pBones, m_boneCount}; }
    std::span<float> Labels() { return {m_pLabels, m_labelValueCount}; }
    std::span<const float> Labels() const { return {m_pLabels, m_labelValueCount}; }
    std::span<float> BillboardLabels() { return {m_pBillboardLabels, m_billboardLabelValueCount}; }
    std::span<const float> BillboardLabels() const { return {m_pBillboardLabels, m_billboardLabelValueCount}; }
    // The block, for tests of its layout; null when nothing is reserved.
    const void* GetBlock() const { return m_pBlock; }

    // The animation state the values come from (kept by the caller); null
    // when the instance is not animated.
    void SetAnimationState(AnimationState* pState) { m_pAnimationState = pState; }
    AnimationState* GetAnimationState() const { return m_pAnimationState; }
    // Set when the values must be read again from the animation state.
    void SetNeedsRefresh(bool needsRefresh) { m_needsRefresh = needsRefresh ? 1 : 0; }
    bool NeedsRefresh() const { return m_needsRefresh != 0; }

    // When the refresh flag is set and a state is attached: waits for the
    // state's update, reads the bones of `boneMap` (identity base), the
    // label deltas of `pLabelMap` and the billboard-label transforms of
    // `pBillboardLabelMap` (each when given), and clears the flag. Nothing
    // otherwise.
    void Fetch(std::span<const BoneMapEntry> boneMap, const std::span<const BoneMapEntry>* pLabelMap,
               const std::span<const BoneMapEntry>* pBillboardLabelMap);

    // Sets "uBoneTransforms" (three vectors per bone, every time),
    // "uLabelDeltas" and, when there are any, "uBillboardLabelTransforms"
    // (four floats a vector, skipped when unchanged) on a ready shader:
    // this block's values with an animation state, the shared defaults
    // without one. Defined with the per-draw bindings
    // (effects/textureatlasing), which the drawing side links.
    void Upload(RenderContext& context, Shader& shader) const;

    // Bytes rounded up to a multiple of 16.
    static uint64_t Pad16(uint64_t bytes) { return (bytes + 15) & ~uint64_t(15); }

private:
    void Release();

    uint64_t m_boneCount = 0;
    BoneTransform* m_pBones = nullptr;
    uint64_t m_labelValueCount = 0;
    float* m_pLabels = nullptr;
    uint64_t m_billboardLabelValueCount = 0;
    float* m_pBillboardLabels = nullptr;
    AnimationState* m_pAnimationState = nullptr;
    int32_t m_needsRefresh = 0;
    void* m_pBlock = nullptr;
};

} // namespace zun::graphics
