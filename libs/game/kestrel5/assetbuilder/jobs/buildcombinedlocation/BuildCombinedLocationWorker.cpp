#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationWorker.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationData.h"
#include "libs/game/kestrel5/config/loctype/LocShape.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelCombineHelper.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace zun::game {

namespace {

using graphics::Model;
using graphics::ModelConstructedState;

constexpr float QUARTER_TURN = 1.5707964f;

const PerModelData* FindModel(const BuildCombinedLocationRequestData& request, const LocationDescriptor& d)
{
    const auto it = request.perModelData.find(d.GetLocationHash());
    return it != request.perModelData.end() ? &it->second : nullptr;
}

// The model of a descriptor that was grouped: present and ready (our own
// invariant: the request holds a copy of every model it names).
const Model& GroupedModel(const BuildCombinedLocationRequestData& request, const LocationDescriptor& d)
{
    const PerModelData* pData = FindModel(request, d);
    ZUN_ASSERT_MSG(pData != nullptr && pData->m_model != nullptr, "perModelData.m_model != nullptr");
    ZUN_ASSERT_MSG(pData->m_model->GetConstructedState() == ModelConstructedState::DATA_MAT_AND_ATLAS,
                   "perModelData.m_model->GetConstructedState() == graphics::ModelConstructedState::DATA_MAT_AND_ATLAS");
    return *pData->m_model;
}

// Indices of the most detailed level over the geometry batches.
uint32_t ModelSize(const Model& model)
{
    uint32_t size = 0;
    for (const Model::GeometryInstanceHandle& instance : model.GetGeometryInstances()) {
        size += instance->GetBatch().GetIndexCount(0);
    }
    return size;
}

int32_t PartId(const LocationDescriptor& d)
{
    return MakeCombinedPartId(d.level, d.xInOwner, d.zInOwner, d.rotation, d.shape, d.combined != 0);
}

// The parameter's four bytes: corner extents (x 16) and tilt limits (x 4).
bool TiltMatrix(Matrix4x4& out, const LocationDescriptor& d, int32_t rotation)
{
    const auto parameter = static_cast<uint32_t>(d.groundFitParam);
    const auto byte = [parameter](int shift) { return static_cast<int32_t>((parameter >> shift) & 0xFFu); };
    GroundTiltMatrix tilt;
    if (!LocationHelpers::GetGroundTiltMatrix(tilt, byte(0) * 16, byte(8) * 16, byte(16) * 4, byte(24) * 4, rotation,
                                              d.heightsA, d.posY)) {
        return false;
    }
    std::memcpy(out.m, tilt.m, sizeof(out.m));
    return true;
}

bool FitsGround(const LocationDescriptor& d)
{
    return d.noGroundFit == 0 && d.groundFitMode != 0 && (!d.heightsA.empty() || !d.heightsB.empty());
}

void FitToGround(Model& model, const LocationDescriptor& d, int32_t rotation)
{
    const LocationGroundSource ground(d.heightsA, d.heightsB);
    model.CalculateBounds();
    model.FitToGround(d.groundFitMode, d.groundFitParam, d.widthFine, d.lengthFine, static_cast<uint8_t>(rotation),
                      ground, d.posY);
}

void StartCopy(Model& model, const LocationDescriptor& d)
{
    model.StartTransform();
    model.SetModelID(static_cast<uint32_t>(PartId(d)), true);
    model.SetModelHash(d.GetLocationHash());
}

// Places one member's copy in the owner's frame; returns the final
// translation.
Vector3 PlaceMember(Model& model, const LocationDescriptor& d)
{
    const float* scale = d.transform.m_scale;
    model.Scale(Vector3(scale[0], scale[1], scale[2]));
    const LocShape::Placement placement = LocShape::GetPlacement(d.shape, d.rotation, d.decorOffset, d.decorByte != 0,
                                                                 scale);
    if (placement.angle != static_cast<float>(d.rotation) * QUARTER_TURN) {
        const float half = placement.angle * 0.5f;
        model.Rotate(Quaternion{0.0f, std::sin(half), 0.0f, std::cos(half)}, true);
    } else if (d.rotation != 0) {
        model.RotateQuarterTurns(d.rotation, true);
    }
    if (FitsGround(d)) {
        if (d.groundFitMode == static_cast<int32_t>(HillChange::ROTATE)) {
            Matrix4x4 tilt;
            if (TiltMatrix(tilt, d, 0)) {
                model.Transform(tilt);
            }
        } else {
            FitToGround(model, d, 0);
        }
    }
    model.Translate(Vector3(float(placement.offsetX), 0.0f, float(placement.offsetZ)));
    const float* q = d.transform.m_rotation;
    // Most placements do not turn: an identity turn would only cost a pass
    // over every vertex.
    if (!(q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f && q[3] == 1.0f)) {
        model.Rotate(Quaternion{q[0], q[1], q[2], q[3]}, true);
    }
    const float* t = d.transform.m_translation;
    const Vector3 position(t[0] + float(d.posX), t[1] + float(d.posY) + float(d.offsetY), t[2] + float(d.posZ));
    model.Translate(position);
    return position;
}

void SetTiles(Model& model, const LocationDescriptor& d, int32_t sizeX, int32_t sizeZ)
{
    model.SetTilePositions(d.effectiveLevel, d.ownerBaseX, d.ownerBaseZ, static_cast<uint8_t>(d.ownerBaseX + d.xInOwner),
                           static_cast<uint8_t>(d.ownerBaseZ + d.zInOwner), static_cast<uint8_t>(sizeX),
                           static_cast<uint8_t>(sizeZ));
}

// 7-bit signed, as the entities keep sizes.
int32_t Size7(int32_t fine)
{
    const int32_t tiles = (fine / LocationHelpers::TILE_UNITS) & 0x7F;
    return tiles >= 64 ? tiles - 128 : tiles;
}

CombinedLocationEntry MakeEntry(const LocationDescriptor& d, const Vector3& position, const AABB& bounds)
{
    CombinedLocationEntry entry;
    entry.m_partId = PartId(d);
    entry.m_level = d.level;
    entry.m_effectiveLevel = d.effectiveLevel;
    entry.m_roofLevel = d.roofLevel;
    entry.m_heightMapFineOffset = d.heightMapFineOffset;
    entry.m_heightMapFineOffsetGroundDecor = d.heightMapFineOffsetGroundDecor;
    entry.m_tileX = d.tileX;
    entry.m_tileZ = d.tileZ;
    entry.m_position[0] = position.x;
    entry.m_position[1] = position.y;
    entry.m_position[2] = position.z;
    entry.m_widthTiles = Size7(d.widthFine);
    entry.m_lengthTiles = Size7(d.lengthFine);
    entry.m_bounds = bounds;
    entry.m_hasSection = d.hasSection;
    entry.m_locId = d.locId;
    entry.m_shape = d.shape;
    entry.m_rotation = d.rotation;
    entry.m_transform = d.transform;
    entry.m_noTerrainFlag = d.noTerrainFlag;
    entry.m_initiallyHidden = d.initiallyHidden;
    entry.m_decorOffset = d.decorOffset;
    entry.m_flatGroundDecor = d.flatGroundDecor;
    return entry;
}

bool CopiedForMerge(const LocationDescriptor& d)
{
    return d.initiallyHidden == 0 || d.HasAnySound();
}

// A group's member copies are merged and dropped before the group ends, so
// they need no heap blocks of their own: each copy (the Model and its
// batches' plain arrays) is made in one arena measured for the whole group.
// Before, a member's copy took about seven heap blocks of 0.1-4 KB, too
// large for the worker buckets, and making and freeing them was about a
// third of the worker's instructions. The arena stays with the thread and
// is rewound for the next group once nothing holds it (a merge copies its
// destination out of it); one that grew past SCRATCH_KEPT_BYTES goes when
// its group ends.
constexpr uint64_t SCRATCH_KEPT_BYTES = uint64_t(4) << 20;
thread_local vmk::shared_ptr<graphics::ModelArena> t_scratch;

uint64_t GroupCopyBytes(const BuildCombinedLocationRequestData& request, const CombineGroup& group)
{
    uint64_t bytes = 0;
    for (const uint32_t member : group.members) {
        const LocationDescriptor& d = request.descriptors[member];
        if (!CopiedForMerge(d)) {
            continue;
        }
        bytes += graphics::ModelArena::RoundUp(sizeof(Model));
        for (const Model::GeometryInstanceHandle& instance : GroupedModel(request, d).GetGeometryInstances()) {
            bytes += instance->GetBatch().CopyArenaBytes();
        }
    }
    return bytes;
}

vmk::shared_ptr<graphics::ModelArena> TakeScratch(uint64_t bytes)
{
    if (t_scratch != nullptr && t_scratch.use_count() == 1 && t_scratch->GetCapacity() >= bytes) {
        t_scratch->Rewind();
    } else {
        t_scratch = vmk::make_shared<graphics::ModelArena>(bytes);
    }
    return t_scratch;
}

void ReleaseScratch()
{
    if (t_scratch != nullptr && t_scratch->GetCapacity() > SCRATCH_KEPT_BYTES) {
        t_scratch = nullptr;
    }
}

// A member's copy: in the scratch arena (only its destructor runs) or, when
// the arena has no room, on the heap.
struct CopyDeleter {
    const graphics::ModelArena* pArena = nullptr;
    void operator()(Model* pModel) const
    {
        if (pArena != nullptr && pArena->Owns(pModel)) {
            pModel->~Model();
        } else {
            delete pModel;
        }
    }
};
using MemberCopy = std::unique_ptr<Model, CopyDeleter>;

MemberCopy CopyMember(const Model& source, const vmk::shared_ptr<graphics::ModelArena>& scratch)
{
    static_assert(alignof(Model) <= graphics::ModelArena::ALIGNMENT);
    const auto mode = graphics::ModelCopyMode::DEEP_COPY_WITHOUT_ATLAS;
    if (void* pRoom = scratch->Take(sizeof(Model))) {
        return MemberCopy(new (pRoom) Model(source, mode, false, scratch), CopyDeleter{scratch.get()});
    }
    return MemberCopy(new Model(source, mode, false, scratch), CopyDeleter{scratch.get()});
}

void BuildGroup(const BuildCombinedLocationRequestData& request, const CombineGroup& group,
                BuildCombinedLocationResultData& result)
{
    vmk::vector<CombinedLocationEntry> records;
    records.reserve(group.members.size());
    // Declared before the copies, which take their memory from it.
    const vmk::shared_ptr<graphics::ModelArena> scratch = TakeScratch(GroupCopyBytes(request, group));
    // The placed copies live until the merge is finished.
    std::vector<MemberCopy> copies;
    copies.reserve(group.members.size());
    vmk::shared_ptr<Model> destination;
    graphics::ModelCombineHelper helper;
    for (const uint32_t member : group.members) {
        const LocationDescriptor& d = request.descriptors[member];
        if (!CopiedForMerge(d)) {
            continue;
        }
        const Model& source = GroupedModel(request, d);
        Model& copy = *copies.emplace_back(CopyMember(source, scratch));
        StartCopy(copy, d);
        const Vector3 position = PlaceMember(copy, d);
        SetTiles(copy, d, d.widthFine / LocationHelpers::TILE_UNITS, d.lengthFine / LocationHelpers::TILE_UNITS);
        copy.EndTransform(true);
        copy.CalculateBounds();
        if (destination == nullptr) {
            destination = vmk::make_shared<Model>();
            helper.Begin(*destination, false);
        }
        helper.AddModel(&copy, *request.atlasManager, request.compressedTextures);
        records.push_back(MakeEntry(d, position, copy.GetAABB()));
    }
    if (destination == nullptr) {
        return;
    }
    helper.Finish();
    copies.clear();
    ReleaseScratch();
    CombinedModelEntry& entry = result.combinedModels.emplace_back();
    entry.flagA = destination->HasAlphaFaces() ? 1 : 0;
    entry.flagB = destination->HasOpaqueFaces() ? 1 : 0;
    entry.castsShadows = group.castsShadows;
    entry.noTerrainFlag = group.noTerrainFlag;
    entry.records = std::move(records);
    entry.sounds = group.sounds;
    entry.model = std::move(destination);
}

void BuildIndividual(const BuildCombinedLocationRequestData& request, const LocationDescriptor& d,
                     BuildCombinedLocationResultData& result)
{
    const Model& source = GroupedModel(request, d);
    vmk::shared_ptr<Model> copy =
        graphics::ModelPools::CreateShared<Model>(source, graphics::ModelCopyMode::DEEP_COPY, false);
    StartCopy(*copy, d);
    if (FitsGround(d)) {
        if (d.groundFitMode == static_cast<int32_t>(HillChange::ROTATE)) {
            // The tilt becomes the model's own transform; its vertices stay.
            Matrix4x4 tilt;
            if (TiltMatrix(tilt, d, d.rotation)) {
                copy->SetLocalTransform(tilt);
                copy->SetParentTransform(copy->GetParentTransform());
            }
        } else {
            FitToGround(*copy, d, d.rotation);
        }
    }
    int32_t sizeX = d.widthFine / LocationHelpers::TILE_UNITS;
    int32_t sizeZ = d.lengthFine / LocationHelpers::TILE_UNITS;
    if ((d.rotation & 1) != 0) {
        std::swap(sizeX, sizeZ);
    }
    SetTiles(*copy, d, sizeX, sizeZ);
    copy->EndTransform(true);
    copy->CalculateBounds();

    IndividualLocationEntry& entry = result.individualLocations.emplace_back();
    entry.level = d.level;
    entry.roofLevel = d.roofLevel;
    entry.locId = d.locId;
    entry.noTerrainFlag = d.noTerrainFlag;
    entry.shape = d.shape;
    entry.rotation = d.rotation;
    entry.transform = d.transform;
    entry.modelVariant = d.modelVariant;
    entry.decorOffset = d.decorOffset;
    entry.decorByte = d.decorByte;
    entry.tileX = d.tileX;
    entry.tileZ = d.tileZ;
    entry.widthTiles = Size7(d.widthFine);
    entry.lengthTiles = Size7(d.lengthFine);
    entry.extraFlag = d.extraFlag;
    entry.model = std::move(copy);
}

} // namespace

