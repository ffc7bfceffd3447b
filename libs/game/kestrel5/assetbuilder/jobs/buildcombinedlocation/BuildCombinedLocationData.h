#pragma once
// The data of the combined-location build job: the location records a
// map square hands it, the request its main half builds from them (one
// descriptor per location, one private model copy per distinct location
// model) and the result its worker fills (merge groups, merged models with
// their members' records, stand-alone copies).
//
// Threads: the creator and Process fill the request on the main thread;
// the worker reads it under the request's mutex. Nothing in the request
// points into the owner: the location list is co-owned, and each model the
// worker reads is a copy taken by Process, which no other thread ever
// writes (the source models go on being tinted, lit and moved by their
// locations on the main thread).

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelMain.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocationEntry.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Model;
class TextureAtlasManager;
} // namespace zun::graphics

namespace zun::game {

struct MapSquareLocation;

// One static location of a map square, as its owner lists it.
struct CombinedLocationSource {
    vmk::shared_ptr<MapSquareLocation> m_location;
    BuildModelReference m_model;
    // The location's own height (fine units).
    uint16_t m_baseHeight = 0;
    // The ground under the location and the ground of the level above
    // (LocationHelpers' grids).
    GroundHeightGrid m_floorHeights;
    GroundHeightGrid m_ceilingHeights;
    // 1: the model is not laid on the ground.
    uint8_t m_noGroundFit = 0;
};
using CombinedLocationSourceList = vmk::vector<CombinedLocationSource>;

// (locId << 8) | (rotation << 6) | (modelVariant << 5) | shape: names one
// source model.
constexpr uint32_t MakeLocationHash(int32_t locId, int32_t rotation, int32_t modelVariant, int32_t shape)
{
    return (static_cast<uint32_t>(locId) << 8) | (static_cast<uint32_t>(rotation & 3) << 6) |
           (static_cast<uint32_t>(modelVariant & 1) << 5) | static_cast<uint32_t>(shape & 31);
}

// One accepted location, all the worker needs of it.
struct LocationDescriptor {
    int32_t locId = -1;
    int8_t level = 0;
    // level, one higher on a bridge tile.
    uint8_t effectiveLevel = 0;
    int8_t xInOwner = 0;
    int8_t zInOwner = 0;
    uint8_t ownerBaseX = 0;
    uint8_t ownerBaseZ = 0;
    // Fine units inside the owner.
    int16_t posX = 0;
    int16_t posY = 0;
    int16_t posZ = 0;
    int16_t offsetX = 0;
    int16_t offsetY = 0;
    int16_t offsetZ = 0;
    // Stored only.
    int16_t secondOffset[3] = {0, 0, 0};
    // Absolute tile.
    int16_t tileX = 0;
    int16_t tileZ = 0;
    // Centre in world fine units.
    int32_t worldX = 0;
    int32_t worldZ = 0;
    // Rotated footprint, fine units.
    int16_t widthFine = 0;
    int16_t lengthFine = 0;
    int16_t heightMapFineOffsetGroundDecor = 0;
    int16_t heightMapFineOffset = 0;
    uint8_t shape = 0;
    uint8_t rotation = 0;
    LocationTransform transform;
    uint8_t terrainFlag = 0;
    uint8_t noTerrainFlag = 1;
    int8_t roofLevel = -1;
    uint8_t hasSection = 0;
    uint8_t hasAnimation = 0;
    uint8_t castsShadows = 0;
    uint8_t modelVariant = 0;
    uint8_t initiallyHidden = 0;
    uint8_t extraFlag = 0;
    uint8_t flatGroundDecor = 0;
    int32_t groundFitMode = 0;
    int32_t groundFitParam = 0;
    uint8_t noGroundFit = 0;
    GroundHeightGrid heightsA;
    GroundHeightGrid heightsB;
    int16_t decorOffset = 0;
    uint8_t decorByte = 0;
    int16_t widthTiles = 0;
    int16_t lengthTiles = 0;
    // The type's sounds, already cut to what the sound rules play (loop id
    // -1 and no random ids: none); position and level filled in.
    AmbientSoundEntry sound;
    // Set by the worker: 1 merged, 0 built alone.
    uint8_t combined = 0;

