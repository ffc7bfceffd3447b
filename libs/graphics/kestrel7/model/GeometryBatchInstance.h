#pragma once
// One model's use of a GeometryBatch: a shared handle to the batch, the
// draw parts into which its indices are cut, the render material it is drawn
// with (material flags, blend mode, shader slots, texture atlas), its draw
// flags and the animation state of an attached animation. Every Model holds a list of them, taken from their
// pool (heap beyond it); copies may share the batch.
//
// The edits forward to the batch, so every instance that shares it moves.

#include "libs/graphics/kestrel7/materials/MaterialBlendMode.h"
#include "libs/graphics/kestrel7/materials/RenderMaterial.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialEntry.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/graphics/kestrel7/model/BatchTransformable.h"
#include "libs/graphics/kestrel7/model/PartIndexRange.h"
#include "libs/graphics/kestrel7/renderer/Drawable.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/primitives/OrientedBox.h"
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
class GeometryBatchRenderItem;
class Model;
class ModelArena;
class ModelVisibilityList;
class TextureAtlasReference;

// When an instance is drawn, against the scene's TEXTURE_ALBEDO_GLOBAL.
enum class MaterialVisibility : uint8_t {
    ALWAYS = 0,
    ONLY_WITH_GLOBAL_ALBEDO = 1,
    ONLY_WITHOUT_GLOBAL_ALBEDO = 2,
};

// The render material of a geometry batch instance: the shared material
// part and what only geometry needs (refraction, the visibility condition,
// the atlas holding its textures).
class GeometryRenderMaterial : public RenderMaterial {
public:
    GeometryRenderMaterial();
    GeometryRenderMaterial(const GeometryRenderMaterial&) = default;
    GeometryRenderMaterial& operator=(const GeometryRenderMaterial&) = default;
    ~GeometryRenderMaterial() override;

    // Empties the shader slots.
    void ResetShaders() override;

    // Takes the settings of `definition`: the blend mode (mode 2 when
    // `forceBlendMode2`), material flag bits 0-9, 12 and 13 (bits 4 and 5
    // cleared for KS7 materials; bits 10 and 11 kept), the definition, the
    // alpha-test threshold (blend mode 1 only), environment texture,
    // viewport map mode, refraction and visibility condition. Refracting
    // materials draw in blend mode 0.
    void Set(const MaterialSettings& definition, bool forceBlendMode2);

    uint8_t GetBlendModeIndex() const { return GetBlendMode() != nullptr ? GetBlendMode()->m_queueIndex : 0; }
    bool IsRefracting() const { return m_refractionStrength > 0.0f || m_refractionOffset > 0.0f; }

    uint32_t m_definitionId = 0;
    float m_refractionStrength = 0.0f;
    float m_refractionIndexRatio = 1.52f;
    float m_refractionOffset = 0.0f;
    MaterialVisibility m_visibility = MaterialVisibility::ALWAYS;
    vmk::shared_ptr<TextureAtlasReference> m_textureAtlasReference;
};

class GeometryBatchInstance : public BatchTransformable, public Drawable {
public:
    // Material flag bits.
    static constexpr uint64_t MATERIAL_KS7 = uint64_t(1) << 0;
    static constexpr uint64_t MATERIAL_TEXTURE_ALPHA_MASK = uint64_t(7) << 1;
    static constexpr uint64_t MATERIAL_BATCH_FLAG_4 = uint64_t(1) << 4;
    static constexpr uint64_t MATERIAL_BATCH_FLAG_5 = uint64_t(1) << 5;
    static constexpr uint64_t MATERIAL_CASTS_SHADOWS = uint64_t(1) << 7;
    static constexpr uint64_t MATERIAL_RECEIVES_SHADOWS = uint64_t(1) << 8;
    static constexpr uint64_t MATERIAL_BATCH_FLAG_9 = uint64_t(1) << 9;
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
    // The material bits a definition sets (the others are the model's).
    static constexpr uint64_t MATERIAL_DEFINITION_BITS = 0x33FF;
    // Draw flag bits; bits 0 and 1 mirror material bits 7 and 8.
    static constexpr uint32_t DRAW_CASTS_SHADOWS = 1u << 0;
    static constexpr uint32_t DRAW_RECEIVES_SHADOWS = 1u << 1;
    static constexpr uint32_t DRAW_INSTANCES = 1u << 3;
    static constexpr uint32_t DRAW_ANIMATED = 1u << 4;
    // The blend mode drawn with alpha-tested faces in the alpha queue.
    static constexpr uint8_t BLEND_MODE_ALPHA = 2;

