#pragma once
// One model's use of a GeometryBatch: a shared handle to the batch, the
// draw parts into which its indices are cut, the material flags and blend
// mode it is drawn with, its draw flags and the animation state of an
// attached animation. Every Model holds a list of them, taken from their
// pool (heap beyond it); copies may share the batch.
//
// The edits forward to the batch, so every instance that shares it moves.

#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Quaternion.h"
#include "libs/math/Vector.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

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
    static constexpr uint64_t MATERIAL_CASTS_SHADOWS = uint64_t(1) << 7;
    static constexpr uint64_t MATERIAL_RECEIVES_SHADOWS = uint64_t(1) << 8;
    static constexpr uint64_t MATERIAL_NOT_DRAWN = uint64_t(1) << 10;
    static constexpr uint64_t MATERIAL_POINT_LIGHT_VERTEX_DATA = uint64_t(1) << 11;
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
    AnimationState* m_pAnimationState = nullptr;
};

} // namespace zun::graphics
