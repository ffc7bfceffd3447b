#pragma once
// The engine's runtime model: the geometry and billboard batch instances
// decoded from one or more model packets, the particle attachment points,
// the bounds, transforms, tints and fade values, and how far the model has
// been built (ModelConstructedState).
//
// A build job of the scene layer decodes and edits the model on a worker
// while no other thread sees it (Decode, the edits between StartTransform
// and EndTransform, Append); the main thread then uploads it once and
// reads it every frame. Batch instances and particle sources come from
// fixed pools with a heap fallback; copies made with SHARE_BATCHES share
// the batches (and their GPU buffers) of the source.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/AnimationModel.h"
#include "libs/graphics/kestrel7/effects/irradiance/IrradianceEffect.h"
#include "libs/graphics/kestrel7/model/ModelConstructedState.h"
#include "libs/graphics/kestrel7/model/ModelCopyMode.h"
#include "libs/graphics/kestrel7/model/ModelDecodeStatus.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Quaternion.h"
#include "libs/math/Vector.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zun::graphicutils {
struct TextureAtlasDesc;
enum class TextureAtlasUsage : int32_t;
} // namespace zun::graphicutils

namespace zun::graphics {

class AnimationState;
class BillboardBatchInstance;
class GeometryBatchInstance;
class GroundHeightSource;
class ModelParticleSource;
class ModelArena;
class ModelVisibilityList;
class ParticleManager;
class ParticleSystem;
class RendererSet;
class SceneEffects;
class SceneRenderQueues;
class SceneViewData;
class TextureAtlasManager;
class TextureAtlasReference;
struct MaterialSettingsTable;

class Model final : public AnimationModel {
public:
    // Average rest position of the vertices of one bone.
    struct BoneCentre {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        int32_t count = 0;
    };

    // The fade animation the scene layer keeps on the model.
    struct FadeRecord {
        uint64_t startTime = 0;
        float startValue = 0.0f;
        uint64_t endTime = 0;
        float endValue = 0.0f;
    };

    using GeometryInstanceHandle = vmk::unique_ptr<GeometryBatchInstance>;
    using BillboardInstanceHandle = vmk::unique_ptr<BillboardBatchInstance>;
    using ParticleSourceHandle = vmk::shared_ptr<ModelParticleSource>;

    // An empty model: state NONE, empty box, no transform id.
    Model();
    // A copy of `source` (see ModelCopyMode). The copy keeps the source's
    // state; an uploaded source gives a prepared copy whose batches are
    // uploaded again unless they are shared. With `upload` false (a copy
    // made off the main thread) an uploaded source gives a copy at
    // DATA_MAT_AND_ATLAS that creates no GPU object: the main thread
    // finishes it with Upload. With an `arena`, the geometry batches that
    // are copied take their arrays from it while it has room: a caller that
    // copies many models only to merge and drop them measures one arena for
    // all of them (see ModelArena.h).
    Model(const Model& source, ModelCopyMode mode, bool upload = true, const vmk::shared_ptr<ModelArena>& arena = {});
    ~Model() override;

    // Decodes one model packet into the batch-instance and particle-source
    // lists, replacing what they held, and moves to DATA with a new
    // transform id. A malformed packet is refused whole with one warning:
    // the model is left exactly as it was. Other members are untouched.
    ModelDecodeStatus Decode(CheckedPacket& packet);

    // Moves the batch instances and particle sources of `source` into this
    // model and empties it; needs this model's transform bracket open.
    void Append(Model& source);

    // Gives every draw part (and, when asked, every particle source) that
    // carries the current model id the new one; parts merged in from other
    // models keep theirs.
    void SetModelID(uint32_t modelID, bool includeParticleSources);
    void SetSmoothNormals(bool smooth);
    // Writes the map level and each vertex's tile position into the
    // vertices of every geometry draw part (a tile is 512 world units).
    void SetTilePositions(uint8_t level, uint8_t originTileX, uint8_t originTileZ, uint8_t minTileX,
                          uint8_t minTileZ, uint8_t sizeX, uint8_t sizeZ);
    // Has every geometry batch build its packed vertex data; before Upload.
    void PackVertexData();