    // An empty batch from the batch pool; `partCapacity` parts reserved.
    GeometryBatchInstance(Model* pOwner, uint32_t partCapacity);
    // A copy for `pOwner`: the source's batch when `shareBatch`, else a
    // deep copy of it in a new pooled batch, its arrays in `arena` when
    // given and roomy enough (see ModelArena.h).
    GeometryBatchInstance(const GeometryBatchInstance& source, Model* pOwner, bool shareBatch,
                          const vmk::shared_ptr<ModelArena>& arena = {});
    // Takes over the source's batch and parts.
    GeometryBatchInstance(GeometryBatchInstance&& source, Model* pOwner);
    GeometryBatchInstance(const GeometryBatchInstance&) = delete;
    GeometryBatchInstance& operator=(const GeometryBatchInstance&) = delete;
    virtual ~GeometryBatchInstance();

    // Pooled construction (the heap when the pool is full).
    static vmk::unique_ptr<GeometryBatchInstance> Create(Model* pOwner, uint32_t partCapacity);
    static vmk::unique_ptr<GeometryBatchInstance> CreateCopy(const GeometryBatchInstance& source, Model* pOwner,
                                                             bool shareBatch,
                                                             const vmk::shared_ptr<ModelArena>& arena = {});
    static vmk::unique_ptr<GeometryBatchInstance> CreateMoved(GeometryBatchInstance&& source, Model* pOwner);

    // Replaces the parts by one covering the whole batch: lightness 64,
    // LOD k from 0 to the index count of LOD min(k, LODs - 1), every
    // vertex.
    void InitialisePart(int32_t modelID, int32_t partTag, int32_t materialID);
    // Takes the material `pDefinition` describes (see
    // GeometryRenderMaterial::Set), adds its atlas entry to the texture list
    // and rewrites byte 7 (batch flags) of every vertex from the material:
    // bit 3 for material bit 9 or blend modes 1 and 2, bits 4-5 from
    // material bits 4-5, bits 0-2 from material bits 1-3; when all are 0
    // the vertices are left alone. Without a valid definition only the
    // blend mode changes, to 2.
    void ApplyMaterial(const MaterialSettings* pDefinition, bool forceBlendMode2);
    // Writes the vertex colours of every part from its lightness and its
    // material's colour amount and brightness (0 and 0 for a material the
    // table does not hold); without parts, the whole LOD-0 list with
    // lightness 64.
    void ApplyColours(const MaterialSettingsTable& materials);
    // The colour amount a material record gives: its byte, or for KS7
    // records 255 - 255 x its fraction, held to 0..255.
    static int32_t MaterialColourAmount(const MaterialSettings& record);
    // Clears material bits 4, 5 and 9, then for each part whose material the
    // table holds sets bit 9 from it and, for non-KS7 materials, bits 4 and
    // 5; writes each part's settings slot (column + 256 x row; 0 for a
    // material not in `slots`) into the settings bytes of the vertices its
    // LOD-0 indices use.
    void ApplyMaterialSlots(const MaterialSettingsTable& materials,
                            const vmk::unordered_map<int32_t, uint16_t>& slots);
    // Appends `other`'s batch and parts: a part equal to the last one in
    // model id, tag, material and lightness extends it, others are added
    // with their ranges moved past this batch's. Material flags are ORed,
    // texture lists joined, shader slots emptied. False, changing nothing,
    // when the batch refuses the other's (too many vertices or ids). This
    // batch must hold vertices.
    bool Append(const GeometryBatchInstance& other, bool keepAnimationMaps);
    // Append without rebuilding the part index ranges, for a caller that
    // appends many instances in a row (each rebuild walks every part, so a
    // rebuild per append grows with the square of the parts): it calls
    // RebuildPartRanges after its last append that succeeded.
    bool AppendKeepingRanges(const GeometryBatchInstance& other, bool keepAnimationMaps);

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
    void TransformByMatrix(const Matrix4x4& matrix) override;
    void Translate(const Vector3& offset) override;
    void RotateByQuaternion(const Quaternion& rotation, bool rotateNormals) override;
    void RotateQuarterTurns(int32_t turns, bool rotateNormals) override;

