#include "libs/graphics/kestrel7/model/Model.h"

#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zun::graphics {

Model::Model() = default;

Model::Model(const Model& source, ModelCopyMode mode, bool upload, const vmk::shared_ptr<ModelArena>& arena)
    : m_aabb(source.m_aabb.GetMin(), source.m_aabb.GetMax())
    , m_worldTransform(source.m_worldTransform)
    , m_parentTransform(source.m_parentTransform)
    , m_localTransform(source.m_localTransform)
    , m_tintFallbackColour(source.m_tintFallbackColour)
    , m_transformID(source.m_transformID)
    , m_modelID(source.m_modelID)
    , m_modelHash(source.m_modelHash)
    , m_combinedModelHashes(source.m_combinedModelHashes)
    , m_constructedState(source.m_constructedState)
    , m_fadeRecord(source.m_fadeRecord)
    , m_fade(source.m_fade)
    , m_irradiance(source.m_irradiance)
    , m_useUncompressedAtlas(source.m_useUncompressedAtlas)
{
    const bool share = mode == ModelCopyMode::SHARE_BATCHES;
    m_geometryBatchInstances.reserve(source.m_geometryBatchInstances.size());
    for (const GeometryInstanceHandle& instance : source.m_geometryBatchInstances) {
        // An uploaded geometry batch keeps only what drawing needs on the
        // CPU: it cannot be copied and uploaded again, so every copy shares
        // its (unchanging) GPU buffers.
        GeometryBatch& batch = instance->GetBatch();
        const bool uploaded = !batch.IsHidden() && batch.IsPositionBufferCreated();
        m_geometryBatchInstances.push_back(GeometryBatchInstance::CreateCopy(*instance, this, share || uploaded, arena));
    }
    m_billboardBatchInstances.reserve(source.m_billboardBatchInstances.size());
    for (const BillboardInstanceHandle& instance : source.m_billboardBatchInstances) {
        m_billboardBatchInstances.push_back(BillboardBatchInstance::CreateCopy(*instance, this, share));
    }
    if (mode != ModelCopyMode::DEEP_COPY_WITHOUT_ATLAS) {
        m_textureAtlasReferences = source.m_textureAtlasReferences;
    }
    m_particleEmitters.reserve(source.m_particleEmitters.size());
    for (const ParticleSourceHandle& emitter : source.m_particleEmitters) {
        m_particleEmitters.push_back(share ? emitter : emitter->Clone());
    }
    m_particleEffectors.reserve(source.m_particleEffectors.size());
    for (const ParticleSourceHandle& effector : source.m_particleEffectors) {
        m_particleEffectors.push_back(share ? effector : effector->Clone());
    }
    if (m_constructedState == ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED && !upload) {
        m_constructedState = ModelConstructedState::DATA_MAT_AND_ATLAS;
    } else if (m_constructedState == ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED) {
        PrepareInstances();
        if (!share) {
            UploadBatches();
        }
    }
    m_modelValues = source.m_modelValues;
    m_boneCentres = source.m_boneCentres;
}

Model::~Model()
{
    // The order the owners expect: sources, then instances (back to their
    // pools), then the plain arrays.
    m_boneCentres.clear();
    m_particleEffectors.clear();
    m_particleEmitters.clear();
    m_billboardBatchInstances.clear();
    m_geometryBatchInstances.clear();
    m_textureAtlasReferences.clear();
}

void Model::AssertTransformStarted() const
{
    ZUN_ASSERT_MSG(m_transformStarted, "m_transformStarted");
}

void Model::Append(Model& source)
{
    AssertTransformStarted();
    if (m_constructedState == ModelConstructedState::NONE) {
        m_constructedState = source.m_constructedState;
    } else if (source.m_constructedState != ModelConstructedState::NONE) {
        m_constructedState = std::min(m_constructedState, source.m_constructedState);
    }
    if (source.m_aabb.IsValid()) {
        m_aabb.Merge(source.m_aabb);
    }
    m_geometryBatchInstances.reserve(m_geometryBatchInstances.size() + source.m_geometryBatchInstances.size());
    for (GeometryInstanceHandle& instance : source.m_geometryBatchInstances) {
        m_geometryBatchInstances.push_back(GeometryBatchInstance::CreateMoved(std::move(*instance), this));
    }
    source.m_geometryBatchInstances.clear();
    m_billboardBatchInstances.reserve(m_billboardBatchInstances.size() + source.m_billboardBatchInstances.size());
    for (BillboardInstanceHandle& instance : source.m_billboardBatchInstances) {
        m_billboardBatchInstances.push_back(BillboardBatchInstance::CreateMoved(std::move(*instance), this));
    }
    source.m_billboardBatchInstances.clear();
    m_particleEmitters.insert(m_particleEmitters.end(), source.m_particleEmitters.begin(),
                              source.m_particleEmitters.end());
    source.m_particleEmitters.clear();
    m_particleEffectors.insert(m_particleEffectors.end(), source.m_particleEffectors.begin(),
                               source.m_particleEffectors.end());
    source.m_particleEffectors.clear();
    m_modelValues.insert(m_modelValues.end(), source.m_modelValues.begin(), source.m_modelValues.end());
}