    // Whether the renderer core could take an upload now: always false.
    bool CanUpload(const void* ks7Core) const;
    // Needs DATA_MAT_AND_ATLAS: prepares the instances, creates the GPU
    // buffers and moves to DATA_MAT_ATLAS_AND_UPLOADED.
    void Upload();
    void PrepareInstances();
    void UploadBatches();

    void SetTint(const Vector4& colour, float amount);
    void SetSecondaryTint(const Vector4& colour, float amount);
    void SetTintFallbackColour(const Vector4& colour) { m_tintFallbackColour = colour; }
    void SetPointLightVertexData(bool enabled);
    void SetInstancesFlag(bool enabled);
    bool HasFlaggedInstances() const;
    void AttachAnimation(AnimationState& state);
    void DetachAnimation();
    // The tile-aligned ground rectangle of a model of `sizeX` x `sizeZ`
    // tiles centred at `position`.
    void SetFootprint(const Vector3& position, int32_t sizeX, int32_t sizeZ);

    // Edits (between StartTransform and EndTransform; the bracket's own
    // calls and the bounds are the exceptions).
    void StartTransform();
    void EndTransform(bool transformed);
    void Transform(const Matrix4x4& matrix);
    void Translate(const Vector3& offset);
    void Rotate(const Quaternion& rotation, bool rotateNormals);
    void RotateQuarterTurns(int32_t turns, bool flag);
    void Scale(const Vector3& factors);
    void MirrorZ();
    void Recolour(uint16_t from, uint16_t to);
    void RecolourPalette(std::span<const uint16_t> from, std::span<const uint16_t> to);
    void RetextureLists(std::span<const uint16_t> from, std::span<const uint16_t> to);
    void Retexture(uint16_t from, uint16_t to);
    void ScaleLightness(uint16_t amount);
    void BlendHSL(int32_t hue, int32_t saturation, int32_t lightness, uint8_t amount);
    void CalculateBounds();

    // Material steps of the build: each instance takes the record of its
    // first part's (first) material (geometry batches with face alphas
    // blend in mode 2) and the model is DATA_AND_MAT; the parts of each
    // instance are sorted by tag; vertex colours are written from the
    // records.
    void ApplyMaterials(const MaterialSettingsTable& materials);
    // Merges compatible instances, geometry with geometry and billboards
    // with billboards: each list is ordered by blend mode, then by the first
    // part's tag (-1 without parts), and every instance takes each later
    // one that can be combined into it and whose textures fit this thread's
    // test atlas (of `atlasDesc`, the model's usage and
    // `compressedTextures`) together with its own. A row of blend mode 2
    // stops at the first instance of other materials.
    void MergeInstancesByMaterial(const graphicutils::TextureAtlasDesc& atlasDesc, bool compressedTextures);
    void SortDrawParts();
    void ApplyMaterialColours(const MaterialSettingsTable& materials);

    // The atlas step (main thread): puts the textures of every material
    // into atlases of the model's usage (the uncompressed usage only when
    // the model asks for it and `compressedTextures` is false) and keeps
    // the references: one for the whole model when this thread's test
    // atlas takes every instance's entries and the manager finds an atlas
    // for them, else one per instance (billboard instances first, then
    // geometry instances; an entry stays empty for a list no atlas takes).
    // Then stamps each material's settings slot into the vertices (and,
    // with bit 0 of `flags`, writes the vertex colours again); the model is
    // DATA_MAT_AND_ATLAS.
    void CreateAtlasReferences(const MaterialSettingsTable& materials, TextureAtlasManager& manager, int32_t flags,
                               bool compressedTextures);
    // The manager's reference for the entries of `ids` (-1: the default
    // entry; others by their records and the model's entry flag), sorted.
    // Empty for an empty list or one no atlas takes.
    vmk::shared_ptr<TextureAtlasReference> GetAtlasReferenceForMaterialIDs(TextureAtlasManager& manager,
                                                                           graphicutils::TextureAtlasUsage usage,
                                                                           std::span<const int32_t> ids) const;
    // Shares `other`'s references.
    void TakeAtlasReferencesFromModels(const Model& other);
    // One reference holding the materials of the first reference of every
    // model named by the combined model hashes; a model missing from
    // `models` stops the program. A single source's reference is shared;
    // several are merged into a reference of this model's own.
    void TakeAtlasReferencesFromModels(const vmk::unordered_map<uint32_t, const Model*>& models);
    // Releases the model's references and shares every non-empty one of
    // `references`.
    void CopyAtlasReferences(std::span<const vmk::shared_ptr<TextureAtlasReference>> references);
    std::span<const vmk::shared_ptr<TextureAtlasReference>> GetTextureAtlasReferences() const
    {
        return m_textureAtlasReferences;
    }

