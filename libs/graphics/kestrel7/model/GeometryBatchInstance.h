#pragma once
// One model's use of a GeometryBatch: a shared handle to the batch, the
// draw parts into which its indices are cut, the material flags and blend
// mode it is drawn with, its draw flags and the animation state of an
// attached animation. Every Model holds a list of them, taken from their
// pool (heap beyond it); copies may share the batch.
//
// The edits forward to the batch, so every instance that shares it moves.

#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/graphics/kestrel7/model/PartIndexRange.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Quaternion.h"
#include "libs/math/Vector.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <span>

namespace zun::graphics {

class AnimationState;
class GeometryBatch;
class Model;

class GeometryBatchInstance {
public:
    // Material flag bits.
    static constexpr uint64_t MATERIAL_KS7 = uint64_t(1) << 0;
    static constexpr uint64_t MATERIAL_TEXTURE_ALPHA_MASK = uint64_t(7) << 1;
    static constexpr uint64_t MATERIAL_BATCH_FLAG_4 = uint64_t(1) << 4;
    static constexpr uint64_t MATERIAL_BATCH_FLAG_5 = uint64_t(1) << 5;
    static constexpr uint64_t MATERIAL_CASTS_SHADOWS = uint64_t(1) << 7;
    static constexpr uint64_t MATERIAL_RECEIVES_SHADOWS = uint64_t(1) << 8;
    static constexpr uint64_t MATERIAL_NOT_DRAWN = uint64_t(1) << 10;
    static constexpr uint64_t MATERIAL_POINT_LIGHT_VERTEX_DATA = uint64_t(1) << 11;
    static constexpr uint64_t MATERIAL_TINT_PASS = uint64_t(1) << 12;
    static constexpr uint64_t MATERIAL_STIPPLE_CUTOUT = uint64_t(1) << 13;
    // The material bits two instances must share to be merged.
    static constexpr uint64_t MATERIAL_COMPARED_BITS = MATERIAL_KS7 | MATERIAL_CASTS_SHADOWS |
                                                       MATERIAL_RECEIVES_SHADOWS | MATERIAL_NOT_DRAWN |
                                                       MATERIAL_STIPPLE_CUTOUT;
    // Part tags feed four bits of the colour passes' sort sequence.
    static constexpr int32_t MAX_SORTED_PART_TAG = 15;
    // Merge limits of CanCombine.
    static constexpr uint32_t MAX_COMBINED_INDICES = 65535;
    static constexpr uint32_t MAX_COMBINED_LABELS = 32;
    static constexpr uint32_t MAX_COMBINED_BONES = 56;

    // Why two instances cannot be merged (CanCombine); 0: they can.
    enum CombineResult : int32_t {
        COMBINE_OK = 0,
        COMBINE_SMOOTH_NORMALS_DIFFER = 1,
        COMBINE_MATERIALS_DIFFER = 2,
        COMBINE_PART_TAGS_DIFFER = 3,
        COMBINE_TOO_MANY_INDICES = 4,
        COMBINE_TOO_MANY_LABELS = 5,
        COMBINE_TOO_MANY_BONES = 8,
        COMBINE_ATLAS_FULL = 9,
    };
    // Draw flag bits.
    static constexpr uint32_t DRAW_INSTANCES = 1u << 3;
    static constexpr uint32_t DRAW_ANIMATED = 1u << 4;
    // The blend mode drawn with alpha-tested faces in the alpha queue.
    static constexpr uint8_t BLEND_MODE_ALPHA = 2;

    // An empty batch from the batch pool; `partCapacity` parts reserved.
    GeometryBatchInstance(Model* pOwner, uint32_t partCapacity);
    // A copy for `pOwner`: the source's batch when `shareBatch`, else a
    // deep copy of it in a new pooled batch.
    GeometryBatchInstance(const GeometryBatchInstance& source, Model* pOwner, bool shareBatch);
    // Takes over the source's batch and parts.
    GeometryBatchInstance(GeometryBatchInstance&& source, Model* pOwner);
    GeometryBatchInstance(const GeometryBatchInstance&) = delete;
    GeometryBatchInstance& operator=(const GeometryBatchInstance&) = delete;
    virtual ~GeometryBatchInstance();

    // Pooled construction (the heap when the pool is full).
    static vmk::unique_ptr<GeometryBatchInstance> Create(Model* pOwner, uint32_t partCapacity);
    static vmk::unique_ptr<GeometryBatchInstance> CreateCopy(const GeometryBatchInstance& source, Model* pOwner,
                                                             bool shareBatch);
    static vmk::unique_ptr<GeometryBatchInstance> CreateMoved(GeometryBatchInstance&& source, Model* pOwner);