void Model::SetModelID(uint32_t modelID, bool includeParticleSources)
{
    const int32_t current = static_cast<int32_t>(m_modelID);
    const int32_t next = static_cast<int32_t>(modelID);
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        for (BatchPartRecord& part : instance->GetParts()) {
            if (part.m_modelID == current) {
                part.m_modelID = next;
            }
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        for (BatchPartRecord& part : instance->GetParts()) {
            if (part.m_modelID == current) {
                part.m_modelID = next;
            }
        }
    }
    if (includeParticleSources) {
        for (const ParticleSourceHandle& emitter : m_particleEmitters) {
            emitter->SetModelID(next);
        }
        for (const ParticleSourceHandle& effector : m_particleEffectors) {
            effector->SetModelID(next);
        }
    }
    m_modelID = modelID;
}

void Model::SetSmoothNormals(bool smooth)
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->GetBatch().SetSmoothNormals(smooth);
    }
}

void Model::SetTilePositions(uint8_t level, uint8_t originTileX, uint8_t originTileZ, uint8_t minTileX,
                             uint8_t minTileZ, uint8_t sizeX, uint8_t sizeZ)
{
    // A window of no width or depth would wrap the batch's clamp: the
    // smallest window is one tile.
    const uint16_t window = static_cast<uint16_t>(std::max<int32_t>(sizeX, 1) + 256 * std::max<int32_t>(sizeZ, 1));
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        GeometryBatch& batch = instance->GetBatch();
        for (const BatchPartRecord& part : instance->GetParts()) {
            batch.SetTilePositions(static_cast<uint32_t>(part.GetIndexStart()),
                                   static_cast<uint32_t>(part.GetIndexEnd()), level, originTileX, originTileZ,
                                   minTileX, minTileZ, window);
        }
    }
}

void Model::PackVertexData()
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        GeometryBatch& batch = instance->GetBatch();
        if (!batch.VertexBuffersInitialised()) {
            batch.CreateSecondaryVertexBuffers();
        }
    }
}

bool Model::CanUpload(const void* ks7Core) const
{
    ZUN_ASSERT_MSG(ks7Core != nullptr, "ks7Core != nullptr");
    return false;
}

void Model::Upload()
{
    ZUN_ASSERT_MSG(m_constructedState == ModelConstructedState::DATA_MAT_AND_ATLAS,
                   "m_constructedState == ModelConstructedState::DATA_MAT_AND_ATLAS");
    PrepareInstances();
    UploadBatches();
    m_constructedState = ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED;
}

void Model::PrepareInstances()
{
    // With one reference every instance shares it; with several, each
    // instance has its own: billboard instances first, then the geometry
    // instances that are not hidden.
    const size_t references = m_textureAtlasReferences.size();
    const auto reference = [&](size_t index) {
        return references >= 2 ? (index < references ? m_textureAtlasReferences[index] : nullptr)
                               : m_textureAtlasReferences[0];
    };
    // Billboards are drawn in the views of bit 4, with the main pass's
    // defines.
    for (size_t i = 0; i < m_billboardBatchInstances.size(); ++i) {
        if (references > 0) {
            m_billboardBatchInstances[i]->SetTextureAtlasReference(reference(i));
        }
        m_billboardBatchInstances[i]->SetupShaderSlots();
    }
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    const int32_t featureLevel = pDevice != nullptr ? pDevice->GetDeviceCaps().m_FeatureLevel : 1;
    size_t k = 0;
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        if (instance->GetBatch().IsHidden()) {
            continue;
        }
        if (references > 0) {
            instance->SetTextureAtlasReference(reference(m_billboardBatchInstances.size() + k));
        }
        ++k;
        // Skinned when the batch has bones besides 0; the slots' defines
        // and the view mask, without which the instance is never queued.
        instance->SetupShaderSlots(instance->GetBatch().GetBoneCount() > 1, featureLevel);
    }
}

void Model::AddDrawables(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                         SceneEffects& effects, const ModelVisibilityList* pVisibility)
{
    if (m_constructedState != ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED) {
        return;
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->AddToRenderPasses(queues, renderers, view, effects, pVisibility);
    }
    for (size_t i = 0; i < m_geometryBatchInstances.size(); ++i) {
        m_geometryBatchInstances[i]->AddToRenderPasses(queues, renderers, view, effects, pVisibility,
                                                       static_cast<uint8_t>(i));
    }
}

