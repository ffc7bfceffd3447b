#pragma once
// The map build: turns the map files of the build area (terrain, loc data
// and environment records of its 64 x 64 map squares, or of turned 8 x 8
// zones of them) into the client's World, its four collision maps and the
// build arrays, and places the locs that the server changes later.
//
// One set of build arrays for the program: the corner heights and tile
// flags are the scene scratch's (`SceneScratch::m_tileHeights`,
// `m_tileFlags`), which the World and the models read; the rest lives here.
// BeginBuild sizes and zeroes them, the decoders fill them, Finish turns
// them into ground tiles and occluders, EndBuild frees the per-build ones.
// Logic thread only.
//
// The files are outside data: a cut file keeps what was read before the
// cut, a level above 3 or a shape above 22 skips that placement with a
// warning, an id that names no loc type ends the loc data, and nothing is
// read or written outside the data or the arrays (docs/map-build.md).

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/clientbuild/PlacedLoc.h"

#include <cstdint>
#include <span>

namespace zun {

namespace tidemark {
class ModelSource;
class World;
} // namespace tidemark

class ClientBuildHost;
class CollisionMap;

extern constinit WarningChannel g_mapBuildWarnings;

class ClientBuild {
public:
    using CollisionMaps = std::span<CollisionMap* const, 4>;

    static constexpr int32_t LEVELS = 4;
    static constexpr int32_t TILES = 104;
    static constexpr int32_t CORNERS = TILES + 1;
    static constexpr int32_t TILE_ENTRIES = LEVELS * TILES * TILES;
    static constexpr int32_t CORNER_ENTRIES = LEVELS * CORNERS * CORNERS;

    // Tile flag bits.
    static constexpr uint8_t TILE_BLOCKED = 0x1;
    static constexpr uint8_t TILE_BRIDGE = 0x2;
    static constexpr uint8_t TILE_ROOF = 0x4;
    static constexpr uint8_t TILE_FORCE_LEVEL0 = 0x8;
    static constexpr uint8_t TILE_HIDDEN_LOWDETAIL = 0x10;

    // An environment record fills at most a square's 4 x 64 x 64 tiles; a
    // larger count is refused.
    static constexpr int32_t MAX_ENVIRONMENT_COUNT = 16384;

    // ---- Build arrays and their lifetime ----
    static void BeginBuild();
    static void EndBuild();
    static int32_t GetLowestLevel();
    // The World's minimum level after a build: the lowest level in low
    // detail (0 when the build held nothing), else 0.
    static int32_t GetMinLevel(bool lowDetail);
    // Index forms: corner (level * 105 + x) * 105 + z, tile (level * 104 +
    // x) * 104 + z. Out of range: 0 (and nothing written).
    static int32_t GetTileHeight(int32_t level, int32_t x, int32_t z);
    static void SetTileHeight(int32_t level, int32_t x, int32_t z, int32_t height);
    static uint8_t GetTileFlags(int32_t level, int32_t x, int32_t z);
    static void SetTileFlags(int32_t level, int32_t x, int32_t z, uint8_t flags);
    static uint8_t GetUnderlayId(int32_t level, int32_t x, int32_t z);
    static uint8_t GetOverlayId(int32_t level, int32_t x, int32_t z);
    static uint8_t GetOverlayShape(int32_t level, int32_t x, int32_t z);
    static uint8_t GetOverlayRotation(int32_t level, int32_t x, int32_t z);
    static int32_t GetTileShading(int32_t level, int32_t x, int32_t z);
    static int32_t GetOcclusionFlags(int32_t level, int32_t x, int32_t z);
    static void AddOcclusionFlags(int32_t level, int32_t x, int32_t z, int32_t flags);
    // Sky colour (red, green, blue 0..255 and 1.0), fog distance and the
    // unused third value of the tile's environment record.
    static const float* GetTileSkyColour(int32_t level, int32_t x, int32_t z);
    static int32_t GetTileFogDistance(int32_t level, int32_t x, int32_t z);
    static int32_t GetTileEnvExtra(int32_t level, int32_t x, int32_t z);