    GeometryBatch& GetBatch() const;
    const vmk::shared_ptr<GeometryBatch>& GetBatchHandle() const { return m_batch; }
    Model* GetOwner() const { return m_pOwner; }
    vmk::vector<BatchPartRecord>& GetParts() { return m_parts; }
    const vmk::vector<BatchPartRecord>& GetParts() const { return m_parts; }

    const vmk::vector<PartIndexRange>& GetPartRanges() const { return m_partRanges; }
    GeometryRenderMaterial& GetRenderMaterial() { return m_material; }
    const GeometryRenderMaterial& GetRenderMaterial() const { return m_material; }
    const vmk::vector<TextureAtlasMaterialEntry>& GetTextureList() const { return m_textureList; }
    const TextureAtlasReference* GetTextureAtlasReference() const { return m_material.m_textureAtlasReference.get(); }
    void SetTextureAtlasReference(vmk::shared_ptr<TextureAtlasReference> reference)
    {
        m_material.m_textureAtlasReference = std::move(reference);
    }
    // Draw flag bits 0 and 1 from material bits 7 and 8.
    void RefreshDrawFlags();

    // Fills the requested defines of the slots of passes 0, 2, 3, 4, 5, 8
    // and 9 from the material, the atlas and `animated`, and sets the view
    // mask to those passes (0x33D). `deviceFeatureLevel` is the render
    // device's: above 2 the colour passes may map the environment.
    void SetupShaderSlots(bool animated, int32_t deviceFeatureLevel);

    // Queues the instance into every pass of the view it takes part in:
    // chooses levels of detail, adjusts each pass's defines, fetches its
    // shader and appends an item with its sort key. `instanceIndex` is the
    // instance's place in its model's list; `pVisibility` the caller's part
    // visibility list (sorted by model id), or null. A pass type the
    // instance does not take (1, 6, 7, 10 or more) stops the program.
    void AddToRenderPasses(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                           SceneEffects& effects, const ModelVisibilityList* pVisibility, uint8_t instanceIndex);

    // A render item of this instance, from the items' pool (the heap when
    // it is full).
    GeometryBatchRenderItem* CreateRenderItem(const OrientedBox& box, float viewDepth,
                                              const ModelVisibilityList* pVisibility, int32_t lodLevel,
                                              bool tintStage);

    // Instances are queued by their model (AddToRenderPasses), not by the
    // scene.
    void AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                         SceneEffects& effects) override;
    int32_t GetLodLevel(int32_t selector) const { return m_lodLevels[size_t(selector)]; }
    void SetLodLevel(int32_t selector, int32_t level) { m_lodLevels[size_t(selector)] = level; }
    const std::array<float, 4>& GetDebugColour() const { return m_debugColour; }
    uint8_t GetAlphaTestThreshold() const { return m_material.GetAlphaTestThreshold(); }
    // Kept only under blend mode 1; the other modes store 0.
    void SetAlphaTestThreshold(uint8_t threshold)
    {
        m_material.SetAlphaTestThreshold(GetBlendMode() == 1 ? threshold : 0);
    }

    uint64_t GetMaterialFlags() const { return m_material.GetMaterialFlags(); }
    void SetMaterialFlag(uint64_t flag, bool on);
    uint8_t GetBlendMode() const { return m_material.GetBlendModeIndex(); }
    void SetBlendMode(uint8_t mode) { m_material.SetBlendMode(&MaterialBlendMode::Get(mode)); }
    uint32_t GetDrawFlags() const { return static_cast<uint32_t>(Drawable::GetDrawFlags()); }
    void SetDrawFlag(uint32_t flag, bool on)
    {
        const uint32_t flags = GetDrawFlags();
        SetDrawFlags(static_cast<int32_t>(on ? (flags | flag) : (flags & ~flag)));
    }
    uint32_t GetViewMask() const { return m_material.GetViewMask(); }
    void SetViewMask(uint32_t mask) { m_material.SetViewMask(mask); }
    AnimationState* GetAnimationState() const { return m_pAnimationState; }
    void SetAnimationState(AnimationState* pState) { m_pAnimationState = pState; }

private:
    vmk::shared_ptr<GeometryBatch> m_batch;
    Model* m_pOwner = nullptr;
    GeometryRenderMaterial m_material;
    vmk::vector<TextureAtlasMaterialEntry> m_textureList;
    vmk::vector<BatchPartRecord> m_parts;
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
