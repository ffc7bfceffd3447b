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
// The GPU side: the owner uploads the two streams on the main thread
// (CreateVertexBuffers) once the patch is built, wherever it was built; only
// then does the patch queue anything. As a Drawable it queues the shadow
// map (0), reflection (2), opaque depth (3), main (4), minimap (5) and query
// depth (9) passes; the terrain patch renderer draws its items.
//
// Tile data comes with the level: a material id missing from the level's
// table leaves its vertices untextured (with a warning), and a texture
// scale past what a vertex byte holds (the default blend material's among
// them) is stored as the largest.

#include "libs/graphics/kestrel7/effects/irradiance/IrradianceEffect.h"
#include "libs/graphics/kestrel7/materials/RenderMaterial.h"
#include "libs/graphics/kestrel7/renderer/Drawable.h"
#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zun {
class VertexDeclaration;
}

namespace zun::graphics {

class PointLightIndicesEffect;
class TerrainPatch;
class TerrainPatchRenderer;
class TextureAtlasReference;

// The render material of a terrain patch: material flags 0, no environment
// texture, no viewport map, and the texture atlas the passes may draw with.
class TerrainPatchMaterial : public RenderMaterial {
public:
    // Material flag: the patch takes part in the query depth pass.
    static constexpr uint64_t MATERIAL_QUERY_DEPTH_PASS = 1u << 13;

    TerrainPatchMaterial();
    ~TerrainPatchMaterial() override;

    const vmk::shared_ptr<TextureAtlasReference>& GetTextureAtlasReference() const { return m_atlasReference; }
    void SetTextureAtlasReference(const vmk::shared_ptr<TextureAtlasReference>& reference)
    {
        m_atlasReference = reference;
    }

private:
    vmk::shared_ptr<TextureAtlasReference> m_atlasReference;
};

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
    void Grow(float x, float y, float z)
    {
        min = {x < min.x ? x : min.x, y < min.y ? y : min.y, z < min.z ? z : min.z};
        max = {max.x < x ? x : max.x, max.y < y ? y : max.y, max.z < z ? z : max.z};
    }
};

class TerrainPatch : public Drawable {
public:
    // Draw flags of a new patch; bit 0 asks for shadow-map drawing.
    static constexpr int32_t DEFAULT_DRAW_FLAGS = 2;
    static constexpr int32_t DRAW_CASTS_SHADOWS = 1;
    // Stream indices of the vertex buffers and input assembler states.
    static constexpr uint32_t STREAM_FULL = 0;
    static constexpr uint32_t STREAM_POSITION = 1;
    // Queue indices and key tags of the passes that fade.
    static constexpr uint32_t QUEUE_SOLID = 0;
    static constexpr uint32_t QUEUE_FADING = 3;
    static constexpr uint8_t TAG_SOLID = 4;
    static constexpr uint8_t TAG_FADING = 1;
    // The minimap pass raises the patch by this much.
    static constexpr float MINIMAP_RAISE = 100.0f;

    // Builds the patch from `tiles`, (tilesPerSide + 2)^2 records row by
    // row, which must stay alive while the patch is used as the overlay
    // shapes' patch. `materials` may be null: vertices then keep the
    // settings and flags their tiles gave them.
    TerrainPatch(int32_t level, std::shared_ptr<const TerrainMaterialTable> materials, std::span<TerrainTileRecord> tiles,
                 int32_t tilesPerSide, int32_t tileSize);

    ~TerrainPatch() override;
    TerrainPatch(const TerrainPatch&) = delete;
    TerrainPatch& operator=(const TerrainPatch&) = delete;

    // Rebuilds the vertex data, the chunks and the bounds from the grid.
    void Build();