    // ---- Terrain and environment ----
    static void LoadTerrainSquare(CheckedPacket& terrain, int32_t offsetX, int32_t offsetZ, int32_t worldBaseX,
                                  int32_t worldBaseZ, CollisionMaps maps);
    static void LoadTerrainZone(CheckedPacket& terrain, int32_t level, int32_t x, int32_t z, int32_t sourceLevel,
                                int32_t sourceX, int32_t sourceZ, int32_t rotation, CollisionMaps maps);
    // One tile's record; a tile outside 0..103 (or a level outside 0..3) is
    // read and dropped. False when the data ended inside the record.
    static bool LoadTerrainTile(CheckedPacket& terrain, int32_t level, int32_t x, int32_t z, int32_t worldBaseX,
                                int32_t worldBaseZ, int32_t rotation);
    static void FillMissingHeights(int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ);
    static void ClearZoneHeights(int32_t level, int32_t x, int32_t z);
    // 10..60; the caller multiplies by 8.
    static int32_t GenerateHeight(int32_t x, int32_t z);
    static int32_t InterpolatedNoise(int32_t x, int32_t z, int32_t d);
    static int32_t SmoothNoise(int32_t x, int32_t z);
    static int32_t Noise(int32_t x, int32_t z);
    static void LoadEnvironmentSquare(CheckedPacket& environment, int32_t offsetX, int32_t offsetZ);

    // ---- Readiness ----
    // Whether the models of the square's locs are ready; each loc whose
    // models are not is counted with the host.
    static bool AreLocsReady(CheckedPacket& locs, int32_t offsetX, int32_t offsetZ, ClientBuildHost& host);
    static bool IsLocShapeReady(int32_t locId, int32_t shape);

    // ---- Locs ----
    static vmk::vector<PlacedLoc> LoadLocs(CheckedPacket& locationData, int32_t baseX, int32_t baseZ,
                                           tidemark::World& world, CollisionMaps maps, ClientBuildHost& host);
    static vmk::vector<PlacedLoc> LoadZoneLocs(CheckedPacket& locationData, int32_t destLevel, int32_t destX,
                                               int32_t destZ, int32_t srcLevel, int32_t srcX, int32_t srcZ,
                                               int32_t zoneRotation, tidemark::World& world, CollisionMaps maps,
                                               ClientBuildHost& host);
    // False when a low-detail rule drops the loc (or the arguments are
    // outside what can be placed); true otherwise, also when a World add
    // failed.
    static bool PlaceLoc(int32_t level, int32_t x, int32_t z, int32_t locId, int32_t rotation, int32_t shape,
                         tidemark::World& world, CollisionMap* pCollisionMap, ClientBuildHost& host);
    // A loc the server placed after the build. The record's type is null
    // when the arguments could not be placed (warned).
    static PlacedLoc PlaceChangedLoc(int32_t level, int32_t heightLevel, int32_t x, int32_t z, int32_t locId,
                                     int32_t rotation, int32_t shape, tidemark::World& world,
                                     CollisionMap& collisionMap, ClientBuildHost& host);
    static vmk::shared_ptr<tidemark::ModelSource> NewLocEntity(int32_t locId, int32_t shape, int32_t rotation,
                                                              int32_t level, int32_t x, int32_t z, int32_t animId,
                                                              bool randomStart);

    // ---- Finish ----
    static void Finish(tidemark::World& world, CollisionMaps maps, ClientBuildHost& host);
    // The level on which square (level, x, z) is drawn.
    static int32_t GetRenderLevel(int32_t level, int32_t x, int32_t z);
    // The minimap colour offsets (1000 before the first finish).
    static int32_t GetHueOffset();
    static int32_t GetLightnessOffset();
    static void ResetColourOffsets();
};

} // namespace zun
