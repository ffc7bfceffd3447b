#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/clientbuild/ClientBuildArrays.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/Coord.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zun {

constinit WarningChannel g_mapBuildWarnings{"map build"};

namespace clientbuild {

BuildArrays& GetArrays()
{
    static BuildArrays s_arrays;
    return s_arrays;
}

} // namespace clientbuild

using namespace clientbuild;

namespace {

constexpr int32_t TERRAIN_SQUARE = 64;
constexpr int32_t TERRAIN_ZONE = 8;
// Generated heights sample the noise this far from the world tile.
constexpr int32_t TERRAIN_NOISE_X = 932731;
constexpr int32_t TERRAIN_NOISE_Z = 556238;
constexpr int32_t TERRAIN_LEVEL_STEP = 240;

int32_t* HeightEntry(int32_t level, int32_t x, int32_t z)
{
    if (!IsCorner(level, x, z)) {
        return nullptr;
    }
    return tidemark::GetSceneScratch().m_tileHeights.data() + CornerIndex(level, x, z);
}

uint8_t* FlagEntry(int32_t level, int32_t x, int32_t z)
{
    if (!IsTile(level, x, z)) {
        return nullptr;
    }
    return tidemark::GetSceneScratch().m_tileFlags.data() + TileIndex(level, x, z);
}

// A table of `count` zeros (0.0f is all zero bits): a table kept from the
// last build is cleared in place in one pass, a fresh one is made.
template <class T>
void ZeroTable(vmk::vector<T>& table, size_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && (!std::is_floating_point_v<T> || std::numeric_limits<T>::is_iec559));
    if (table.size() != count) {
        table.assign(count, T{});
        return;
    }
    std::memset(table.data(), 0, count * sizeof(T));
}

bool IsBuildTile(int32_t x, int32_t z)
{
    return x >= 1 && x <= 102 && z >= 1 && z <= 102;
}

} // namespace

void ClientBuild::BeginBuild()
{
    BuildArrays& a = GetArrays();
    a.lowestLevel = 99;
    ZeroTable(a.underlayIds, TILE_ENTRIES);
    ZeroTable(a.overlayIds, TILE_ENTRIES);
    ZeroTable(a.overlayShapes, TILE_ENTRIES);
    ZeroTable(a.overlayRotations, TILE_ENTRIES);
    ZeroTable(a.tileShading, CORNER_ENTRIES);
    ZeroTable(a.occlusionFlags, CORNER_ENTRIES);
    ZeroTable(a.tileSkyColours, size_t(CORNER_ENTRIES) * 4);
    ZeroTable(a.tileFogDistances, CORNER_ENTRIES);
    ZeroTable(a.tileEnvExtra, CORNER_ENTRIES);
    tidemark::SceneScratch& scratch = tidemark::GetSceneScratch();
    std::memset(scratch.m_tileHeights.data(), 0, scratch.m_tileHeights.size() * sizeof(int32_t));
    std::memset(scratch.m_tileFlags.data(), 0, scratch.m_tileFlags.size());
}

void ClientBuild::EndBuild()
{
    BuildArrays& a = GetArrays();
    vmk::vector<uint8_t>().swap(a.underlayIds);
    vmk::vector<uint8_t>().swap(a.overlayIds);
    vmk::vector<uint8_t>().swap(a.overlayShapes);
    vmk::vector<uint8_t>().swap(a.overlayRotations);
    vmk::vector<int32_t>().swap(a.occlusionFlags);
    vmk::vector<int8_t>().swap(a.tileShading);
}

int32_t ClientBuild::GetLowestLevel()
{
    return GetArrays().lowestLevel;
}

int32_t ClientBuild::GetMinLevel(bool lowDetail)
{
    return lowDetail ? std::clamp(GetArrays().lowestLevel, 0, LEVELS - 1) : 0;
}

int32_t ClientBuild::GetTileHeight(int32_t level, int32_t x, int32_t z)
{
    const int32_t* pHeight = HeightEntry(level, x, z);
    return pHeight != nullptr ? *pHeight : 0;
}

void ClientBuild::SetTileHeight(int32_t level, int32_t x, int32_t z, int32_t height)
{
    if (int32_t* pHeight = HeightEntry(level, x, z)) {
        *pHeight = height;
    }
}

uint8_t ClientBuild::GetTileFlags(int32_t level, int32_t x, int32_t z)
{
    const uint8_t* pFlags = FlagEntry(level, x, z);
    return pFlags != nullptr ? *pFlags : 0;
}

