#pragma once
// The data of the terrain build job: what the main half gathers for one map
// square (BuildTerrainMainResultData, the worker's request), the per-level
// grids the worker builds (BuiltTerrainLevel), and what it hands back
// (BuildTerrainWorkerResultData).
//
// Grids are 66 x 66: square tile (x, z) sits at grid index (x + 1, z + 1),
// and index 0 and 65 are the neighbouring squares' edge tiles. The first
// index is x (a row). Heights are fine units: 512 to a tile, 32 to a height
// step, 960 to a storey.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/ZoneCopyMap.h"
#include "libs/game/kestrel5/config/FloorOverlayType.h"
#include "libs/game/kestrel5/config/FloorUnderlayType.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace zun::graphics {
class TextureAtlasReference;
}

namespace zun::game {

inline constexpr int32_t kTerrainStoreyHeight = 960;
inline constexpr int32_t kTerrainHeightStep = 32;

// One of the four layers of a terrain tile: 0 the ground (and the tile's
// own fields), 1 the overlay part and 2 the underlay part of a shaped
// tile, 3 the water surface colour.
struct TerrainTileLayer {
    int32_t textureId = -1;
    float textureScale = 1.0f;
    uint32_t colour = 0;      // RGBA after tinting, alpha in the low byte
    uint32_t baseColour = 0;  // before tinting
    uint8_t layerFlag = 1;
    int32_t overlayValue = 0;
    uint8_t materialByte = 0;
    uint8_t tintAmount = 0;
    uint8_t tintBrightness = 0;
    uint8_t valid = 0;
    // Layer 0 only.
    int32_t covered = -1;     // 1: a lower level has the roof flag here
    int32_t m_renderChunkIDRemoveRoof = -1;
    int32_t height = 0;       // the bed under water
    int32_t surfaceHeight = 0;
    uint8_t hasSurface = 0;
    int32_t rotation = 0;     // shaped: 0-3; plain: the diagonal split
    int32_t underlayId = -1;
    graphics::TerrainOverlayShape* overlayShape = nullptr;
};

struct TerrainTile {
    TerrainTileLayer layers[4];
};

using TerrainGridMap = std::vector<std::vector<TerrainTile>>;
using TerrainIntMap = std::vector<std::vector<int32_t>>;
using TerrainByteMap = std::vector<std::vector<uint8_t>>;

// The grids of one level while the worker builds it; the level's result
// shares the maps.
struct BuiltTerrainLevel {
    std::shared_ptr<TerrainGridMap> m_gridMap;
    std::shared_ptr<TerrainIntMap> m_heightMap;
    std::shared_ptr<TerrainIntMap> m_waterMap;   // level 0: surface where water, else ground
    std::shared_ptr<TerrainByteMap> m_tileFlags;
    std::shared_ptr<TerrainByteMap> m_waterTiles; // level 0: 1 where water
};

// What the tint of a layer needs from a texture's material record. The
// request holds copies, so the main thread may replace its tables while a
// worker runs.
struct TerrainTintMaterial {
    bool ks7 = false;
    bool tintEnabled = false;
    uint8_t tintAmount = 0;
    uint8_t tintBrightness = 0;
    float ks7Tint = 0.0f;
    uint8_t materialByte = 0;
};

// An area of flowing water: a rectangle of fine units turned about its
// centre, and its flow.
struct TerrainWaterArea {
    float centreX = 0.0f;
    float centreZ = 0.0f;
    float halfWidth = 0.0f;   // along the turned x axis
    float halfLength = 0.0f;  // along the turned z axis
    float angle = 0.0f;       // radians
    float flowX = 0.0f;
    float flowZ = 0.0f;

    bool Contains(float x, float z) const;
};

class BuildTerrainMainResultData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 32;

    BuildTerrainMainResultData() = default;
    ~BuildTerrainMainResultData() override;

    static vmk::shared_ptr<BuildTerrainMainResultData> Create();

    int32_t m_squareX = 0;
    int32_t m_squareZ = 0;
    std::shared_ptr<const ZoneCopyMap> m_zoneCopyMap;
    std::shared_ptr<const std::vector<TerrainWaterArea>> m_waterAreas;
    // Without a zone-copy map the square's own tile data; with one, buffer i
    // is source square i.
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> m_mapSquareData;
    std::vector<vmk::shared_ptr<FloorOverlayType>> m_overlayTypes;
    std::vector<vmk::shared_ptr<FloorUnderlayType>> m_underlayTypes;
    uint8_t m_layerFlag = 0;
    std::map<int32_t, TerrainTintMaterial> m_textureMaterials;
    std::shared_ptr<const graphics::TerrainMaterialTable> m_levelMaterialMaps[4];
};

struct BuildTerrainWorkerResultLevelData {
    graphics::TerrainBounds m_bounds;
    std::shared_ptr<TerrainIntMap> m_heightMap;
    std::shared_ptr<TerrainIntMap> m_waterMap;
    std::shared_ptr<TerrainByteMap> m_tileFlags;
    std::shared_ptr<TerrainByteMap> m_waterTiles;
    std::vector<graphics::TerrainVertex> m_vertices;
    std::vector<graphics::TerrainPositionVertex> m_positionVertices;
    int32_t m_triangleCount = 0;
    int32_t m_tileSize = 0;
    std::map<int32_t, graphics::TerrainChunk> m_chunks;
    std::shared_ptr<const graphics::TerrainMaterialTable> m_materials;
    // Rows of bytes: 0 none, else the tile's roof-removal chunk; null when
    // the level has none.
    std::shared_ptr<TerrainByteMap> m_roofChunkMap;
    // Set by the main half when it applies the result.
    vmk::shared_ptr<graphics::TextureAtlasReference> m_textureAtlas;
    int32_t m_firstMaterialValue = -1;
    // The patch that cut the level (its vertices moved out above) and the
    // tile records it reads. A patch's GPU-side members may be released on
    // the main thread only, so it goes with the result, which the job's
    // runner releases there, and not with the worker's run.
    std::vector<graphics::TerrainTileRecord> m_patchTiles;
    std::unique_ptr<graphics::TerrainPatch> m_patch;
};

#pragma pack(push, 1)
struct WaterVertex {
    int16_t x;
    int16_t y;      // the surface height
    int16_t z;
    int16_t depth;  // surface minus ground
    uint8_t red;    // linear light
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
    int16_t flowX;  // flow x 2047
    int16_t flowZ;
};
#pragma pack(pop)
static_assert(sizeof(WaterVertex) == 16);

struct BuildTerrainWorkerResultWaterData {
    std::vector<uint16_t> m_indices;
    std::vector<WaterVertex> m_vertices;
    // Fine x, height, fine z.
    graphics::TerrainBounds m_bounds;
};

class BuildTerrainWorkerResultData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 16;

    static vmk::shared_ptr<BuildTerrainWorkerResultData> Create();

    std::shared_ptr<BuildTerrainWorkerResultLevelData> m_levels[4];
    std::shared_ptr<BuildTerrainWorkerResultWaterData> m_water;
};

} // namespace zun::game