    // Replaces the parts by one covering the whole batch: lightness 64,
    // LOD k from 0 to the index count of LOD min(k, LODs - 1), every
    // vertex.
    void InitialisePart(int32_t modelID, int32_t partTag, int32_t materialID);
    // Pairwise up to the shorter list; 0xFFFF stands for -1.
    void RemapMaterialIds(std::span<const uint16_t> oldIDs, std::span<const uint16_t> newIDs);

    // Orders the parts by ascending tag (equal tags keep their order),
    // rebuilds the batch in that order and rewrites the parts' ranges; when
    // any part has a model id of 0 or more, rebuilds the part index ranges
    // (one per run of neighbouring parts with one model id). Tags above
    // MAX_SORTED_PART_TAG are lowered to it with a warning first: the sort
    // sequence has four bits for them. False, changing nothing, when the
    // batch refuses the parts' ranges.
    bool SortParts();
    // Rebuilds the part index ranges from the parts as they stand.
    void RebuildPartRanges();
    // 0 when `other` can be appended to this instance, else the first
    // CombineResult that forbids it. The atlas check is the caller's.
    int32_t CanCombine(const GeometryBatchInstance& other, bool checkSizes, bool ignorePartTags,
                       bool keepAnimationMaps) const;
    // Whether the two draw with the same material settings.
    bool MaterialEquals(const GeometryBatchInstance& other) const;

    // Edits of the batch (shared by every instance of it).
    virtual void TransformByMatrix(const Matrix4x4& matrix);
    virtual void Translate(const Vector3& offset);
    virtual void RotateByQuaternion(const Quaternion& rotation, bool rotateNormals);
    virtual void RotateQuarterTurns(int32_t turns, bool rotateNormals);

    GeometryBatch& GetBatch() const;
    const vmk::shared_ptr<GeometryBatch>& GetBatchHandle() const { return m_batch; }
    Model* GetOwner() const { return m_pOwner; }
    vmk::vector<BatchPartRecord>& GetParts() { return m_parts; }
    const vmk::vector<BatchPartRecord>& GetParts() const { return m_parts; }

    const vmk::vector<PartIndexRange>& GetPartRanges() const { return m_partRanges; }
    int32_t GetLodLevel(int32_t selector) const { return m_lodLevels[size_t(selector)]; }
    void SetLodLevel(int32_t selector, int32_t level) { m_lodLevels[size_t(selector)] = level; }
    const std::array<float, 4>& GetDebugColour() const { return m_debugColour; }
    uint8_t GetAlphaTestThreshold() const { return m_alphaTestThreshold; }
    // Kept only under blend mode 1; the other modes store 0.
    void SetAlphaTestThreshold(uint8_t threshold) { m_alphaTestThreshold = m_blendMode == 1 ? threshold : 0; }

    uint64_t GetMaterialFlags() const { return m_materialFlags; }
    void SetMaterialFlag(uint64_t flag, bool on) { m_materialFlags = on ? (m_materialFlags | flag) : (m_materialFlags & ~flag); }
    uint8_t GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(uint8_t mode) { m_blendMode = mode; }
    uint32_t GetDrawFlags() const { return m_drawFlags; }
    void SetDrawFlag(uint32_t flag, bool on) { m_drawFlags = on ? (m_drawFlags | flag) : (m_drawFlags & ~flag); }
    uint32_t GetViewMask() const { return m_viewMask; }
    void SetViewMask(uint32_t mask) { m_viewMask = mask; }
    AnimationState* GetAnimationState() const { return m_pAnimationState; }
    void SetAnimationState(AnimationState* pState) { m_pAnimationState = pState; }

private:
    vmk::shared_ptr<GeometryBatch> m_batch;
    Model* m_pOwner = nullptr;
    vmk::vector<BatchPartRecord> m_parts;
    uint64_t m_materialFlags = MATERIAL_CASTS_SHADOWS;
    uint8_t m_blendMode = 0;
    uint32_t m_drawFlags = 3;
    uint32_t m_viewMask = 0;
    uint8_t m_alphaTestThreshold = 0;
    AnimationState* m_pAnimationState = nullptr;
    vmk::vector<PartIndexRange> m_partRanges;
    std::array<int32_t, 3> m_lodLevels{};
    std::array<float, 4> m_debugColour{};
};

// A random opaque colour for an instance's debug view: 24 random bits split
// into red, green and blue. Each thread draws from its own generator, so
// models built on worker threads share no state.
std::array<float, 4> RandomDebugColour();

} // namespace zun::graphics