void ClientBuild::SetTileFlags(int32_t level, int32_t x, int32_t z, uint8_t flags)
{
    if (uint8_t* pFlags = FlagEntry(level, x, z)) {
        *pFlags = flags;
    }
}

#define ZUN_BUILD_TILE_GETTER(NAME, ARRAY)                                                                       \
    uint8_t ClientBuild::NAME(int32_t level, int32_t x, int32_t z)                                              \
    {                                                                                                            \
        const uint8_t* pEntry = TileEntry(GetArrays().ARRAY, level, x, z);                                       \
        return pEntry != nullptr ? *pEntry : 0;                                                                  \
    }
ZUN_BUILD_TILE_GETTER(GetUnderlayId, underlayIds)
ZUN_BUILD_TILE_GETTER(GetOverlayId, overlayIds)
ZUN_BUILD_TILE_GETTER(GetOverlayShape, overlayShapes)
ZUN_BUILD_TILE_GETTER(GetOverlayRotation, overlayRotations)
#undef ZUN_BUILD_TILE_GETTER

int32_t ClientBuild::GetTileShading(int32_t level, int32_t x, int32_t z)
{
    const int8_t* pEntry = CornerEntry(GetArrays().tileShading, level, x, z);
    return pEntry != nullptr ? *pEntry : 0;
}

int32_t ClientBuild::GetOcclusionFlags(int32_t level, int32_t x, int32_t z)
{
    const int32_t* pEntry = CornerEntry(GetArrays().occlusionFlags, level, x, z);
    return pEntry != nullptr ? *pEntry : 0;
}

void ClientBuild::AddOcclusionFlags(int32_t level, int32_t x, int32_t z, int32_t flags)
{
    if (int32_t* pEntry = CornerEntry(GetArrays().occlusionFlags, level, x, z)) {
        *pEntry |= flags;
    }
}

const float* ClientBuild::GetTileSkyColour(int32_t level, int32_t x, int32_t z)
{
    static const float s_none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const BuildArrays& a = GetArrays();
    if (!IsTile(level, x, z) || size_t(TileIndex(level, x, z)) * 4 + 4 > a.tileSkyColours.size()) {
        return s_none;
    }
    return a.tileSkyColours.data() + size_t(TileIndex(level, x, z)) * 4;
}

int32_t ClientBuild::GetTileFogDistance(int32_t level, int32_t x, int32_t z)
{
    const int32_t* pEntry = TileEntry(GetArrays().tileFogDistances, level, x, z);
    return pEntry != nullptr ? *pEntry : 0;
}

int32_t ClientBuild::GetTileEnvExtra(int32_t level, int32_t x, int32_t z)
{
    const int32_t* pEntry = TileEntry(GetArrays().tileEnvExtra, level, x, z);
    return pEntry != nullptr ? *pEntry : 0;
}