vmk::shared_ptr<BuildCombinedLocationWorker> BuildCombinedLocationWorker::Create()
{
    return MakeSharedPool<BuildCombinedLocationWorker, POOL_CAPACITY>::Create();
}

const DataStatus* BuildCombinedLocationWorker::Run()
{
    auto* pRequest = static_cast<BuildCombinedLocationRequestData*>(m_request.get());
    if (pRequest == nullptr) {
        m_result = nullptr;
        return DataStatus::READY;
    }
    std::lock_guard<std::mutex> lock(pRequest->m_mutex);
    BuildCombinedLocationRequestData& request = *pRequest;
    vmk::shared_ptr<BuildCombinedLocationResultData> result = BuildCombinedLocationResultData::Create();
    result->groups.reserve(16);
    vmk::vector<const LocationDescriptor*> individuals;

    for (size_t index = 0; index < request.descriptors.size(); ++index) {
        LocationDescriptor& d = request.descriptors[index];
        const PerModelData* pData = FindModel(request, d);
        if (pData == nullptr || pData->m_model == nullptr) {
            m_result = nullptr;
            return DataStatus::MISSING;
        }
        const Model& model = *pData->m_model;
        ZUN_ASSERT_MSG(model.GetConstructedState() == ModelConstructedState::DATA_MAT_AND_ATLAS,
                       "model->GetConstructedState() == graphics::ModelConstructedState::DATA_MAT_AND_ATLAS");
        const int32_t key = pData->hasAtlas != 0 ? pData->atlasId : -1;
        const uint32_t size = ModelSize(model);
        d.combined = 1;
        if (d.hasAnimation != 0 || pData->multiAtlas != 0) {
            d.combined = 0;
            individuals.push_back(&d);
            continue;
        }
        CombineGroup* pGroup = nullptr;
        for (CombineGroup& group : result->groups) {
            if (group.members.size() < MAX_GROUP_MEMBERS && (group.atlasId == -1 || key == -1 || group.atlasId == key) &&
                group.castsShadows == d.castsShadows && group.noTerrainFlag == d.noTerrainFlag &&
                uint64_t(group.size) + size <= MAX_GROUP_INDICES) {
                pGroup = &group;
                break;
            }
        }
        if (pGroup == nullptr) {
            pGroup = &result->groups.emplace_back();
            pGroup->level = d.level;
            pGroup->effectiveLevel = d.effectiveLevel;
            pGroup->roofLevel = d.roofLevel;
            pGroup->flagB = model.HasOpaqueFaces() ? 1 : 0;
            pGroup->flagA = model.HasAlphaFaces() ? 1 : 0;
            pGroup->castsShadows = d.castsShadows;
            pGroup->noTerrainFlag = d.noTerrainFlag;
        }
        pGroup->size += size;
        if (pGroup->atlasId == -1) {
            pGroup->atlasId = key;
        }
        pGroup->members.push_back(static_cast<uint32_t>(index));
        if (d.HasSound()) {
            pGroup->sounds.push_back(d.sound);
        }
    }

    result->combinedModels.reserve(result->groups.size());
    for (const CombineGroup& group : result->groups) {
        BuildGroup(request, group, *result);
    }
    for (const LocationDescriptor* pIndividual : individuals) {
        BuildIndividual(request, *pIndividual, *result);
    }
    m_result = std::move(result);
    return DataStatus::READY;
}

} // namespace zun::game