    // Queues every billboard instance, then every geometry instance (with
    // its place in the model), into the passes of `view`; only an uploaded
    // model (DATA_MAT_ATLAS_AND_UPLOADED) queues anything.
    void AddDrawables(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                      SceneEffects& effects, const ModelVisibilityList* pVisibility = nullptr);
    // The material ids of every draw part (billboard parts' two, then
    // geometry parts'), ascending, each once.
    vmk::vector<int32_t> GetMaterialIDs() const;
    // Places every vertex and particle point on the ground under it
    // (heights from `ground`); an invalid box (an empty model) is left
    // alone.
    void FitToGround(int32_t contourType, int32_t contourParameter, int32_t sizeX, int32_t sizeZ,
                     uint8_t rotation, const GroundHeightSource& ground, int32_t baseHeight);
    // Every frame: moves the emitters by their labels' transforms (when an
    // animation state is given) and the world matrix and hands them to the
    // particle systems of this model (found or created in `systems`), then
    // gives every system the effectors' world points and the world axes. An
    // emitter whose labels cannot be transformed is skipped this frame, and
    // one listed hidden in the visibility list is passed on as disabled.
    // Defined with the particle systems (the particle library), which
    // programs that call it link.
    void UpdateParticleSources(ParticleManager& manager, const MaterialSettingsTable& materials,
                               std::vector<vmk::unique_ptr<ParticleSystem>>& systems, const Matrix4x4& world,
                               AnimationState* animation, const ModelVisibilityList* visibility, bool sticky);
    void CalculateBoneCentres();
    void UnifySeamBones();

    // AnimationModel.
    uint32_t GetSerialNumber() const override { return static_cast<uint32_t>(m_transformID); }
    ModelConstructedState GetConstructedState() const override { return m_constructedState; }
    bool IsTransformed() const override;
    bool TransformStarted() const override { return m_transformStarted; }
    std::span<const LabelCentre> GetLabelTable() const override { return {}; }

    bool IsEmptyModel() const;
    bool HasAlphaFaces() const;
    bool HasOpaqueFaces() const;
    bool IsUploaded() const { return m_uploaded; }

    const AABB& GetAABB() const { return m_aabb; }
    const Matrix4x4& GetLocalTransform() const { return m_localTransform; }
    void SetLocalTransform(const Matrix4x4& transform) { m_localTransform = transform; }
    const Matrix4x4& GetWorldTransform() const { return m_worldTransform; }
    const Matrix4x4& GetParentTransform() const { return m_parentTransform; }
    // The scene node's transform; the world transform follows it.
    void SetParentTransform(const Matrix4x4& transform);
    const Vector4& GetTintColour() const { return m_tintColour; }
    float GetTintAmount() const { return m_tintAmount; }
    // Above 0: the tint is the model's own and does not pass on to the
    // model that replaces it in an animated model.
    float GetTintHold() const { return m_tintHold; }
    void SetTintHold(float hold) { m_tintHold = hold; }
    const Vector4& GetSecondaryTintColour() const { return m_secondaryTintColour; }
    float GetSecondaryTintAmount() const { return m_secondaryTintAmount; }
    const Vector4& GetTintFallbackColour() const { return m_tintFallbackColour; }
    float GetObjectShadowAttenuation() const { return m_objectShadowAttenuation; }
    void SetObjectShadowAttenuation(float value) { m_objectShadowAttenuation = value; }
    int32_t GetPointLightLevel() const { return m_pointLightLevel; }
    void SetPointLightLevel(int32_t level) { m_pointLightLevel = level; }
    const Vector4& GetFootprint() const { return m_footprint; }
    int32_t GetTransformID() const { return m_transformID; }
    uint32_t GetModelID() const { return m_modelID; }
    uint32_t GetModelHash() const { return m_modelHash; }
    void SetModelHash(uint32_t hash) { m_modelHash = hash; }
    const vmk::vector<uint32_t>& GetCombinedModelHashes() const { return m_combinedModelHashes; }
    void SetCombinedModelHashes(std::span<const uint32_t> hashes)
    {
        m_combinedModelHashes.assign(hashes.begin(), hashes.end());
    }
    vmk::vector<uint32_t>& GetModelValues() { return m_modelValues; }
    const vmk::vector<uint32_t>& GetModelValues() const { return m_modelValues; }
    FadeRecord& GetFadeRecord() { return m_fadeRecord; }
    float GetFade() const { return m_fade; }
    void SetFade(float fade) { m_fade = fade; }
    // The diffuse ambient light the model is drawn with.
    const IrradianceSHCoefs& GetIrradiance() const { return m_irradiance; }
    void SetIrradiance(const IrradianceSHCoefs& irradiance) { m_irradiance = irradiance; }
    bool GetUseUncompressedAtlas() const { return m_useUncompressedAtlas != 0; }
    void SetUseUncompressedAtlas(bool use) { m_useUncompressedAtlas = use ? 1 : 0; }
    uint8_t GetAtlasEntryFlag() const { return m_atlasEntryFlag; }
    void SetAtlasEntryFlag(uint8_t flag) { m_atlasEntryFlag = flag; }

