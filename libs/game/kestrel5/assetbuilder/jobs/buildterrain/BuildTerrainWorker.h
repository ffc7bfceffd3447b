#pragma once
// The worker half of the terrain build job: on a job thread it decodes the
// square's tile data, builds the four levels (heights, colours, shapes,
// splits; empty zones and the perimeter of a copied square; roof-removal
// chunks), cuts each level into a terrain patch and builds the water
// surface of level 0. The decode and the level build happen once per
// worker; running it again only rebuilds the patches and the result.
//
// The tile data is outside data: a truncated buffer, a level byte of 4 or
// more, or a zone naming a source square beyond those decoded refuses the
// square (Run answers MISSING, with one warning, and leaves no result).
// Water flags above level 0 are ignored. A square without any buffer
// builds nothing (a result without levels).
//
// Each level's terrain patch is handed over with its result: a patch's
// GPU-side members may be released on the main thread only, where the job's
// runner releases the worker's result.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderWorker.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainData.h"
#include "libs/vmk/WarningChannel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zun::game {

class RemoveRoofGrid;

// Tile data and zone maps the terrain build refused or had to change.
extern WarningChannel g_terrainBuildWarnings;

class BuildTerrainWorker final : public AssetBuilderWorker {
public:
    static constexpr int POOL_CAPACITY = 32;
    static constexpr int32_t PRIORITY = 30;
    static constexpr int32_t RESOLUTION = 64;
    static constexpr int32_t ROOF_CHUNK_FIRST_ID = 2;

    BuildTerrainWorker() = default;
    ~BuildTerrainWorker() override;

    static vmk::shared_ptr<BuildTerrainWorker> Create();

    int32_t GetPriority() const override { return PRIORITY; }
    // READY with a result (or without a request, having cleared it);
    // MISSING when the square's data is refused.
    const DataStatus* Run() override;

    // The steps of Run, open for tests. They read the request given.
    // False when the data is refused (nothing is kept then).
    bool DecodeMapSquares(const BuildTerrainMainResultData& input);
    void BuildLevels(const BuildTerrainMainResultData& input);
    void AssignRoofChunks();
    std::shared_ptr<BuildTerrainWorkerResultWaterData> BuildWaterMesh(const BuildTerrainMainResultData& input,
                                                                      BuildTerrainWorkerResultLevelData& level0);

    int32_t GetTileHeight(int32_t level, int32_t x, int32_t z, int32_t heightByte, bool water) const;
    bool SetUnderlayLayer(const BuildTerrainMainResultData& input, TerrainTileLayer& layer,
                          const FloorUnderlayType& underlay, uint16_t hslColour) const;
    bool SetOverlayLayer(const BuildTerrainMainResultData& input, TerrainTileLayer& layer,
                         const FloorOverlayType& overlay) const;
    void SetShapedLayers(const BuildTerrainMainResultData& input, const MapSquareTile& tile, TerrainTile& target,
                         const FloorOverlayType* overlay, const FloorUnderlayType* underlay,
                         const FloorUnderlayType* secondUnderlay, int32_t zoneRotation) const;
    static int32_t ChooseSplit(int32_t underlayId, int32_t x, int32_t z, const TerrainGridMap& gridMap);

    void CopyTile(int32_t level, int32_t srcX, int32_t srcZ, int32_t dstX, int32_t dstZ, int32_t height,
                  int32_t srcLevel = -1);
    void FillEmptyZone(int32_t level, int32_t zx, int32_t zz);
    void SetPerimeterHeights(int32_t level);

    int32_t FloodFillRoofChunk(int32_t levelBelow, int32_t x, int32_t z, RemoveRoofGrid& visited);
    TerrainTile* GetTile(int32_t level, int32_t x, int32_t z) const;
    uint8_t GetTileFlags(int32_t level, int32_t x, int32_t z) const;
    bool IsCoveredAbove(int32_t level, int32_t x, int32_t z) const;

    // The bilinear height of `map` at fine position (fx, fz).
    int32_t SampleHeight(const TerrainIntMap& map, int32_t fx, int32_t fz) const;
    // The terrain patch's records of a level's grid: (resolution + 2)^2,
    // row by row.
    static std::vector<graphics::TerrainTileRecord> MakePatchTiles(const TerrainGridMap& grid, int32_t resolution);
    // One tile's width in fine units; 0 before the data is decoded.
    int32_t GetTileWidth() const;

    int32_t m_resolution = 0;
    int32_t m_step = 0;
    std::vector<MapSquareTiles> m_mapSquares;
    std::vector<std::shared_ptr<BuiltTerrainLevel>> m_levels;
    int32_t m_roofChunkCounter = 0;
    // The data was refused; a second run answers the same without a
    // second warning.
    bool m_refused = false;
};

} // namespace zun::game
