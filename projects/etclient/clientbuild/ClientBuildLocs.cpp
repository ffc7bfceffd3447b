#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/dash3d/locentity/LocEntity.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/constants/LocShape.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/clientbuild/ClientBuildArrays.h"
#include "projects/etclient/clientbuild/ClientBuildHost.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/Coord.h"

#include <algorithm>

namespace zun {

using namespace clientbuild;
using tidemark::LocType;
using tidemark::ModelSource;
using tidemark::TypeCode;
using tidemark::World;

namespace {

constexpr int32_t LOC_SHAPES = 23;
constexpr int32_t LOC_DIAGONAL_DECOR = 256;
constexpr int32_t LOC_DEFAULT_WALL_WIDTH = 16;
constexpr int32_t STRAIGHT_WALL_BITS[4] = {1, 2, 4, 8};
constexpr int32_t CORNER_WALL_BITS[4] = {16, 32, 64, 128};
constexpr int32_t STRAIGHT_DECOR_OFFSET_X[4] = {1, 0, -1, 0};
constexpr int32_t STRAIGHT_DECOR_OFFSET_Z[4] = {0, -1, 0, 1};
constexpr int32_t DIAGONAL_DECOR_OFFSET_X[4] = {1, -1, -1, 1};
constexpr int32_t DIAGONAL_DECOR_OFFSET_Z[4] = {-1, -1, 1, 1};
// Occlusion candidates, for all four viewing levels: a wall along z at the
// corner, a wall along x, a roof.
constexpr int32_t OCCLUDE_WALL_Z = 0x249;
constexpr int32_t OCCLUDE_WALL_X = 0x492;
constexpr int32_t OCCLUDE_ROOF = 0x924;
constexpr int32_t WALL_SHADE = 50;
// A loc id delta of this value adds it and another delta follows.
constexpr uint32_t LOC_DELTA_CONTINUES = 32767;

// Walks the placements of one map square's loc data: `place`(id, level,
// localX, localZ, shape, rotation) for each, false to stop. Stops at the end
// of the data, at a cut inside a group (what was placed stays) and at an id
// past what 32 bits hold. Work follows the bytes: every step reads one.
template <class PLACE>
void ForEachLocPlacement(CheckedPacket& data, PLACE&& place)
{
    int64_t id = -1;
    while (data.GetRemaining() > 0) {
        int64_t delta = 0;
        while (true) {
            const uint32_t value = data.GetSmart();
            if (data.HasFailed()) {
                return;
            }
            delta += value;
            if (value != LOC_DELTA_CONTINUES) {
                break;
            }
        }
        if (delta == 0) {
            return;
        }
        id += delta;
        if (id > INT32_MAX) {
            g_mapBuildWarnings.Warn("loc data names an id past %d", INT32_MAX);
            return;
        }
        int64_t position = 0;
        while (true) {
            const uint32_t positionDelta = data.GetSmart();
            if (data.HasFailed()) {
                return;
            }
            if (positionDelta == 0) {
                break;
            }
            position += int64_t(positionDelta) - 1;
            const uint8_t attributes = data.GetUInt8();
            if (data.HasFailed()) {
                return;
            }
            const int64_t level = position >> 12;
            if (!place(int32_t(id), level, int32_t((position >> 6) & 63), int32_t(position & 63), attributes >> 2,
                       attributes & 3)) {
                return;
            }
        }
    }
}

// Whether a placement read from the data can be placed; warns otherwise.
bool IsPlaceable(int64_t level, int32_t shape)
{
    if (level < 0 || level > 3) {
        g_mapBuildWarnings.Warn("loc placement on level %lld skipped", static_cast<long long>(level));
        return false;
    }
    if (shape < 0 || shape >= LOC_SHAPES) {
        g_mapBuildWarnings.Warn("loc placement with shape %d skipped", shape);
        return false;
    }
    return true;
}

CollisionMap* BridgeCollisionMap(ClientBuild::CollisionMaps maps, int32_t level, int32_t x, int32_t z)
{
    const int32_t collisionLevel =
        (ClientBuild::GetTileFlags(1, x, z) & ClientBuild::TILE_BRIDGE) != 0 ? level - 1 : level;
    return collisionLevel >= 0 && collisionLevel < ClientBuild::LEVELS ? maps[size_t(collisionLevel)] : nullptr;
}

bool IsDroppedGroundDecor(const LocType& type, bool lowDetail)
{
    return lowDetail && type.interactive == 0 && type.blockWalk != 1 && !type.keepInLowMemory;
}

void RaiseShade(int32_t level, int32_t x, int32_t z, int32_t shade)
{
    if (int8_t* pShade = CornerEntry(GetArrays().tileShading, level, x, z)) {
        *pShade = int8_t(std::max<int32_t>(*pShade, shade));
    }
}

void Shade(int32_t level, int32_t x, int32_t z, int32_t shade)
{
    if (int8_t* pShade = CornerEntry(GetArrays().tileShading, level, x, z)) {
        *pShade = int8_t(shade);
    }
}

// Everything one placement needs, for the build and for a later change.
struct LocPlacement {
    bool build = true;
    int32_t level = 0;
    int32_t heightLevel = 0;
    int32_t x = 0;
    int32_t z = 0;
    int32_t locId = 0;
    int32_t rotation = 0;
    int32_t shape = 0;
    const LocType* pType = nullptr;
    int32_t sizeX = 1;
    int32_t sizeZ = 1;
    int32_t height = 0;
    int32_t fineX = 0;
    int32_t fineZ = 0;

