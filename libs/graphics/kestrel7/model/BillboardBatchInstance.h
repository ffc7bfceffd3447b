#pragma once
// One model's use of a BillboardBatch: a shared handle to the batch, the
// draw parts that divide its indices and vertices by model and material,
// the render material it is drawn with (material flags, blend mode, alpha
// test, shader slots, view mask, texture atlas), the atlas entries of its
// materials, its draw flags, whether the compact vertex layout was uploaded,
// and the animation state of an attached animation. Every Model holds a list
// of them, taken from their pool (heap beyond it); copies may share the
// batch. The model queues each instance into a view's passes
// (AddToRenderPasses); BillboardBatchRenderer draws the items.
//
// The edits change the batch's vertex centres (corner offsets stay, so
// billboards keep their size), so every instance sharing the batch moves;
// each edit but a turn of 0 marks the batch changed.

#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/graphics/kestrel7/materials/MaterialBlendMode.h"
#include "libs/graphics/kestrel7/materials/RenderMaterial.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialEntry.h"
#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/graphics/kestrel7/model/BatchTransformable.h"
#include "libs/graphics/kestrel7/renderer/Drawable.h"
#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"
#include "libs/graphics/kestrel7/renderer/RenderItem.h"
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
class BillboardBatchRenderItem;
class EffectManager;
class Model;
class ModelVisibilityList;
class ShaderSlot;
class TextureAtlas;
class TextureAtlasReference;
struct MaterialSettings;

// The render material of a billboard batch instance: the shared material
// part, the definition it was made from and the atlas holding its textures.
class BillboardRenderMaterial : public RenderMaterial {
public:
    BillboardRenderMaterial();
    BillboardRenderMaterial(const BillboardRenderMaterial&) = default;
    BillboardRenderMaterial& operator=(const BillboardRenderMaterial&) = default;
    ~BillboardRenderMaterial() override;

    uint8_t GetBlendModeIndex() const { return GetBlendMode() != nullptr ? GetBlendMode()->m_queueIndex : 0; }

    uint32_t m_definitionId = 0;
    vmk::shared_ptr<TextureAtlasReference> m_textureAtlasReference;
};

class BillboardBatchInstance : public BatchTransformable, public Drawable {
public:
    static constexpr uint64_t MATERIAL_KS7 = uint64_t(1) << 0;
    static constexpr uint32_t DRAW_INSTANCES = 1u << 3;
    static constexpr uint32_t DRAW_ANIMATED = 1u << 4;
    // Billboards are drawn in the views of this kind bit.
    static constexpr uint32_t VIEW_MASK_BILLBOARDS = 1u << 4;
    // The sequence byte of the keys of an instance without parts.
    static constexpr uint8_t NO_PART_SEQUENCE = 255;
    // Indices are 16 bits.
    static constexpr uint32_t MAX_COMBINED_INDICES = 65535;

    // Why two instances cannot be combined (CanCombine); 0: they can.
    enum CombineResult : uint8_t {
        COMBINE_OK = 0,
        COMBINE_MATERIALS_DIFFER = 2,
        COMBINE_PART_TAGS_DIFFER = 3,
        COMBINE_TOO_MANY_INDICES = 4,
        COMBINE_TOO_MANY_FACE_LABELS = 6,
        COMBINE_TOO_MANY_BILLBOARD_LABELS = 7,
        COMBINE_TOO_MANY_BONES = 8,
        COMBINE_ATLAS_FULL = 9,
    };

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

    // Takes the material `record` describes: its blend mode (mode 0, and a
    // mode past the three, drawn as 2: billboards blend), definition,
    // alpha-test threshold (blend mode 1 only, else 0); sets up the main
    // pass's defines from the KS7 material bit, then clears that bit;
    // appends the record's atlas entry to the texture list. An invalid
    // record gives blend mode 2 and no atlas entry.
    void ApplyMaterial(const MaterialSettings& record);
    // The main pass's requested defines (KS7 material from material bit 0,
    // the animation defines when the batch has bones) and the billboard
    // view bit.
    void SetupShaderSlots();
    // Writes each part's settings slot (column + 256 x row; 0 for a
    // material not in `slots`) into slot x and y of the vertices its index
    // range names. Index positions or vertices outside the batch are
    // skipped.
    void ApplyMaterialSlots(const vmk::unordered_map<int32_t, uint16_t>& slots);
    // Orders the parts by ascending tag (equal tags keep their order),
    // rebuilds the batch in that order and makes the parts' index and
    // vertex ranges consecutive. False, changing nothing, when the batch
    // refuses the parts' ranges.
    bool SortParts();

    // 0 when `other` can be combined into this instance, else the first
    // CombineResult that forbids it: the render states (blend mode,
    // definition, threshold, KS7 bit), the first parts' tags (unless
    // ignored), with `checkCapacity` the index count and, with
    // `checkAnimation` too, the bone, face-label and billboard-label counts,
    // and last whether `pAtlas` (when given) takes both texture lists.
    uint8_t CanCombine(const BillboardBatchInstance& other, bool checkCapacity, bool ignorePartTag,
                       bool checkAnimation, TextureAtlas* pAtlas) const;
    // Joins `other` into this instance: its batch is appended to this one
    // (see BillboardBatch::Append), its parts follow this one's (a part
    // equal to the last in model id, tag, both materials and lightness
    // extends it), its texture list is appended; the shader slots are
    // emptied. `other` is left unchanged. False, changing nothing, when the
    // batch refuses the other's.
    bool Combine(const BillboardBatchInstance& other, bool keepAnimation);