    // Uploads both streams into their vertex buffers, binds them to the
    // input assembler states and frees the arrays; true when uploaded. The
    // buffers must be empty. Off the main thread nothing is created (with a
    // warning), and a patch without triangles has nothing to upload.
    bool CreateVertexBuffers();
    // Empties the shader slots and destroys the buffers and states.
    void ReleaseGPUResources();
    bool HasVertexBuffers() const;
    const InputAssemblerState& GetInputAssemblerState(uint32_t stream) const { return m_inputAssemblerStates[stream]; }
    InputAssemblerState& GetInputAssemblerState(uint32_t stream) { return m_inputAssemblerStates[stream]; }

    // The declarations of the full stream and of the position-only stream,
    // shared by every patch.
    static const VertexDeclaration& GetFullVertexDeclaration();
    static const VertexDeclaration& GetPositionVertexDeclaration();

    // Queues with no chunk list: every chunk is drawn.
    void AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                         SceneEffects& effects) override;
    // Queues one item per pass of the view the patch takes part in; each
    // item draws the listed chunks (empty: all).
    void QueueRenderItems(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                          SceneEffects& effects, std::span<const uint8_t> chunkIds);

    // In the main pass, while the debug-bounds switch is on: the patch's
    // world bounds as a box for the default debug-primitive collector.
    void DebugDraw(uint32_t renderPassType, const SceneViewData& view) override;
    // The process-wide debug-bounds switch, off at start.
    static void SetDebugBounds(bool enabled);
    static bool IsDebugBounds();

    // The process-wide flat-terrain rule: while culling is on, a level-0
    // patch whose height range is below the threshold casts no shadow and
    // loses its shadow draw flag for good. On, 1850 world units, at start.
    static void SetFlatTerrainCulling(bool enabled);
    static bool IsFlatTerrainCulling();
    static void SetFlatTerrainThreshold(float threshold);
    static float GetFlatTerrainThreshold();

    TerrainPatchMaterial& GetMaterial() { return m_material; }
    const TerrainPatchMaterial& GetMaterial() const { return m_material; }
    // Patch-to-world transform, owned by the caller; null: identity.
    void SetModelMatrix(const Matrix4x4* pMatrix) { m_pModelMatrix = pMatrix; }
    Matrix4x4 GetModelMatrix() const { return m_pModelMatrix != nullptr ? *m_pModelMatrix : Matrix4x4::Identity(); }
    // The owner's transition value, owned by the caller; null: 0. Below 0
    // the patch fades.
    void SetFade(const float* pFade) { m_pFade = pFade; }
    float GetFade() const { return m_pFade != nullptr ? *m_pFade : 0.0f; }
    const IrradianceSHCoefs& GetIrradiance() const { return m_irradiance; }
    void SetIrradiance(const IrradianceSHCoefs& coefs) { m_irradiance = coefs; }
    // The point-light effect of the patch's map square, once fetched.
    const vmk::shared_ptr<PointLightIndicesEffect>& GetPointLightEffect() const { return m_pointLights; }
    // The renderer that draws the patch's items (set by the scene).
    void SetRenderer(TerrainPatchRenderer* pRenderer) { m_pRenderer = pRenderer; }
    TerrainPatchRenderer* GetRenderer() const { return m_pRenderer; }

    int32_t GetLevel() const { return m_level; }
    int32_t GetTileSize() const { return m_tileSize; }
    int32_t GetTilesPerSide() const { return m_tilesPerSide; }
    int32_t GetTriangleCount() const { return m_triangleCount; }
    const std::map<int32_t, TerrainChunk>& GetChunks() const { return m_chunks; }
    const std::vector<TerrainVertex>& GetVertices() const { return m_vertices; }
    const std::vector<TerrainPositionVertex>& GetPositionVertices() const { return m_positionVertices; }
    const TerrainBounds& GetLocalBounds() const { return m_localBounds; }
    // Moves both vertex arrays out (for a builder that keeps the data and
    // drops the patch); the patch is left with none.
    void TakeVertices(std::vector<TerrainVertex>& vertices, std::vector<TerrainPositionVertex>& positionVertices)
    {
        vertices = std::move(m_vertices);
        positionVertices = std::move(m_positionVertices);
        m_vertices.clear();
        m_positionVertices.clear();
    }

    // The first extra value other than -1 of the material table in
    // ascending id order; -1 without a table or when none is set.
    int32_t FirstDefinedMaterialValue() const;

    // The record of grid point (row, column); null outside the grid.
    const TerrainTileRecord* FindTile(int32_t row, int32_t column) const
    {
        const int32_t side = m_tilesPerSide + 2;
        if (row < 0 || column < 0 || row >= side || column >= side)
            return nullptr;
        return &m_tiles[static_cast<size_t>(row) * static_cast<size_t>(side) + static_cast<size_t>(column)];
    }
    TerrainTileRecord* FindTile(int32_t row, int32_t column)
    {
        return const_cast<TerrainTileRecord*>(static_cast<const TerrainPatch*>(this)->FindTile(row, column));
    }

    // The index of grid point (row, column) in the tile grid; -1 outside it.
    int32_t GridPointIndex(int32_t row, int32_t column) const
    {
        const int32_t side = m_tilesPerSide + 2;
        if (row < 0 || column < 0 || row >= side || column >= side)
            return -1;
        return row * side + column;
    }

    // The height of grid point (row, column): 0 when it is missing or not
    // present.
    int32_t GetHeight(int32_t row, int32_t column) const
    {
        const TerrainTileRecord* tile = FindTile(row, column);
        return tile != nullptr && tile->present != 0 ? tile->height : 0;
    }

    // The unit normal at grid point (row, column) from its neighbours'
    // heights, flat across the patch's outer rows and columns. While the
    // patch builds it is read from the normals worked out at the start.
    Vector3f CalculateNormal(int32_t row, int32_t column) const
    {
        const int32_t point = GridPointIndex(row, column);
        if (m_buildCachesValid && point >= 0)
            return m_normals[static_cast<size_t>(point)];
        return ComputeNormal(row, column);
    }

    // While the patch builds: what the tiles around grid point (row,
    // column) show there, worked out when the build starts (the tiles'
    // shapes, rotations and materials do not change while it runs). Null
    // outside a build or outside the grid.
    const TerrainCornerBlend* FindCornerBlend(int32_t row, int32_t column) const
    {
        const int32_t side = m_tilesPerSide + 2;
        if (!m_buildCachesValid || row < 0 || column < 0 || row >= side || column >= side)
            return nullptr;
        return &m_cornerBlends[static_cast<size_t>(row) * static_cast<size_t>(side) + static_cast<size_t>(column)];
    }

    // While the patch builds: the normals of every grid point, row by row
    // (what CalculateNormal gives); null outside a build.
    const Vector3f* FindBuildNormals() const { return m_buildCachesValid ? m_normals.data() : nullptr; }
    // While the patch builds: the corner blends of every grid point, row by
    // row (what FindCornerBlend gives); null outside a build.
    const TerrainCornerBlend* FindBuildCornerBlends() const
    {
        return m_buildCachesValid ? m_cornerBlends.data() : nullptr;
    }
    // The record of the grid point of `index`, a GridPointIndex other than -1.
    const TerrainTileRecord& GetGridPointTile(int32_t index) const { return m_tiles[static_cast<size_t>(index)]; }