bool ClientBuild::LoadTerrainTile(CheckedPacket& terrain, int32_t level, int32_t x, int32_t z, int32_t worldBaseX,
                                  int32_t worldBaseZ, int32_t rotation)
{
    BuildArrays& a = GetArrays();
    // A tile outside the area (x = -1 for a skipped one) only reads its
    // opcodes; inside it, the tile tables are checked once for the build's
    // size rather than an entry at a time.
    uint8_t* pFlags = nullptr;
    int32_t* pHeight = nullptr;
    uint8_t* pOverlay = nullptr;
    uint8_t* pShape = nullptr;
    uint8_t* pOverlayRotation = nullptr;
    uint8_t* pUnderlay = nullptr;
    if (IsTile(level, x, z)) {
        pFlags = FlagEntry(level, x, z);
        pHeight = HeightEntry(level, x, z);
        const size_t tile = size_t(TileIndex(level, x, z));
        if (tile < a.overlayIds.size() && tile < a.overlayShapes.size() && tile < a.overlayRotations.size() &&
            tile < a.underlayIds.size()) {
            pOverlay = &a.overlayIds[tile];
            pShape = &a.overlayShapes[tile];
            pOverlayRotation = &a.overlayRotations[tile];
            pUnderlay = &a.underlayIds[tile];
        }
    }
    if (pFlags != nullptr) {
        *pFlags = 0;
    }
    // Height of the same corner one level down (level 0: none).
    auto below = [&]() { return level > 0 ? ClientBuild::GetTileHeight(level - 1, x, z) : 0; };
    while (true) {
        const uint8_t opcode = terrain.GetUInt8();
        if (terrain.HasFailed()) {
            return false;
        }
        if (opcode == 0) {
            if (pHeight != nullptr) {
                *pHeight = level == 0 ? -GenerateHeight(int32_t(uint32_t(worldBaseX) + uint32_t(x) + TERRAIN_NOISE_X),
                                                        int32_t(uint32_t(worldBaseZ) + uint32_t(z) + TERRAIN_NOISE_Z)) *
                                            8
                                      : below() - TERRAIN_LEVEL_STEP;
            }
            return true;
        }
        if (opcode == 1) {
            int32_t h = terrain.GetUInt8();
            if (terrain.HasFailed()) {
                return false;
            }
            if (h == 1) {
                h = 0;
            }
            if (pHeight != nullptr) {
                *pHeight = level == 0 ? -h * 8 : below() - h * 8;
            }
            return true;
        }
        if (opcode <= 49) {
            const uint8_t id = terrain.GetUInt8();
            if (terrain.HasFailed()) {
                return false;
            }
            if (pOverlay != nullptr && pShape != nullptr && pOverlayRotation != nullptr) {
                *pOverlay = id;
                *pShape = uint8_t((opcode - 2) / 4);
                *pOverlayRotation = uint8_t((opcode - 2 + rotation) & 3);
            }
        } else if (opcode <= 81) {
            if (pFlags != nullptr) {
                *pFlags = uint8_t(opcode - 49);
            }
        } else if (pUnderlay != nullptr) {
            *pUnderlay = uint8_t(opcode - 81);
        }
    }
}

void ClientBuild::LoadTerrainSquare(CheckedPacket& terrain, int32_t offsetX, int32_t offsetZ, int32_t worldBaseX,
                                    int32_t worldBaseZ, CollisionMaps maps)
{
    for (int32_t x = 0; x < TERRAIN_SQUARE; ++x) {
        for (int32_t z = 0; z < TERRAIN_SQUARE; ++z) {
            const int64_t bx = int64_t(offsetX) + x;
            const int64_t bz = int64_t(offsetZ) + z;
            if (!IsBuildTile(int32_t(std::clamp<int64_t>(bx, -1, 200)), int32_t(std::clamp<int64_t>(bz, -1, 200)))) {
                continue;
            }
            for (CollisionMap* pMap : maps) {
                if (pMap != nullptr) {
                    pMap->RemoveFlag(int32_t(bx) - pMap->GetOriginX(), int32_t(bz) - pMap->GetOriginZ(),
                                     CollisionMap::NOT_LOADED);
                }
            }
        }
    }
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < TERRAIN_SQUARE; ++x) {
            for (int32_t z = 0; z < TERRAIN_SQUARE; ++z) {
                // A tile outside the area reads as skipped: its offset can be
                // anything the region list gives.
                const int64_t bx = int64_t(offsetX) + x;
                const int64_t bz = int64_t(offsetZ) + z;
                const bool inside = bx >= 0 && bx < TILES && bz >= 0 && bz < TILES;
                if (!LoadTerrainTile(terrain, level, inside ? int32_t(bx) : -1, inside ? int32_t(bz) : -1,
                                     worldBaseX, worldBaseZ, 0)) {
                    return;
                }
            }
        }
    }
}

void ClientBuild::LoadTerrainZone(CheckedPacket& terrain, int32_t level, int32_t x, int32_t z, int32_t sourceLevel,
                                  int32_t sourceX, int32_t sourceZ, int32_t rotation, CollisionMaps maps)
{
    if (level < 0 || level >= LEVELS || x < 0 || z < 0 || x > TILES - TERRAIN_ZONE || z > TILES - TERRAIN_ZONE) {
        g_mapBuildWarnings.Warn("terrain zone at level %d (%d, %d) is outside the build area", level, x, z);
        return;
    }
    if (CollisionMap* pMap = maps[size_t(level)]) {
        for (int32_t tx = x; tx < x + TERRAIN_ZONE; ++tx) {
            for (int32_t tz = z; tz < z + TERRAIN_ZONE; ++tz) {
                if (IsBuildTile(tx, tz)) {
                    pMap->RemoveFlag(tx - pMap->GetOriginX(), tz - pMap->GetOriginZ(), CollisionMap::NOT_LOADED);
                }
            }
        }
    }
    for (int32_t fileLevel = 0; fileLevel < LEVELS; ++fileLevel) {
        for (int32_t tx = 0; tx < TERRAIN_SQUARE; ++tx) {
            for (int32_t tz = 0; tz < TERRAIN_SQUARE; ++tz) {
                const bool taken = fileLevel == sourceLevel && tx >= sourceX && tx < sourceX + TERRAIN_ZONE &&
                                   tz >= sourceZ && tz < sourceZ + TERRAIN_ZONE;
                const bool read =
                    taken ? LoadTerrainTile(terrain, level, x + RotateZoneTileX(tx & 7, tz & 7, rotation),
                                            z + RotateZoneTileZ(tx & 7, tz & 7, rotation), 0, 0, rotation)
                          : LoadTerrainTile(terrain, level, -1, -1, 0, 0, 0);
                if (!read) {
                    return;
                }
            }
        }
    }
}

