#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationMain.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationWorker.h"
#include "libs/game/kestrel5/config/loctype/LocShape.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/MapSquareRecords.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocation.h"
#include "libs/game/kestrel5/scene/entities/Location.h"
#include "libs/game/kestrel5/scene/entities/MapSquare.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/model/KS7Core.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/hal/render/GPUMemoryZoneScope.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zun::game {

namespace {

constexpr int32_t TILE = LocationHelpers::TILE_UNITS;
constexpr int32_t CENTREPIECE_STRAIGHT = 10;
// The shared generator draws below 65536: the sound rules cut a wider rate
// range and a longer list of random sounds there.
constexpr int64_t MAX_DRAW = 65535;

int16_t Saturate16(int64_t value)
{
    return static_cast<int16_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Toward zero, saturating (values come from content).
int16_t Truncate16(float value)
{
    if (!(value == value)) {
        return 0;
    }
    return static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
}

// The model's height toward zero; 1 when it does not fit in 16 bits.
int16_t ModelHeight(const graphics::Model& model)
{
    const AABB& box = model.GetAABB();
    if (!box.IsValid()) {
        return 0;
    }
    const float height = std::trunc(box.GetMax().y - box.GetMin().y);
    if (!(height >= -32768.0f && height <= 32767.0f)) {
        return 1;
    }
    return static_cast<int16_t>(height);
}

void FillSound(AmbientSoundEntry& sound, const LocType::LocationSoundData& data)
{
    sound.m_loopSoundId = data.m_loopSoundId;
    sound.m_volume = static_cast<uint16_t>(std::clamp(data.m_volume, 0, 255));
    sound.m_range = static_cast<uint16_t>(std::clamp(data.m_range, 0, 65535));
    sound.m_minDistance = static_cast<uint16_t>(std::clamp(data.m_extraRange, 0, 65535));
    sound.m_minRate = data.m_minRate;
    sound.m_maxRate = static_cast<int32_t>(std::min<int64_t>(data.m_maxRate, int64_t(data.m_minRate) + MAX_DRAW));
    sound.m_attenuation = static_cast<uint8_t>(data.m_ambientAttenuation);
    const size_t count = std::min<size_t>(data.m_ambientSoundIds.size(), size_t(MAX_DRAW));
    sound.m_randomSoundIds.assign(data.m_ambientSoundIds.begin(), data.m_ambientSoundIds.begin() + ptrdiff_t(count));
    if (!sound.m_randomSoundIds.empty()) {
        sound.m_minDelay = data.m_minDelay;
        sound.m_maxDelay = data.m_maxDelay;
        sound.m_soundFlags = data.m_flags;
    }
}

} // namespace

BuildCombinedLocationMain::BuildCombinedLocationMain(graphics::KS7Core* pCore, const vmk::shared_ptr<MapSquare>& owner,
                                                     const vmk::shared_ptr<BuildCombinedLocationRequestData>& request,
                                                     int32_t priority)
    : AssetBuilderMain(KIND, priority)
    , m_pCore(pCore)
    , m_requestData(request)
    , m_owner(owner)
    , m_ownerUnloadCount(owner != nullptr ? owner->GetUnloadCount() : 0)
{
}

BuildCombinedLocationMain::~BuildCombinedLocationMain()
{
    m_modelMap.clear();
    m_requestData = nullptr;
    m_combinedLocations.clear();
    m_locations.clear();
}

vmk::shared_ptr<BuildCombinedLocationMain> BuildCombinedLocationMain::Create(
    graphics::KS7Core* pCore, const vmk::shared_ptr<MapSquare>& owner,
    const vmk::shared_ptr<BuildCombinedLocationRequestData>& request, int32_t priority)
{
    return MakeSharedPool<BuildCombinedLocationMain, POOL_CAPACITY>::Create(pCore, owner, request, priority);
}

void BuildCombinedLocationMain::Cancel()
{
    if (m_requestData != nullptr) {
        BuildCombinedLocationRequestData& request = *m_requestData;
        std::unique_lock<std::mutex> lock(request.m_mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            // No worker runs on it: nothing of the square is kept.
            request.descriptors.clear();
            request.perModelData.clear();
            request.sourceList = nullptr;
            lock.unlock();
            m_requestData = nullptr;
            m_request = nullptr;
        }
    }
    m_owner.reset();
    m_modelMap.clear();
    m_combinedLocations.clear();
    m_locations.clear();
    SetCancelled();
}

const DataStatus* BuildCombinedLocationMain::Process(void*, void*)
{
    BuildCombinedLocationRequestData* pRequest = m_requestData.get();
    const vmk::shared_ptr<MapSquare> owner = LockOwner();
    if (pRequest == nullptr || pRequest->sourceList == nullptr || owner == nullptr || m_pCore == nullptr) {
        return DataStatus::MISSING;
    }
    if (!graphics::IsCoreReady(m_pCore)) {
        return DataStatus::NOTLOADED;
    }
    const MapScene* pScene = owner->GetScene().get();
    ZUN_ASSERT_MSG(pScene != nullptr, "owner->GetScene() != nullptr");
    const MapSquareGrid& grid = pScene->m_grid;

    pRequest->reserved = 0;
    pRequest->atlasManager = m_pCore->textureManager;
    pRequest->compressedTextures = m_pCore->compressedTextures ? 1 : 0;
    pRequest->descriptors.clear();
    pRequest->perModelData.clear();
    m_modelMap.clear();

    const int32_t squareX = pRequest->mapSquareX;
    const int32_t squareZ = pRequest->mapSquareZ;
    const auto baseX = static_cast<uint8_t>(squareX * 64);
    const auto baseZ = static_cast<uint8_t>(squareZ * 64);
    CombinedLocationSourceList& sources = *pRequest->sourceList;
    pRequest->descriptors.reserve(sources.size());

    for (CombinedLocationSource& record : sources) {
        if (record.m_location == nullptr || record.m_location->m_locType == nullptr || !record.m_model.IsTaskDone()) {
            continue;
        }
        const graphics::Model& model = *record.m_model.GetAsset();
        // An uploaded model keeps no vertices to merge: only models at this
        // state are taken.
        if (model.GetConstructedState() != graphics::ModelConstructedState::DATA_MAT_AND_ATLAS) {
            continue;
        }
        if (model.GetGeometryInstances().empty() && model.GetBillboardInstances().empty() &&
            model.GetParticleEmitters().empty() && model.GetParticleEffectors().empty()) {
            continue;
        }
        const MapSquareLocation& location = *record.m_location;
        const LocType& type = *location.m_locType;

        LocationDescriptor& d = pRequest->descriptors.emplace_back();
        d.locId = location.m_locationId;
        d.level = static_cast<int8_t>(location.m_level);
        d.shape = location.m_shape;
        d.rotation = static_cast<uint8_t>(location.m_rotation & 3);
        d.xInOwner = location.m_x;
        d.zInOwner = location.m_z;
        d.ownerBaseX = baseX;
        d.ownerBaseZ = baseZ;
        const int32_t tileX = location.m_x + squareX * 64;
        const int32_t tileZ = location.m_z + squareZ * 64;
        d.tileX = Saturate16(tileX);
        d.tileZ = Saturate16(tileZ);
        d.effectiveLevel = static_cast<uint8_t>(d.level + (grid.IsBridgeTile(tileX, tileZ) ? 1 : 0));
        d.widthTiles = Saturate16(type.GetRotatedWidth(d.rotation));
        d.lengthTiles = Saturate16(type.GetRotatedLength(d.rotation));
        const int64_t widthFine = int64_t(type.GetRotatedWidth(d.rotation)) * TILE;
        const int64_t lengthFine = int64_t(type.GetRotatedLength(d.rotation)) * TILE;
        d.widthFine = Saturate16(widthFine);
        d.lengthFine = Saturate16(lengthFine);
        d.offsetX = Truncate16(type.m_offset[0]);
        d.offsetY = Truncate16(type.m_offset[1]);
        d.offsetZ = Truncate16(type.m_offset[2]);
        for (int i = 0; i < 3; ++i) {
            d.secondOffset[i] = Truncate16(type.m_postOffset[i]);
        }
        d.posX = Saturate16(widthFine / 2 + int64_t(location.m_x) * TILE + d.offsetX);
        d.posY = Saturate16(int64_t(record.m_baseHeight) + d.offsetY);
        d.posZ = Saturate16(lengthFine / 2 + int64_t(location.m_z) * TILE + d.offsetZ);
        d.worldX = static_cast<int32_t>(int64_t(squareX) * 32768 + int64_t(location.m_x) * TILE + widthFine / 2);
        d.worldZ = static_cast<int32_t>(int64_t(squareZ) * 32768 + int64_t(location.m_z) * TILE + lengthFine / 2);
        d.terrainFlag = location.m_terrainFlag;
        d.noTerrainFlag = static_cast<uint8_t>(1 - (location.m_terrainFlag != 0 ? 1 : 0));
        if (location.m_terrainFlag != 0) {
            if ((d.shape == CENTREPIECE_STRAIGHT || d.shape == LocShape::CENTREPIECE_DIAGONAL) &&
                type.m_raiseCentrepiece == 1) {
                d.heightMapFineOffset = ModelHeight(model);
            } else if (d.shape == LocShape::GROUNDDECOR) {
                d.heightMapFineOffsetGroundDecor = Saturate16(type.m_raiseGroundDecor);
                if (type.m_raiseGroundDecor != 0) {
                    d.heightMapFineOffset = ModelHeight(model);
                }
            }
        }
        d.transform = {};
        std::copy(location.m_rotationQuat, location.m_rotationQuat + 4, d.transform.m_rotation);
        std::copy(location.m_translation, location.m_translation + 4, d.transform.m_translation);
        std::copy(location.m_scale, location.m_scale + 4, d.transform.m_scale);
        d.roofLevel = static_cast<int8_t>(type.GetFlaggedLevelBelow(grid, d.level, tileX, tileZ, d.rotation));
        d.hasSection = type.IsPickable(d.shape) ? 1 : 0;
        d.hasAnimation = (type.GetAnimation() != -1 || type.m_needsAnimation) ? 1 : 0;
        d.castsShadows = type.CastsShadows(d.shape) ? 1 : 0;
        d.modelVariant = location.m_modelVariant;
        d.initiallyHidden = type.m_hidden ? 1 : 0;
        d.extraFlag = location.m_extraFlag;
        d.flatGroundDecor = d.shape == LocShape::GROUNDDECOR ? 1 : 0;
        d.groundFitMode = type.m_hillChange;
        d.groundFitParam = type.m_hillChangeParameter;
        d.noGroundFit = record.m_noGroundFit == 1 ? 1 : 0;
        d.heightsA = record.m_floorHeights;
        d.heightsB = record.m_ceilingHeights;
        d.decorOffset = location.m_decorOffset;
        d.decorByte = location.m_decorFlag;
        if (type.m_soundData != nullptr) {
            FillSound(d.sound, *type.m_soundData);
        }
        d.sound.m_position[0] = static_cast<float>(d.worldX);
        d.sound.m_position[1] = 0.0f;
        d.sound.m_position[2] = static_cast<float>(d.worldZ);
        d.sound.m_level = d.level;

        // The first location of a hash decides its model. The worker gets
        // a copy of it: the source stays the main thread's to tint, light,
        // move and upload while the worker runs.
        const uint32_t hash = d.GetLocationHash();
        auto [it, inserted] = pRequest->perModelData.try_emplace(hash);
        if (!inserted) {
            continue;
        }
        PerModelData& entry = it->second;
        entry.hash = hash;
        entry.m_model =
            graphics::ModelPools::CreateShared<graphics::Model>(model, graphics::ModelCopyMode::DEEP_COPY, false);
        entry.m_model->SetLocalTransform(Matrix4x4::Identity());
        const auto references = model.GetTextureAtlasReferences();
        if (references.size() > 1) {
            entry.multiAtlas = 1;
        } else if (references.size() == 1 && references[0] != nullptr) {
            entry.hasAtlas = 1;
            entry.atlasId = references[0]->GetAtlasId();
        }
        m_modelMap[hash] = &entry;
    }

    m_request = m_requestData;
    return DataStatus::READY;
}

vmk::shared_ptr<AssetBuilderWorker> BuildCombinedLocationMain::CreateWorker()
{
    return BuildCombinedLocationWorker::Create();
}

vmk::shared_ptr<MapSquare> BuildCombinedLocationMain::LockOwner() const
{
    vmk::shared_ptr<MapSquare> owner = m_owner.lock();
    if (owner != nullptr && owner->GetUnloadCount() != m_ownerUnloadCount) {
        return nullptr;
    }
    return owner;
}

vmk::shared_ptr<AssetBuilderData> BuildCombinedLocationMain::OnWorkerResult(
    const vmk::shared_ptr<AssetBuilderData>& result)
{
    GPUMemoryZoneScope zone("BuildCombinedLocation");
    if (result == nullptr || IsCancelled()) {
        return result;
    }
    const vmk::shared_ptr<MapSquare> owner = LockOwner();
    if (owner == nullptr) {
        // The square went, or was unloaded, while the worker ran: nothing of
        // it may be created, and nothing of the old filling is kept.
        Cancel();
        return result;
    }
    ApplyResult(static_cast<BuildCombinedLocationResultData&>(*result), *owner);
    return result;
}

void BuildCombinedLocationMain::ApplyResult(BuildCombinedLocationResultData& result, MapSquare& owner)
{
    const vmk::shared_ptr<MapScene>& scene = owner.GetScene();
    ZUN_ASSERT_MSG(scene != nullptr, "owner->GetScene() != nullptr");
    const CombinedLocationSourceList* pSources =
        m_requestData != nullptr ? m_requestData->sourceList.get() : nullptr;

    m_combinedLocations.assign(result.combinedModels.size(), nullptr);
    size_t slot = 0;
    vmk::unordered_map<uint32_t, const graphics::Model*> models;
    for (CombinedModelEntry& combined : result.combinedModels) {
        // Members with a section need their location type; a member whose
        // record has gone leaves the whole entry out.
        bool complete = true;
        for (CombinedLocationEntry& entry : combined.records) {
            if (entry.m_hasSection == 0) {
                continue;
            }
            entry.m_locType = nullptr;
            if (pSources != nullptr) {
                for (const CombinedLocationSource& source : *pSources) {
                    if (source.m_location != nullptr && source.m_location->m_locationId == entry.m_locId) {
                        entry.m_locType = source.m_location->m_locType;
                        break;
                    }
                }
            }
            complete = complete && entry.m_locType != nullptr;
        }
        if (!complete) {
            // Its slot stays empty. Its height offsets are added only with
            // an entity: the entity's Unload is what takes them out again.
            continue;
        }

        const vmk::shared_ptr<graphics::Model>& model = combined.model;
        ZUN_ASSERT_MSG(model != nullptr, "combinedModel.model != nullptr");
        const vmk::vector<uint32_t>& hashes = model->GetCombinedModelHashes();
        ZUN_ASSERT_MSG(!hashes.empty(), "!locationHashList.empty()");
        models.clear();
        for (const uint32_t hash : hashes) {
            const auto found = m_modelMap.find(hash);
            ZUN_ASSERT_MSG(found != m_modelMap.end() && found->second != nullptr && found->second->m_model != nullptr,
                           "perModelData");
            models[hash] = found->second->m_model.get();
        }
        model->TakeAtlasReferencesFromModels(models);
        model->PackVertexData();
        model->Upload();

        auto* pNode = new graphics::GraphNode(static_cast<uint32_t>(combined.records.size()));
        vmk::shared_ptr<CombinedLocation> location =
            CombinedLocation::Create(pNode, scene, combined.flagB != 0, combined.flagA != 0, combined.castsShadows,
                                     combined.noTerrainFlag, model, combined.records);
        ZUN_ASSERT_MSG(slot < m_combinedLocations.size(), "slot < m_combinedLocations.size()");
        m_combinedLocations[slot] = location;
        location->SetConfigProvider(m_pConfigProvider);
        location->SetSounds(std::move(combined.sounds));
        if (owner.GetNode() != nullptr) {
            owner.GetNode()->AddChild(pNode);
        }
        location->SetUpdateCounters(0, 0);
        // Every member's offsets go in with the entity; its Unload removes
        // those its hidden sections have not withdrawn.
        for (const CombinedLocationEntry& entry : location->GetEntries()) {
            if (entry.m_heightMapFineOffset != 0 || entry.m_heightMapFineOffsetGroundDecor != 0) {
                scene->m_grid.AddHeightOffsets(entry.m_effectiveLevel, entry.m_tileX, entry.m_tileZ,
                                               entry.m_widthTiles, entry.m_lengthTiles,
                                               entry.m_heightMapFineOffsetGroundDecor, entry.m_heightMapFineOffset);
            }
        }
        location->HideInitiallyHiddenParts();
        ++slot;
    }
    result.combinedModels.clear();

    m_locations.assign(result.individualLocations.size(), nullptr);
    const int32_t squareX = m_requestData != nullptr ? m_requestData->mapSquareX : owner.GetSquareX();
    const int32_t squareZ = m_requestData != nullptr ? m_requestData->mapSquareZ : owner.GetSquareZ();
    for (size_t j = 0; j < result.individualLocations.size(); ++j) {
        IndividualLocationEntry& entry = result.individualLocations[j];
        ZUN_ASSERT_MSG(entry.model != nullptr, "individualLocation.model != nullptr");
        // A hash of 0 is a real location (id 0, shape 0, no turn): the
        // model map, which holds every hash the request built, decides.
        const auto found = m_modelMap.find(entry.model->GetModelHash());
        ZUN_ASSERT_MSG(found != m_modelMap.end() && found->second != nullptr && found->second->m_model != nullptr,
                       "perModelData");
        const vmk::shared_ptr<graphics::Model> model = std::move(entry.model);
        model->TakeAtlasReferencesFromModels(*found->second->m_model);
        model->PackVertexData();
        model->Upload();

        auto* pNode = new graphics::GraphNode(8);
        LocationPlacement placement;
        placement.shape = entry.shape;
        placement.rotation = entry.rotation;
        placement.transform = entry.transform;
        const TilePosition tile{entry.tileX, entry.tileZ};
        // The owner is the square: a tile inside it is the tile less the
        // square's first tile.
        const TilePosition ownerTile{entry.tileX - squareX * 64, entry.tileZ - squareZ * 64};
        vmk::shared_ptr<Location> location =
            Location::Create(pNode, scene, entry.level, entry.locId, placement, entry.modelVariant,
                             entry.noTerrainFlag, tile, ownerTile, model);
        location->SetRoofLevel(entry.roofLevel);
        location->SetDecorOffset(entry.decorOffset);
        location->m_decorByte = entry.decorByte;
        location->SetFootprint(entry.widthTiles, entry.lengthTiles);
        location->SetUpdateCounters(location->GetRequestedUpdate(), 0);
        location->m_extraFlag = entry.extraFlag;
        m_locations[j] = location;
    }
    result.individualLocations.clear();
    result.groups.clear();
}

vmk::shared_ptr<AssetBuilderData> BuildCombinedLocationMain::GetResult()
{
    return m_requestData;
}

} // namespace zun::game