    // Queues the instance into the passes of the view it takes part in:
    // the depth passes (3, 9) in blend mode 0 only, into queue 0; the main
    // pass into queue 2 in blend mode 2, else 0. `pVisibility` is the
    // caller's part visibility list (sorted by model id), or null. Another
    // pass type stops the program.
    void AddToRenderPasses(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                           EffectManager& effects, const ModelVisibilityList* pVisibility);
    // Adjusts the slot's defines to the scene and the batch's layout,
    // fetches its shader and packs the key: tag 2, the view depth, the
    // first part's tag as sequence (NO_PART_SEQUENCE without parts), the
    // slot's shader id (0 while it has none).
    DrawableSortKey MakeSortKey(ShaderSlot& slot, int32_t keyType, float viewDepth, const EffectManager& effects,
                                RendererSet& renderers);
    // Instances are queued by their model (AddToRenderPasses), not by the
    // scene.
    void AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                         SceneEffects& effects) override;
    // In the main pass, while the billboard-bounds switch is on, hands the
    // batch's box in world space to the default debug collector (when one
    // is registered).
    void DebugDraw(uint32_t renderPassType, const SceneViewData& view) override;
    // The program-wide billboard-bounds switch; off until the debug layer
    // turns it on.
    static void SetBoundsDebugDraw(bool on);
    static bool IsBoundsDebugDrawOn();
    static constexpr uint32_t BOUNDS_DEBUG_COLOUR = 0xFFA0A0FFu;
    static constexpr uint32_t BOUNDS_DEBUG_FLAGS = 3;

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

    BillboardRenderMaterial& GetRenderMaterial() { return m_renderMaterial; }
    const BillboardRenderMaterial& GetRenderMaterial() const { return m_renderMaterial; }
    const vmk::vector<TextureAtlasMaterialEntry>& GetTextureList() const { return m_textureList; }
    const TextureAtlasReference* GetTextureAtlasReference() const { return m_renderMaterial.m_textureAtlasReference.get(); }
    void SetTextureAtlasReference(vmk::shared_ptr<TextureAtlasReference> reference)
    {
        m_renderMaterial.m_textureAtlasReference = std::move(reference);
    }

    uint64_t GetMaterialFlags() const { return m_renderMaterial.GetMaterialFlags(); }
    void SetMaterialFlags(uint64_t flags) { m_renderMaterial.SetMaterialFlags(flags); }
    uint8_t GetBlendMode() const { return m_renderMaterial.GetBlendModeIndex(); }
    void SetBlendMode(uint8_t mode) { m_renderMaterial.SetBlendMode(&MaterialBlendMode::Get(mode)); }
    uint8_t GetAlphaTestThreshold() const { return m_renderMaterial.GetAlphaTestThreshold(); }
    uint32_t GetDrawFlags() const { return static_cast<uint32_t>(Drawable::GetDrawFlags()); }
    void SetDrawFlag(uint32_t flag, bool on)
    {
        const uint32_t flags = GetDrawFlags();
        SetDrawFlags(static_cast<int32_t>(on ? (flags | flag) : (flags & ~flag)));
    }
    uint32_t GetViewMask() const { return m_renderMaterial.GetViewMask(); }
    void SetViewMask(uint32_t mask) { m_renderMaterial.SetViewMask(mask); }
    // Whether the batch was uploaded in the compact layout; the slots'
    // LOW_PRECISION define follows it.
    bool IsLowPrecision() const { return m_lowPrecision; }
    void SetLowPrecision(bool on);
    AnimationState* GetAnimationState() const { return m_pAnimationState; }
    void SetAnimationState(AnimationState* pState) { m_pAnimationState = pState; }
    // The bone and label transforms the renderer uploads for a batch with
    // bones; copies and moves start without values.
    VertexTransformData& GetVertexTransforms() { return m_vertexTransforms; }

private:
    vmk::shared_ptr<BillboardBatch> m_batch;
    Model* m_pOwner = nullptr;
    BillboardRenderMaterial m_renderMaterial;
    vmk::vector<TextureAtlasMaterialEntry> m_textureList;
    vmk::vector<BatchPartRecord> m_parts;
    bool m_lowPrecision = false;
    AnimationState* m_pAnimationState = nullptr;
    VertexTransformData m_vertexTransforms;
};

// The render item a billboard batch instance queues for one pass: its draw
// flags, the view depth of its key, the caller's part visibility list and
// the instance. Items come from a pool of 512 made on first use, the heap
// beyond it. Drawing thread only.
class BillboardBatchRenderItem final : public RenderItem {
public:
    static constexpr int32_t POOL_CAPACITY = 512;

    BillboardBatchRenderItem(uint32_t drawFlags, float viewDepth, const ModelVisibilityList* pVisibility,
                             BillboardBatchInstance* pInstance);

    // From the pool while it has room, else from the heap.
    static BillboardBatchRenderItem* Create(uint32_t drawFlags, float viewDepth,
                                            const ModelVisibilityList* pVisibility,
                                            BillboardBatchInstance* pInstance);
    // Items of the pool now in use.
    static int32_t GetPooledCount();
    bool IsPooled() const;

    void Release() override;
    void Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
              uint32_t renderPassType, SceneEffects& effects) override;
    KindRenderer* GetRenderer(RendererSet& renderers) override;

    uint32_t GetDrawFlags() const { return m_drawFlags; }
    float GetViewDepth() const { return m_viewDepth; }
    const ModelVisibilityList* GetVisibility() const { return m_pVisibility; }
    BillboardBatchInstance* GetInstance() const { return m_pInstance; }

private:
    uint32_t m_drawFlags;
    float m_viewDepth;
    const ModelVisibilityList* m_pVisibility;
    BillboardBatchInstance* m_pInstance;
};

} // namespace zun::graphics