void ClientBuild::FillMissingHeights(int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ)
{
    BuildArrays& a = GetArrays();
    const int32_t lastX = std::min<int64_t>(int64_t(x) + sizeX, TILES - 1);
    const int32_t lastZ = std::min<int64_t>(int64_t(z) + sizeZ, TILES - 1);
    for (int32_t cx = std::max(x, 0); cx <= lastX; ++cx) {
        for (int32_t cz = std::max(z, 0); cz <= lastZ; ++cz) {
            if (int8_t* pShade = CornerEntry(a.tileShading, 0, cx, cz)) {
                *pShade = 127;
            }
            int32_t* pHeight = HeightEntry(0, cx, cz);
            if (cx == x && cx > 0) {
                *pHeight = GetTileHeight(0, cx - 1, cz);
            }
            if (cx == int64_t(x) + sizeX && cx <= 102) {
                *pHeight = GetTileHeight(0, cx + 1, cz);
            }
            if (cz == z && cz > 0) {
                *pHeight = GetTileHeight(0, cx, cz - 1);
            }
            if (cz == int64_t(z) + sizeZ && cz <= 102) {
                *pHeight = GetTileHeight(0, cx, cz + 1);
            }
        }
    }
}

void ClientBuild::ClearZoneHeights(int32_t level, int32_t x, int32_t z)
{
    if (level < 0 || level >= LEVELS || x < 0 || z < 0 || x > TILES - TERRAIN_ZONE || z > TILES - TERRAIN_ZONE) {
        return;
    }
    for (int32_t cx = x; cx < x + TERRAIN_ZONE; ++cx) {
        for (int32_t cz = z; cz < z + TERRAIN_ZONE; ++cz) {
            SetTileHeight(level, cx, cz, 0);
        }
    }
    if (x > 0) {
        for (int32_t cz = z + 1; cz < z + TERRAIN_ZONE; ++cz) {
            SetTileHeight(level, x, cz, GetTileHeight(level, x - 1, cz));
        }
    }
    if (z > 0) {
        for (int32_t cx = x + 1; cx < x + TERRAIN_ZONE; ++cx) {
            SetTileHeight(level, cx, z, GetTileHeight(level, cx, z - 1));
        }
    }
    int32_t corner = 0;
    if (x > 0) {
        corner = GetTileHeight(level, x - 1, z);
    }
    if (corner == 0 && z > 0) {
        corner = GetTileHeight(level, x, z - 1);
    }
    if (corner == 0 && x > 0 && z > 0) {
        corner = GetTileHeight(level, x - 1, z - 1);
    }
    SetTileHeight(level, x, z, corner);
}

int32_t ClientBuild::Noise(int32_t x, int32_t z)
{
    // Wrapping 32-bit arithmetic, done unsigned.
    uint32_t n = uint32_t(x) + uint32_t(z) * 57u;
    n ^= n << 13;
    return int32_t(((n * (n * n * 15731u + 789221u) + 34135309u) >> 19) & 0xffu);
}

int32_t ClientBuild::SmoothNoise(int32_t x, int32_t z)
{
    const int32_t xm = int32_t(uint32_t(x) - 1u);
    const int32_t xp = int32_t(uint32_t(x) + 1u);
    const int32_t zm = int32_t(uint32_t(z) - 1u);
    const int32_t zp = int32_t(uint32_t(z) + 1u);
    const uint32_t corners = uint32_t(Noise(xm, zm) + Noise(xp, zm) + Noise(xm, zp) + Noise(xp, zp));
    const uint32_t sides = uint32_t(Noise(xm, z) + Noise(xp, z) + Noise(x, zm) + Noise(x, zp));
    const uint32_t centre = uint32_t(Noise(x, z));
    return int32_t((corners >> 4) + (sides >> 3) + (centre >> 2));
}