    uint32_t GetLocationHash() const { return MakeLocationHash(locId, rotation, modelVariant, shape); }
    // A loop sound (id above 0) or random sounds.
    bool HasSound() const { return sound.m_loopSoundId > 0 || !sound.m_randomSoundIds.empty(); }
    // Any sound at all: hidden members without one are not merged.
    bool HasAnySound() const { return sound.m_loopSoundId != -1 || !sound.m_randomSoundIds.empty(); }
};

// The model of one location hash: the request's own copy of the source.
struct PerModelData {
    vmk::shared_ptr<graphics::Model> m_model;
    uint32_t hash = 0;
    // Exactly one atlas reference, found.
    uint8_t hasAtlas = 0;
    // More than one: never merged.
    uint8_t multiAtlas = 0;
    int32_t atlasId = -1;
};

class BuildCombinedLocationRequestData final : public AssetBuilderLockedRequestData {
public:
    static constexpr int POOL_CAPACITY = 96;

    BuildCombinedLocationRequestData() = default;
    ~BuildCombinedLocationRequestData() override;

    // From the pool (the heap when it is full).
    static vmk::shared_ptr<BuildCombinedLocationRequestData> Create();

    // The creator's: the owner's location list (co-owned) and its map
    // square.
    vmk::shared_ptr<CombinedLocationSourceList> sourceList;
    int32_t mapSquareX = 0;
    int32_t mapSquareZ = 0;
    // Written by Process.
    int32_t reserved = 0;
    vmk::vector<LocationDescriptor> descriptors;
    vmk::unordered_map<uint32_t, PerModelData> perModelData;
    // The atlas manager merging tests textures against (its owner's atlas
    // settings); outlives every job.
    graphics::TextureAtlasManager* atlasManager = nullptr;
    uint8_t compressedTextures = 0;
};

// Locations merged into one model.
struct CombineGroup {
    int32_t level = 0;
    int32_t effectiveLevel = 0;
    int32_t roofLevel = 0;
    // -1 while no member has one.
    int32_t atlasId = -1;
    // Stored only.
    uint8_t flagB = 0;
    uint8_t flagA = 0;
    uint8_t castsShadows = 0;
    uint8_t noTerrainFlag = 0;
    // Most-detailed-level indices of the members' models; below 65536.
    uint32_t size = 0;
    // Indices into the request's descriptors, in the order they joined
    // (indices, not pointers: a cancel may empty the request later).
    vmk::vector<uint32_t> members;
    vmk::vector<AmbientSoundEntry> sounds;
};

struct CombinedModelEntry {
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    uint8_t castsShadows = 0;
    uint8_t noTerrainFlag = 0;
    vmk::vector<CombinedLocationEntry> records;
    // Kept for the entity.
    vmk::vector<uint32_t> entityMap;
    uint8_t entityByte = 0;
    uint16_t entityValue = 0;
    vmk::vector<AmbientSoundEntry> sounds;
    vmk::shared_ptr<graphics::Model> model;
};

struct IndividualLocationEntry {
    int32_t level = 0;
    int32_t roofLevel = 0;
    int32_t locId = -1;
    uint8_t noTerrainFlag = 0;
    uint8_t shape = 0;
    uint8_t rotation = 0;
    // Copied, not applied: the entity places the model.
    LocationTransform transform;
    uint8_t modelVariant = 0;
    int32_t decorOffset = 0;
    uint8_t decorByte = 0;
    int32_t tileX = 0;
    int32_t tileZ = 0;
    int32_t widthTiles = 0;
    int32_t lengthTiles = 0;
    uint8_t extraFlag = 0;
    vmk::shared_ptr<graphics::Model> model;
};

class BuildCombinedLocationResultData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 96;

    BuildCombinedLocationResultData() = default;
    ~BuildCombinedLocationResultData() override;

    static vmk::shared_ptr<BuildCombinedLocationResultData> Create();

    vmk::vector<CombineGroup> groups;
    vmk::vector<CombinedModelEntry> combinedModels;
    vmk::vector<IndividualLocationEntry> individualLocations;
};

} // namespace zun::game