void Model::UploadBatches()
{
    ZUN_ASSERT_MSG(m_uploaded == false, "Model: Already uploaded!");
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        GeometryBatch& batch = instance->GetBatch();
        if (batch.IsHidden()) {
            batch.ReleaseData();
        } else if (batch.IsPositionBufferCreated()) {
            // Shared with the model this one was copied from: uploaded once.
            continue;
        } else {
            if (!batch.VertexBuffersInitialised()) {
                batch.CreateSecondaryVertexBuffers();
            }
            batch.ConstructFinishAndUpload();
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        BillboardBatch& batch = instance->GetBatch();
        batch.CreateBuffers();
        instance->SetLowPrecision(batch.IsLowPrecision());
    }
    m_uploaded = true;
}

void Model::SetTint(const Vector4& colour, float amount)
{
    m_tintColour = colour;
    m_tintAmount = amount;
}

void Model::SetSecondaryTint(const Vector4& colour, float amount)
{
    m_secondaryTintColour = colour;
    m_secondaryTintAmount = amount;
}

void Model::SetPointLightVertexData(bool enabled)
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->SetMaterialFlag(GeometryBatchInstance::MATERIAL_POINT_LIGHT_VERTEX_DATA, enabled);
    }
}

void Model::SetInstancesFlag(bool enabled)
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->SetDrawFlag(GeometryBatchInstance::DRAW_INSTANCES, enabled);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->SetDrawFlag(BillboardBatchInstance::DRAW_INSTANCES, enabled);
    }
}

bool Model::HasFlaggedInstances() const
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        if ((instance->GetDrawFlags() & GeometryBatchInstance::DRAW_INSTANCES) != 0) {
            return true;
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        if ((instance->GetDrawFlags() & BillboardBatchInstance::DRAW_INSTANCES) != 0) {
            return true;
        }
    }
    return false;
}

void Model::AttachAnimation(AnimationState& state)
{
    // Colour mode 2 is "no colour animation": a one-bone batch then has
    // nothing to animate.
    const bool animatesColour = state.GetColourMode() != 2;
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        if (instance->GetBatch().GetBoneCount() > 1 || animatesColour) {
            if (instance->GetAnimationState() == nullptr) {
                state.MarkDirty();
            }
            instance->SetAnimationState(&state);
            instance->SetDrawFlag(GeometryBatchInstance::DRAW_ANIMATED, true);
        }
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        if (instance->GetBatch().GetBoneCount() > 1) {
            if (instance->GetAnimationState() == nullptr) {
                state.MarkDirty();
            }
            instance->SetAnimationState(&state);
            instance->SetDrawFlag(BillboardBatchInstance::DRAW_ANIMATED, true);
        }
    }
}

void Model::DetachAnimation()
{
    for (const GeometryInstanceHandle& instance : m_geometryBatchInstances) {
        instance->SetAnimationState(nullptr);
    }
    for (const BillboardInstanceHandle& instance : m_billboardBatchInstances) {
        instance->SetAnimationState(nullptr);
    }
}

void Model::SetFootprint(const Vector3& position, int32_t sizeX, int32_t sizeZ)
{
    const int32_t tileX = static_cast<int32_t>(std::floor(position.x - static_cast<float>(sizeX) * 256.0f)) / 512;
    const int32_t tileZ = static_cast<int32_t>(std::floor(position.z - static_cast<float>(sizeZ) * 256.0f)) / 512;
    m_footprint = Vector4(static_cast<float>(tileX * 512), static_cast<float>(tileZ * 512),
                          static_cast<float>((tileX + sizeX) * 512 - 1), static_cast<float>((tileZ + sizeZ) * 512 - 1));
}

void Model::SetParentTransform(const Matrix4x4& transform)
{
    m_parentTransform = transform;
    m_worldTransform = m_parentTransform * m_localTransform;
}

bool Model::IsEmptyModel() const
{
    return m_geometryBatchInstances.empty() && m_billboardBatchInstances.empty() && m_particleEmitters.empty();
}

bool Model::HasAlphaFaces() const
{
    if (!m_billboardBatchInstances.empty()) {
        return true;
    }
    return std::any_of(m_geometryBatchInstances.begin(), m_geometryBatchInstances.end(),
                       [](const GeometryInstanceHandle& instance) {
                           return instance->GetBlendMode() == GeometryBatchInstance::BLEND_MODE_ALPHA;
                       });
}

bool Model::HasOpaqueFaces() const
{
    return std::any_of(m_geometryBatchInstances.begin(), m_geometryBatchInstances.end(),
                       [](const GeometryInstanceHandle& instance) {
                           return instance->GetBlendMode() != GeometryBatchInstance::BLEND_MODE_ALPHA;
                       });
}

} // namespace zun::graphics