int32_t ClientBuild::InterpolatedNoise(int32_t x, int32_t z, int32_t d)
{
    const int32_t cx = x / d;
    const int32_t cz = z / d;
    const int32_t fx = x & (d - 1);
    const int32_t fz = z & (d - 1);
    const int32_t* cosTable = tidemark::Trig::GetCosTable();
    auto blend = [d, cosTable](int32_t p, int32_t q, int32_t f) {
        const int32_t t = (65536 - cosTable[((f << 10) / d) & 2047]) >> 1;
        return ((65536 - t) * p >> 16) + (t * q >> 16);
    };
    const int32_t cxp = int32_t(uint32_t(cx) + 1u);
    const int32_t czp = int32_t(uint32_t(cz) + 1u);
    // A blend at fraction 0 is its first sample (the cosine of 0 is 65536
    // and the samples are bytes), so the far samples are taken only when
    // they weigh: a tile on the grid (always at d = 1) reads one sample.
    const auto row = [&](int32_t z) {
        const int32_t near = SmoothNoise(cx, z);
        return fx != 0 ? blend(near, SmoothNoise(cxp, z), fx) : near;
    };
    const int32_t south = row(cz);
    return fz != 0 ? blend(south, row(czp), fz) : south;
}

int32_t ClientBuild::GenerateHeight(int32_t x, int32_t z)
{
    auto plus = [](int32_t v, int32_t k) { return int32_t(uint32_t(v) + uint32_t(k)); };
    const int32_t a = InterpolatedNoise(plus(x, 45365), plus(z, 91923), 4);
    const int32_t b = InterpolatedNoise(plus(x, 10294), plus(z, 37821), 2);
    const int32_t c = InterpolatedNoise(x, z, 1);
    const int32_t v = a + ((b - 128) >> 1) + ((c - 128) >> 2) - 128;
    const int32_t h = int32_t(double(v) * 0.3);
    return std::clamp(h + 35, 10, 60);
}

void ClientBuild::LoadEnvironmentSquare(CheckedPacket& environment, int32_t offsetX, int32_t offsetZ)
{
    int32_t red = environment.GetUInt8();
    int32_t green = environment.GetUInt8();
    int32_t blue = environment.GetUInt8();
    int32_t fog = environment.GetUInt8();
    const int32_t extra = environment.GetUInt8();
    const uint8_t single = environment.GetUInt8();
    if (single == 0) {
        red = environment.GetUInt8();
        green = environment.GetUInt8();
        blue = environment.GetUInt8();
        fog = environment.GetUInt8();
    }
    if (environment.HasFailed()) {
        g_mapBuildWarnings.Warn("environment record ends inside its colours");
        return;
    }
    // The count changes nothing that is filled; a cut count keeps the
    // record, a count past a square's tiles is refused.
    const int32_t count = environment.GetSmart2Or4();
    if (!environment.HasFailed() && (count < 0 || count > MAX_ENVIRONMENT_COUNT)) {
        g_mapBuildWarnings.Warn("environment record count %d refused", count);
        return;
    }
    BuildArrays& a = GetArrays();
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < TERRAIN_SQUARE; ++x) {
            for (int32_t z = 0; z < TERRAIN_SQUARE; ++z) {
                const int64_t bx = int64_t(offsetX) + x;
                const int64_t bz = int64_t(offsetZ) + z;
                if (bx < 0 || bx >= TILES || bz < 0 || bz >= TILES) {
                    continue;
                }
                const int32_t index = TileIndex(level, int32_t(bx), int32_t(bz));
                if (size_t(index) * 4 + 4 > a.tileSkyColours.size()) {
                    return;
                }
                float* pSky = a.tileSkyColours.data() + size_t(index) * 4;
                pSky[0] = float(red);
                pSky[1] = float(green);
                pSky[2] = float(blue);
                pSky[3] = 1.0f;
                a.tileFogDistances[size_t(index)] = fog;
                a.tileEnvExtra[size_t(index)] = extra;
            }
        }
    }
}

} // namespace zun