private:
    bool AddTile(int32_t row, int32_t column, TerrainTileRecord& tile, TerrainChunk& chunk);
    // A present tile of the plain shape, straight from the grid points'
    // packed vertices: what AddTile writes for it. False, having written
    // nothing, when the tile is not for this path (a corner outside the
    // build's caches, a material missing from the table: AddTile's general
    // path then warns).
    bool AddPlainTile(int32_t row, int32_t column, const TerrainTileRecord& tile, TerrainChunk& chunk);
    // The table entry of material `id` (not -1), with the last id found and
    // its entry kept; null when the table lacks it.
    const TerrainMaterialTableEntry* FindMaterial(int32_t id, int32_t& lastId,
                                                  const TerrainMaterialTableEntry*& lastEntry) const;
    // Takes the triangles of the tile AddTile cuts with its shape, as the
    // shape builds them, and appends each to both streams (defined in the
    // source).
    class TileSink;
    // Appends a, b, c reversed, to both streams.
    void AddTriangle(const TerrainOverlayVertex& a, const TerrainOverlayVertex& b, const TerrainOverlayVertex& c,
                     TerrainChunk& chunk);
    // One full vertex: the triangle's material summary with this vertex's
    // position, normal, fog, colour and weight (0, 1 or 2).
    void AddVertex(const TerrainOverlayVertex& source, const TerrainVertex& summary, int32_t weight);
    // A vertex position and normal as they are stored, with the floored
    // local position the bounds take. `position` is also the vertex's
    // first eight bytes (the padding is 0) and its position-stream record.
    struct PackedPoint {
        float bounds[3];
        TerrainPositionVertex position;
        int8_t normal[3];
    };
    // `whole`: the position's x and z less the tile size and its y are whole
    // numbers already (a grid point's: products and differences of whole
    // floats are whole, and none is -0), which the floor would keep.
    PackedPoint PackPoint(const Vector3f& position, const Vector3f& normal, bool whole = false) const;
    // PackPoint for a vertex off the grid points, from the last two such
    // points packed: a shape's inner point recurs in several of its
    // triangles, mostly next to the shape's other inner point. A point
    // packed here is about to be emitted: the bounds take it here.
    const PackedPoint& PackInnerPoint(const Vector3f& position, const Vector3f& normal);
    // Checks a packed point's local x and z (never below 0) and grows the
    // bounds by it.
    void GrowBounds(const PackedPoint& packed);
    // Appends one vertex of a triangle with summary `summary`, at `packed`,
    // with the fog and colour of `material`. The bounds are the caller's:
    // grid points are marked used (m_pointUsed) and taken once when the
    // build ends, inner points when they are packed. The minimum and the
    // maximum of the same floored positions do not depend on their order.
    // `Material` is a TerrainOverlayMaterial or the sink's own cut-down copy.
    template <typename Material>
    void EmitVertex(const PackedPoint& packed, const Material& material, const TerrainVertex& summary, int32_t weight);
    Vector3f ComputeNormal(int32_t row, int32_t column) const;
    // Fetches the point-light effect of the patch's square once.
    const vmk::shared_ptr<PointLightIndicesEffect>& FetchPointLightEffect();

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
    // The normal, the corner blend and the packed corner vertex of every
    // grid point, filled when a build starts (the heights and the tiles'
    // shapes and materials do not change while it runs) and read until it
    // ends; the storage is kept for the next build.
    std::vector<Vector3f> m_normals;
    std::vector<TerrainCornerBlend> m_cornerBlends;
    // Every grid point's corner vertex position and normal, packed.
    std::vector<PackedPoint> m_packedPoints;
    // Whether a vertex of the build stands on the grid point (its bounds
    // are taken when the build ends).
    std::vector<uint8_t> m_pointUsed;
    bool m_buildCachesValid = false;
    struct PackedInnerPoint {
        Vector3f position;
        Vector3f normal;
        PackedPoint packed;
        bool valid = false;
    };
    PackedInnerPoint m_innerPoints[2];
    uint32_t m_nextInnerPoint = 0;
    TerrainPatchMaterial m_material;
    const Matrix4x4* m_pModelMatrix = nullptr;
    const float* m_pFade = nullptr;
    IrradianceSHCoefs m_irradiance;
    vmk::shared_ptr<PointLightIndicesEffect> m_pointLights;
    bool m_pointLightsFetched = false;
    TerrainPatchRenderer* m_pRenderer = nullptr;
    VertexBuffer m_vertexBuffers[2];
    InputAssemblerState m_inputAssemblerStates[2];
};

} // namespace zun::graphics