    vmk::shared_ptr<ModelSource> Drawable(int32_t s, int32_t r) const
    {
        if (pType->animId != -1 || !pType->multiLocs.empty()) {
            return ClientBuild::NewLocEntity(locId, s, r, heightLevel, x, z, pType->animId, pType->randomStartFrame);
        }
        if (build) {
            return pType->GetSceneModel(s, r, heightLevel, fineX, height, fineZ);
        }
        return pType->GetModel(s, r, heightLevel, fineX, height, fineZ);
    }
};

int32_t WallWidthOnSquare(World& world, int32_t level, int32_t x, int32_t z)
{
    const uint64_t wall = world.GetWallTypecode(level, x, z);
    if (wall == 0) {
        return LOC_DEFAULT_WALL_WIDTH;
    }
    const vmk::shared_ptr<LocType> pWallType = LocType::Get(TypeCode::GetId(wall));
    return pWallType != nullptr ? pWallType->decorOffset : LOC_DEFAULT_WALL_WIDTH;
}

// Steps 3-9 of a placement (the type, height, typecode, info, sound and
// the shape's records and marks). False only for the ground decoration's
// low-detail rule.
bool PlaceShape(LocPlacement& p, World& world, CollisionMap* pMap, ClientBuildHost& host)
{
    const LocType& type = *p.pType;
    const int32_t r = p.rotation;
    p.sizeX = (r & 1) != 0 ? type.sizeZ : type.sizeX;
    p.sizeZ = (r & 1) != 0 ? type.sizeX : type.sizeZ;
    // Sizes come from content: keep the sums below in range.
    p.sizeX = std::clamp(p.sizeX, 1, 255);
    p.sizeZ = std::clamp(p.sizeZ, 1, 255);
    int32_t x0 = p.x;
    int32_t x1 = p.x + 1;
    if (p.x + p.sizeX <= ClientBuild::TILES) {
        x0 = p.x + (p.sizeX >> 1);
        x1 = p.x + ((p.sizeX + 1) >> 1);
    }
    int32_t z0 = p.z;
    int32_t z1 = p.z + 1;
    if (p.z + p.sizeZ <= ClientBuild::TILES) {
        z0 = p.z + (p.sizeZ >> 1);
        z1 = p.z + ((p.sizeZ + 1) >> 1);
    }
    const int32_t hl = p.heightLevel;
    p.height = (ClientBuild::GetTileHeight(hl, x0, z0) + ClientBuild::GetTileHeight(hl, x1, z0) +
                ClientBuild::GetTileHeight(hl, x0, z1) + ClientBuild::GetTileHeight(hl, x1, z1)) >>
               2;
    const int32_t layer = tidemark::LocShape::GetLayer(p.shape);
    const uint64_t typecode = TypeCode::MakeLoc(p.x, p.z, p.level, type.interactive == 0, p.locId, layer);
    const int32_t info = p.shape + r * 64 + (type.infoFlag == 1 ? 0x100 : 0);
    if (p.build && type.HasSound()) {
        host.AddLocSoundEmitter(p.level, p.x, p.z, type, r);
    }
    p.fineX = p.x * 128 + p.sizeX * 64;
    p.fineZ = p.z * 128 + p.sizeZ * 64;

    const int32_t level = p.level;
    const int32_t x = p.x;
    const int32_t z = p.z;
    const bool blocks = pMap != nullptr && type.blockWalk != 0;
    const bool shades = p.build && type.wallShade;
    const bool occludes = p.build && type.wallBoxes;
    const bool rescales = p.build && type.decorOffset != LOC_DEFAULT_WALL_WIDTH;
    auto occlude = [&](int32_t dx, int32_t dz, int32_t flags) {
        if (occludes) {
            ClientBuild::AddOcclusionFlags(level, x + dx, z + dz, flags);
        }
    };
    auto shade = [&](int32_t dx, int32_t dz) {
        if (shades) {
            Shade(level, x + dx, z + dz, WALL_SHADE);
        }
    };
    auto addWall = [&](const vmk::shared_ptr<ModelSource>& a, const vmk::shared_ptr<ModelSource>& b, int32_t typeA,
                       int32_t typeB) {
        if (world.AddWall(level, x, z, p.height, a, b, typeA, typeB, typecode, info)) {
            host.ApplyToWall(world.GetWall(level, x, z), type.id, level, x, z);
        }
    };
    auto addDecor = [&](const vmk::shared_ptr<ModelSource>& a, const vmk::shared_ptr<ModelSource>& b,
                        int32_t decorType, int32_t angle, int32_t offsetX, int32_t offsetZ) {
        if (world.AddDecor(level, x, z, p.height, a, b, decorType, angle, offsetX, offsetZ, typecode, info)) {
            host.ApplyToWallDecor(world.GetDecor(level, x, z), type.id, level, x, z);
        }
    };
    auto addLoc = [&](int32_t sizeX, int32_t sizeZ, const vmk::shared_ptr<ModelSource>& a, int32_t angle) {
        if (world.AddLoc(level, x, z, p.height, sizeX, sizeZ, a, angle, typecode, info)) {
            host.ApplyToLoc(world.GetLoc(level, x, z), type.id, level, x, z);
            return true;
        }
        return false;
    };
    auto blockArea = [&]() {
        if (blocks) {
            pMap->AddLoc(x, z, p.sizeX, p.sizeZ, type.blockRange);
        }
    };
    auto blockWall = [&]() {
        if (blocks) {
            pMap->AddWall(x, z, p.shape, r, type.blockRange);
        }
    };
    auto rescale = [&]() {
        if (rescales) {
            world.SetDecorOffset(level, x, z, type.decorOffset);
        }
    };

    switch (p.shape) {
    case 0: {
        addWall(p.Drawable(0, r), nullptr, STRAIGHT_WALL_BITS[r], 0);
        blockWall();
        // Both ends of the wall's edge.
        constexpr int32_t ENDS[4][4] = {{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {0, 0, 1, 0}};
        shade(ENDS[r][0], ENDS[r][1]);
        shade(ENDS[r][2], ENDS[r][3]);
        constexpr int32_t OCCLUDE[4][3] = {
            {0, 0, OCCLUDE_WALL_Z}, {0, 1, OCCLUDE_WALL_X}, {1, 0, OCCLUDE_WALL_Z}, {0, 0, OCCLUDE_WALL_X}};
        occlude(OCCLUDE[r][0], OCCLUDE[r][1], OCCLUDE[r][2]);
        rescale();
        break;
    }
    case 1:
    case 3: {
        addWall(p.Drawable(p.shape, r), nullptr, CORNER_WALL_BITS[r], 0);
        blockWall();
        constexpr int32_t CORNER[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        shade(CORNER[r][0], CORNER[r][1]);
        break;
    }
    case 2: {
        addWall(p.Drawable(2, r + 4), p.Drawable(2, (r + 1) & 3), STRAIGHT_WALL_BITS[r],
                STRAIGHT_WALL_BITS[(r + 1) & 3]);
        blockWall();
        switch (r) {
        case 0:
            occlude(0, 0, OCCLUDE_WALL_Z);
            occlude(0, 1, OCCLUDE_WALL_X);
            break;
        case 1:
            occlude(0, 1, OCCLUDE_WALL_X);
            occlude(1, 0, OCCLUDE_WALL_Z);
            break;
        case 2:
            occlude(1, 0, OCCLUDE_WALL_Z);
            occlude(0, 0, OCCLUDE_WALL_X);
            break;
        default:
            occlude(0, 0, OCCLUDE_WALL_Z | OCCLUDE_WALL_X);
            break;
        }
        rescale();
        break;
    }
    case 4:
        addDecor(p.Drawable(4, r), nullptr, STRAIGHT_WALL_BITS[r], 0, 0, 0);
        break;
    case 5: {
        const int32_t w = WallWidthOnSquare(world, level, x, z);
        addDecor(p.Drawable(4, r), nullptr, STRAIGHT_WALL_BITS[r], 0, STRAIGHT_DECOR_OFFSET_X[r] * w,
                 STRAIGHT_DECOR_OFFSET_Z[r] * w);
        break;
    }
    case 6: {
        const int32_t w = WallWidthOnSquare(world, level, x, z) / 2;
        addDecor(p.Drawable(4, r + 4), nullptr, LOC_DIAGONAL_DECOR, r, DIAGONAL_DECOR_OFFSET_X[r] * w,
                 DIAGONAL_DECOR_OFFSET_Z[r] * w);
        break;
    }
    case 7:
        addDecor(p.Drawable(4, ((r + 2) & 3) + 4), nullptr, LOC_DIAGONAL_DECOR, (r + 2) & 3, 0, 0);
        break;
    case 8: {
        const int32_t w = WallWidthOnSquare(world, level, x, z) / 2;
        addDecor(p.Drawable(4, r + 4), p.Drawable(4, ((r + 2) & 3) + 4), LOC_DIAGONAL_DECOR, r,
                 DIAGONAL_DECOR_OFFSET_X[r] * w, DIAGONAL_DECOR_OFFSET_Z[r] * w);
        break;
    }
    case 9:
        addLoc(1, 1, p.Drawable(9, r), 0);
        blockArea();
        rescale();
        break;
    case 10:
    case 11: {
        const vmk::shared_ptr<ModelSource> model = p.Drawable(10, r);
        if (model != nullptr && addLoc(p.sizeX, p.sizeZ, model, p.shape == 11 ? 256 : 0) && shades) {
            int32_t s = 15;
            if (model->IsLit()) {
                auto& lit = static_cast<tidemark::ModelLit&>(*model);
                lit.CalculateBounds();
                s = std::min(lit.m_xzRadius / 4, 30);
            }
            // Corners past the edge of the area are clipped.
            for (int32_t dx = 0; dx <= p.sizeX; ++dx) {
                for (int32_t dz = 0; dz <= p.sizeZ; ++dz) {
                    RaiseShade(level, x + dx, z + dz, s);
                }
            }
        }
        blockArea();
        break;
    }
    case 22:
        if (p.build && IsDroppedGroundDecor(type, host.IsLowDetail())) {
            return false;
        }
        if (world.AddGroundDecor(level, x, z, p.height, p.Drawable(22, r), typecode, info)) {
            host.ApplyToGroundDecor(world.GetGroundDecor(level, x, z), type.id, level, x, z);
        }
        if (pMap != nullptr && type.blockWalk == 1) {
            pMap->AddFloorDecor(x, z);
        }
        break;
    default:
        // 12-21: roofs and roof edges.
        addLoc(1, 1, p.Drawable(p.shape, r), 0);
        blockArea();
        if (p.shape != 13 && p.shape <= 17 && level > 0) {
            occlude(0, 0, OCCLUDE_ROOF);
        }
        break;
    }
    return true;
}

bool IsPlaceableTile(int32_t level, int32_t x, int32_t z, int32_t rotation, int32_t shape)
{
    if (level < 0 || level >= ClientBuild::LEVELS || x < 0 || x >= ClientBuild::TILES || z < 0 ||
        z >= ClientBuild::TILES || rotation < 0 || rotation > 3 || shape < 0 || shape >= LOC_SHAPES) {
        g_mapBuildWarnings.Warn("loc placement at level %d (%d, %d), rotation %d, shape %d skipped", level, x, z,
                                rotation, shape);
        return false;
    }
    return true;
}

} // namespace

vmk::shared_ptr<ModelSource> ClientBuild::NewLocEntity(int32_t locId, int32_t shape, int32_t rotation, int32_t level,
                                                       int32_t x, int32_t z, int32_t animId, bool randomStart)
{
    return tidemark::LocEntity::Create(locId, shape, rotation, level, x, z, animId, randomStart);
}

bool ClientBuild::PlaceLoc(int32_t level, int32_t x, int32_t z, int32_t locId, int32_t rotation, int32_t shape,
                           World& world, CollisionMap* pCollisionMap, ClientBuildHost& host)
{
    if (!IsPlaceableTile(level, x, z, rotation, shape)) {
        return false;
    }
    if (host.IsLowDetail() && (GetTileFlags(0, x, z) & TILE_BRIDGE) == 0 &&
        (GetTileFlags(level, x, z) & TILE_HIDDEN_LOWDETAIL) != 0) {
        return false;
    }
    BuildArrays& a = GetArrays();
    a.lowestLevel = std::min(a.lowestLevel, level);
    const vmk::shared_ptr<LocType> pType = LocType::Get(locId);
    if (pType == nullptr) {
        g_mapBuildWarnings.Warn("loc %d has no type", locId);
        return false;
    }
    LocPlacement p;
    p.build = true;
    p.level = level;
    p.heightLevel = level;
    p.x = x;
    p.z = z;
    p.locId = locId;
    p.rotation = rotation;
    p.shape = shape;
    p.pType = pType.get();
    return PlaceShape(p, world, pCollisionMap, host);
}

PlacedLoc ClientBuild::PlaceChangedLoc(int32_t level, int32_t heightLevel, int32_t x, int32_t z, int32_t locId,
                                       int32_t rotation, int32_t shape, World& world, CollisionMap& collisionMap,
                                       ClientBuildHost& host)
{
    PlacedLoc placed;
    if (!IsPlaceableTile(level, x, z, rotation, shape) || heightLevel < 0 || heightLevel >= LEVELS) {
        return placed;
    }
    const vmk::shared_ptr<LocType> pType = LocType::Get(locId);
    if (pType == nullptr) {
        g_mapBuildWarnings.Warn("loc %d has no type", locId);
        return placed;
    }
    LocPlacement p;
    p.build = false;
    p.level = level;
    p.heightLevel = heightLevel;
    p.x = x;
    p.z = z;
    p.locId = locId;
    p.rotation = rotation;
    p.shape = shape;
    p.pType = pType.get();
    PlaceShape(p, world, &collisionMap, host);
    placed.level = uint8_t(level);
    placed.x = uint8_t(x);
    placed.z = uint8_t(z);
    placed.layer = uint8_t(tidemark::LocShape::GetLayer(shape));
    placed.type = pType;
    return placed;
}

vmk::vector<PlacedLoc> ClientBuild::LoadLocs(CheckedPacket& locationData, int32_t baseX, int32_t baseZ, World& world,
                                             CollisionMaps maps, ClientBuildHost& host)
{
    vmk::vector<PlacedLoc> placed;
    locationData.SetPos(0);
    ForEachLocPlacement(locationData, [&](int32_t id, int64_t level, int32_t localX, int32_t localZ, int32_t shape,
                                          int32_t rotation) {
        const int64_t x = int64_t(baseX) + localX;
        const int64_t z = int64_t(baseZ) + localZ;
        if (x < 1 || x > 102 || z < 1 || z > 102 || !IsPlaceable(level, shape)) {
            return true;
        }
        const vmk::shared_ptr<LocType> pType = LocType::Get(id);
        if (pType == nullptr) {
            g_mapBuildWarnings.Warn("loc data names loc %d, which has no type: the rest is ignored", id);
            return false;
        }
        if (PlaceLoc(int32_t(level), int32_t(x), int32_t(z), id, rotation, shape, world,
                     BridgeCollisionMap(maps, int32_t(level), int32_t(x), int32_t(z)), host)) {
            placed.push_back(PlacedLoc{uint8_t(level), uint8_t(x), uint8_t(z),
                                       uint8_t(tidemark::LocShape::GetLayer(shape)), pType});
        }
        return true;
    });
    return placed;
}

vmk::vector<PlacedLoc> ClientBuild::LoadZoneLocs(CheckedPacket& locationData, int32_t destLevel, int32_t destX,
                                                 int32_t destZ, int32_t srcLevel, int32_t srcX, int32_t srcZ,
                                                 int32_t zoneRotation, World& world, CollisionMaps maps,
                                                 ClientBuildHost& host)
{
    vmk::vector<PlacedLoc> placed;
    if (destLevel < 0 || destLevel >= LEVELS) {
        g_mapBuildWarnings.Warn("zone locs for level %d skipped", destLevel);
        return placed;
    }
    locationData.SetPos(0);
    ForEachLocPlacement(locationData, [&](int32_t id, int64_t level, int32_t localX, int32_t localZ, int32_t shape,
                                          int32_t rotation) {
        if (level != srcLevel || localX < srcX || localX >= srcX + 8 || localZ < srcZ || localZ >= srcZ + 8 ||
            !IsPlaceable(level, shape)) {
            return true;
        }
        const vmk::shared_ptr<LocType> pType = LocType::Get(id);
        if (pType == nullptr) {
            g_mapBuildWarnings.Warn("loc data names loc %d, which has no type: the rest is ignored", id);
            return false;
        }
        const int32_t x = destX + RotateZoneLocX(localX & 7, localZ & 7, zoneRotation, pType->sizeX, pType->sizeZ,
                                                 rotation);
        const int32_t z = destZ + RotateZoneLocZ(localX & 7, localZ & 7, zoneRotation, pType->sizeX, pType->sizeZ,
                                                 rotation);
        if (x < 1 || x > 102 || z < 1 || z > 102) {
            return true;
        }
        if (PlaceLoc(destLevel, x, z, id, (rotation + zoneRotation) & 3, shape, world,
                     BridgeCollisionMap(maps, destLevel, x, z), host)) {
            placed.push_back(PlacedLoc{uint8_t(destLevel), uint8_t(x), uint8_t(z),
                                       uint8_t(tidemark::LocShape::GetLayer(shape)), pType});
        }
        return true;
    });
    return placed;
}

bool ClientBuild::AreLocsReady(CheckedPacket& locs, int32_t offsetX, int32_t offsetZ, ClientBuildHost& host)
{
    bool ready = true;
    int32_t decidedId = -1;
    ForEachLocPlacement(locs, [&](int32_t id, int64_t level, int32_t localX, int32_t localZ, int32_t shape,
                                  int32_t rotation) {
        (void)level;
        (void)rotation;
        if (id == decidedId) {
            return true;
        }
        const int64_t x = int64_t(offsetX) + localX;
        const int64_t z = int64_t(offsetZ) + localZ;
        if (x < 1 || x > 102 || z < 1 || z > 102) {
            return true;
        }
        const vmk::shared_ptr<LocType> pType = LocType::Get(id);
        if (pType == nullptr) {
            g_mapBuildWarnings.Warn("loc data names loc %d, which has no type: the rest is ignored", id);
            return false;
        }
        if (shape == 22 && IsDroppedGroundDecor(*pType, host.IsLowDetail())) {
            return true;
        }
        decidedId = id;
        if (!pType->AreModelsReady()) {
            host.CountMissingModel();
            ready = false;
        }
        return true;
    });
    return ready;
}

bool ClientBuild::IsLocShapeReady(int32_t locId, int32_t shape)
{
    const vmk::shared_ptr<LocType> pType = LocType::Get(locId);
    if (pType == nullptr) {
        return true;
    }
    if (shape == 11) {
        shape = 10;
    } else if (shape >= 5 && shape <= 8) {
        shape = 4;
    }
    return pType->IsShapeModelReady(shape);
}

} // namespace zun
