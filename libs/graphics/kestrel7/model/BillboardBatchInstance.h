#pragma once
// One model's use of a BillboardBatch: a shared handle to the batch, the
// draw parts that divide its indices and vertices by model and material,
// the material flags, blend mode and view mask it is drawn with, its draw
// flags, whether the compact vertex layout was uploaded, and the animation
// state of an attached animation. Every Model holds a list of them, taken
// from their pool (heap beyond it); copies may share the batch.
//
// The edits change the batch's vertex centres (corner offsets stay, so
// billboards keep their size), so every instance sharing the batch moves;
// each edit but a turn of 0 marks the batch changed.

#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/graphics/kestrel7/model/BatchTransformable.h"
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
class BillboardBatch;
class Model;

class BillboardBatchInstance : public BatchTransformable {
public:
    static constexpr uint64_t MATERIAL_KS7 = uint64_t(1) << 0;
    static constexpr uint32_t DRAW_INSTANCES = 1u << 3;
    static constexpr uint32_t DRAW_ANIMATED = 1u << 4;

    // An empty batch from the batch pool; `partCapacity` parts reserved.
    BillboardBatchInstance(Model* pOwner, uint32_t partCapacity);
    // A copy for `pOwner`: the source's batch when `shareBatch`, else a
    // deep copy in a new pooled batch.
    BillboardBatchInstance(const BillboardBatchInstance& source, Model* pOwner, bool shareBatch);
    // Takes over the source's batch and parts.
    BillboardBatchInstance(BillboardBatchInstance&& source, Model* pOwner);
    BillboardBatchInstance(const BillboardBatchInstance&) = delete;
    BillboardBatchInstance& operator=(const BillboardBatchInstance&) = delete;
    virtual ~BillboardBatchInstance();

    // Pooled construction (the heap when the pool is full).
    static vmk::unique_ptr<BillboardBatchInstance> Create(Model* pOwner, uint32_t partCapacity);
    static vmk::unique_ptr<BillboardBatchInstance> CreateCopy(const BillboardBatchInstance& source, Model* pOwner,
                                                              bool shareBatch);
    static vmk::unique_ptr<BillboardBatchInstance> CreateMoved(BillboardBatchInstance&& source, Model* pOwner);

    // Replaces the parts by one covering the whole batch: lightness 64,
    // the first index range over every index, the other ranges empty,
    // every vertex.
    void InitialisePart(int32_t modelID, int32_t partTag, int32_t materialID, int32_t secondMaterialID);
    // For each pair i below both lengths, in turn: every part whose first
    // or second material is source[i] takes target[i]; 0xFFFF stands for
    // -1.
    void Retexture(std::span<const uint16_t> sourceIDs, std::span<const uint16_t> targetIDs);

    // Edits of the batch's vertex centres.
    // (x, y, z, 1) times the matrix in row-vector form.
    void TransformByMatrix(const Matrix4x4& matrix) override;
    void Translate(const Vector3& offset) override;
    // The rotation flag has no effect on billboards.
    void RotateByQuaternion(const Quaternion& rotation, bool rotateNormals) override;
    // 1: (x, z) -> (z, -x); 2: (-x, -z); 3: (-z, x); 0 nothing.
    void RotateQuarterTurns(int32_t turns, bool rotateNormals) override;

    BillboardBatch& GetBatch() const;
    const vmk::shared_ptr<BillboardBatch>& GetBatchHandle() const { return m_batch; }
    Model* GetOwner() const { return m_pOwner; }
    vmk::vector<BatchPartRecord>& GetParts() { return m_parts; }
    const vmk::vector<BatchPartRecord>& GetParts() const { return m_parts; }

    uint64_t GetMaterialFlags() const { return m_materialFlags; }
    void SetMaterialFlags(uint64_t flags) { m_materialFlags = flags; }
    uint8_t GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(uint8_t mode) { m_blendMode = mode; }
    uint32_t GetDrawFlags() const { return m_drawFlags; }
    void SetDrawFlag(uint32_t flag, bool on) { m_drawFlags = on ? (m_drawFlags | flag) : (m_drawFlags & ~flag); }
    uint32_t GetViewMask() const { return m_viewMask; }
    void SetViewMask(uint32_t mask) { m_viewMask = mask; }
    // Whether the batch was uploaded in the compact layout (the shaders'
    // LOW_PRECISION define follows it).
    bool IsLowPrecision() const { return m_lowPrecision; }
    void SetLowPrecision(bool on) { m_lowPrecision = on; }
    AnimationState* GetAnimationState() const { return m_pAnimationState; }
    void SetAnimationState(AnimationState* pState) { m_pAnimationState = pState; }

private:
    vmk::shared_ptr<BillboardBatch> m_batch;
    Model* m_pOwner = nullptr;
    vmk::vector<BatchPartRecord> m_parts;
    uint64_t m_materialFlags = 0;
    uint8_t m_blendMode = 0;
    bool m_lowPrecision = false;
    uint32_t m_drawFlags = 4;
    uint32_t m_viewMask = 0;
    AnimationState* m_pAnimationState = nullptr;
};

} // namespace zun::graphics