    std::span<const GeometryInstanceHandle> GetGeometryInstances() const { return m_geometryBatchInstances; }
    std::span<const BillboardInstanceHandle> GetBillboardInstances() const { return m_billboardBatchInstances; }
    std::span<const ParticleSourceHandle> GetParticleEmitters() const { return m_particleEmitters; }
    std::span<const ParticleSourceHandle> GetParticleEffectors() const { return m_particleEffectors; }
    std::span<const BoneCentre> GetBoneCentres() const { return m_boneCentres; }

    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

private:
    // Tests set the construction state that later build steps reach.
    friend struct ModelTestAccess;
    // Merging placed models fills a destination model's lists directly.
    friend class ModelCombineHelper;

    void AssertTransformStarted() const;
    // Replaces every geometry face colour and billboard colour c by
    // edit(c).
    template <class EDIT>
    void ForEachColour(EDIT&& edit);

    AABB m_aabb;
    Matrix4x4 m_worldTransform = Matrix4x4::Identity();
    Matrix4x4 m_parentTransform = Matrix4x4::Identity();
    Matrix4x4 m_localTransform = Matrix4x4::Identity();
    Vector4 m_tintFallbackColour;
    Vector4 m_tintColour;
    float m_tintHold = 0.0f;
    float m_tintAmount = 0.0f;
    Vector4 m_secondaryTintColour;
    float m_secondaryTintAmount = 0.0f;
    float m_objectShadowAttenuation = 1.0f;
    int32_t m_pointLightLevel = -1;
    Vector4 m_footprint; // min x, min z, max x, max z
    int32_t m_transformID = -1;
    uint32_t m_modelID = 0xFFFFFFFFu;
    uint32_t m_modelHash = 0;
    vmk::vector<uint32_t> m_combinedModelHashes;
    vmk::vector<uint32_t> m_modelValues;
    ModelConstructedState m_constructedState = ModelConstructedState::NONE;
    FadeRecord m_fadeRecord;
    float m_fade = -1.0f;
    IrradianceSHCoefs m_irradiance;
    uint8_t m_useUncompressedAtlas = 0;
    uint8_t m_atlasEntryFlag = 0;
    vmk::vector<GeometryInstanceHandle> m_geometryBatchInstances;
    vmk::vector<BillboardInstanceHandle> m_billboardBatchInstances;
    vmk::vector<vmk::shared_ptr<TextureAtlasReference>> m_textureAtlasReferences;
    vmk::vector<ParticleSourceHandle> m_particleEmitters;
    vmk::vector<ParticleSourceHandle> m_particleEffectors;
    vmk::vector<BoneCentre> m_boneCentres;
    // The one-label request of the particle sources' label transforms.
    std::array<BoneMapEntry, 1> m_labelRequests{};
    bool m_transformStarted = false;
    bool m_uploaded = false;
};

} // namespace zun::graphics
