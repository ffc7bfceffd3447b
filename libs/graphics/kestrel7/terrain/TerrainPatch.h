#pragma once
// The terrain of one level of one map square: N x N tiles built from the
// build job's tile grid into vertex data, grouped by draw chunk.
//
// The build cuts every present tile with its overlay shape and appends the
// triangles to two streams: the full 36-byte `TerrainVertex` and the 8-byte
// `TerrainPositionVertex`. Triangles of one chunk are contiguous and chunks
// follow in ascending id order. A patch may be built on any thread; the tile
// grid (owned by the build job) is read, and the two material records of
// half-square and corner tiles written, while the patch builds.
//
// Tile data comes with the level: a material id missing from the level's
// table leaves its vertices untextured (with a warning), and a texture
// scale past what a vertex byte holds (the default blend material's among
// them) is stored as the largest.

#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace zun::graphics {

struct TerrainMaterialTableEntry {
    int16_t settingsSlot = 0;  // x in the low byte, y in the high byte
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    int32_t extraValue = -1;   // -1: none
};

// Material id -> entry, built per level by the build job and shared by all
// patches of that level.
using TerrainMaterialTable = std::map<int32_t, TerrainMaterialTableEntry>;

struct TerrainChunk {
    int32_t firstVertex = 0;    // index of the chunk's first full vertex
    int32_t tileCount = 0;
    int32_t triangleCount = 0;
    int32_t firstRow = 999;     // tile index minus 1
    int32_t lastRow = -2;
    int32_t firstColumn = 999;
    int32_t lastColumn = -2;
};

#pragma pack(push, 1)
struct TerrainVertex {
    int16_t x;                    // floor(x - tileSize) - 16383
    int16_t y;                    // floor(y)
    int16_t z;                    // floor(z - tileSize) - 16383
    uint16_t padding;
    uint16_t settingsSlots[2];    // materials 0 and 1
    uint16_t settingsSlot3[2];    // material 2: x, y
    int8_t normalFog[4];          // normal x, y, z and fog proportion, x 127
    uint8_t textureScales[4];     // x 8, materials 0, 1, 2; zero
    uint8_t colour[4];            // R, G, B, A
    uint8_t weights[4];           // (1,0,0), (0,1,0) or (0,0,1); zero
    uint8_t properties[4];        // materials 0, 1, 2; flags
};
struct TerrainPositionVertex {
    int16_t x;
    int16_t y;
    int16_t z;
    uint16_t padding;
};
#pragma pack(pop)
static_assert(sizeof(TerrainVertex) == 36);
static_assert(sizeof(TerrainPositionVertex) == 8);

// Positions are stored minus this so that they fit 16 bits.
inline constexpr int32_t kTerrainPositionOffset = 16383;

struct TerrainBounds {
    Vector3f min{1e30f, 1e30f, 1e30f};
    Vector3f max{-1e30f, -1e30f, -1e30f};
    bool IsEmpty() const { return min.x > max.x; }
    void Grow(float x, float y, float z);
};

class TerrainPatch {
public:
    // Builds the patch from `tiles`, (tilesPerSide + 2)^2 records row by
    // row, which must stay alive while the patch is used as the overlay
    // shapes' patch. `materials` may be null: vertices then keep the
    // settings and flags their tiles gave them.
    TerrainPatch(int32_t level, std::shared_ptr<const TerrainMaterialTable> materials, std::span<TerrainTileRecord> tiles,
                 int32_t tilesPerSide, int32_t tileSize);

    // Rebuilds the vertex data, the chunks and the bounds from the grid.
    void Build();

    int32_t GetLevel() const { return m_level; }
    int32_t GetTileSize() const { return m_tileSize; }
    int32_t GetTilesPerSide() const { return m_tilesPerSide; }
    int32_t GetTriangleCount() const { return m_triangleCount; }
    const std::map<int32_t, TerrainChunk>& GetChunks() const { return m_chunks; }
    const std::vector<TerrainVertex>& GetVertices() const { return m_vertices; }
    const std::vector<TerrainPositionVertex>& GetPositionVertices() const { return m_positionVertices; }
    const TerrainBounds& GetLocalBounds() const { return m_localBounds; }

    // The first extra value other than -1 of the material table in
    // ascending id order; -1 without a table or when none is set.
    int32_t FirstDefinedMaterialValue() const;

    // The record of grid point (row, column); null outside the grid.
    const TerrainTileRecord* FindTile(int32_t row, int32_t column) const;
    TerrainTileRecord* FindTile(int32_t row, int32_t column);

    // The height of grid point (row, column): 0 when it is missing or not
    // present.
    int32_t GetHeight(int32_t row, int32_t column) const;

    // The unit normal at grid point (row, column) from its neighbours'
    // heights, flat across the patch's outer rows and columns.
    Vector3f CalculateNormal(int32_t row, int32_t column) const;

private:
    bool AddTile(int32_t row, int32_t column, TerrainTileRecord& tile);
    // Appends a, b, c reversed, to both streams.
    void AddTriangle(TerrainOverlayVertex a, TerrainOverlayVertex b, TerrainOverlayVertex c, int32_t chunkId);
    // One full vertex: the triangle's material summary with this vertex's
    // position, normal, fog, colour and weight (0, 1 or 2).
    void AddVertex(const TerrainOverlayVertex& source, const TerrainVertex& summary, int32_t weight);
    void AddPositionVertex(const TerrainVertex& vertex);

    int32_t m_level;
    int32_t m_tilesPerSide;
    int32_t m_tileSize;
    std::shared_ptr<const TerrainMaterialTable> m_materials;
    std::span<TerrainTileRecord> m_tiles;
    std::map<int32_t, TerrainChunk> m_chunks;
    int32_t m_triangleCount = 0;
    TerrainBounds m_localBounds;
    std::vector<TerrainVertex> m_vertices;
    std::vector<TerrainPositionVertex> m_positionVertices;
};

} // namespace zun::graphics
