#pragma once
// Terrain overlay shapes: they cut one terrain tile into triangles whose
// vertices carry position, normal and a material record, and say which
// material a tile shows at each of its corners so that materials blend
// across tile borders.
//
// A tile shows one material over the whole square (shape type 0) or two
// materials, a first and a second, in the pattern of its shape turned by its
// rotation (quarter turns). Every thread owns one object per shape type
// (`TerrainOverlayShape::Get`), so patches may be built on several threads
// at once; a shape hands its triangles to a sink as it cuts them, and an
// object's own triangle list (GetTriangles) is refilled on every call.
//
// Shape types come with the level's tile data: a type the client does not
// know is drawn plain (as type 0) with a warning.

#include "libs/vmk/WarningChannel.h"

#include <cstdint>
#include <vector>

namespace zun::graphics {

class TerrainPatch;
struct TerrainTileRecord;

// Tile data the terrain code had to change to draw: unknown shape types and
// materials missing from the level's table.
extern WarningChannel g_terrainWarnings;

struct Vector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One material as it travels from a tile into a vertex.
struct TerrainOverlayMaterial {
    int32_t materialId = -1;     // key into the patch's material table; -1: none
    int16_t settingsSlot = 0;    // x in the low byte, y in the high byte
    float textureScale = 1.0f;
    uint32_t colour = 0;         // 0xRRGGBBAA; present when alpha is non-zero
    uint32_t vertexColour = 0;   // 0xRRGGBBAA
    int32_t tileValue = 0;
    float fogProportion = 0.0f;  // 0 to 1
    uint8_t blend = 1;           // takes part in blending at shared corners
    int32_t priority = 0;        // higher wins where materials meet
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    uint8_t property1 = 0;
    uint8_t property2 = 0;
};

// Where no candidate exists: no material, blending, below every priority.
TerrainOverlayMaterial DefaultBlendMaterial();

// Not null and its colour's alpha is non-zero.
inline bool IsMaterialPresent(const TerrainOverlayMaterial* material) {
    return material != nullptr && (material->colour & 0xFFu) != 0;
}
// Present and its blend byte is set.
inline bool IsMaterialBlendable(const TerrainOverlayMaterial* material) {
    return IsMaterialPresent(material) && material->blend != 0;
}

// What the tiles around a grid point show there, for blending: the first
// blendable material of highest priority among the tiles' corner materials
// (null: none), and whether it is the answer of the first present tile.
struct TerrainCornerBlend {
    const TerrainOverlayMaterial* material = nullptr;
    bool fromFirstPresent = false;
};

struct TerrainOverlayVertex {
    TerrainOverlayMaterial material;
    Vector3f position;
    Vector3f normal;
    // A corner vertex: its grid point's index in the patch's tile grid
    // (row x (N + 2) + column), whose position and normal it carries;
    // -1 for any other vertex. Lets the patch pack a grid point's position
    // and normal once per build.
    int32_t gridPoint = -1;
};

// The record of grid point (row, column) and of the tile whose first corner
// it is.
struct TerrainTileRecord {
    TerrainOverlayMaterial baseMaterial;  // also carries the tile value and fog proportion
    uint8_t present = 0;
    int32_t chunkId = -1;
    int32_t chunkOverride = -1;
    int32_t height = 0;
    int32_t secondHeight = 0;  // used for inner vertices only
    int32_t rotation = 0;      // quarter turns 0 to 3
    class TerrainOverlayShape* shape = nullptr;
    TerrainOverlayMaterial firstMaterial;
    uint8_t firstMaterialValid = 0;
    TerrainOverlayMaterial secondMaterial;
    uint8_t secondMaterialValid = 0;
};

enum TerrainOverlayShapeType : int32_t {
    TERRAIN_OVERLAY_SHAPE_SQUARE = 0,
    TERRAIN_OVERLAY_SHAPE_DIAGONAL = 1,
    TERRAIN_OVERLAY_SHAPE_HALF_SQUARE = 6,
    TERRAIN_OVERLAY_SHAPE_CORNER_FIRST = 7,
    TERRAIN_OVERLAY_SHAPE_CORNER_SECOND = 8,
    TERRAIN_OVERLAY_SHAPE_COUNT = 12,
};

// Corner values of `GetCornerMaterial`: 4 + k for corners k = 0..3.
inline constexpr int32_t TERRAIN_CORNER_FIRST = 4;

// Corner k = 0..3 of a tile as (row, column) offsets, and direction k (the
// middle of the edge that follows corner k) in half tiles from the centre.
inline constexpr int32_t kTerrainCornerOffsets[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
inline constexpr int32_t kTerrainDirectionOffsets[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};

class TerrainTriangleSink;
struct TerrainShapeVertex;

class TerrainOverlayShape {
public:
    using TriangleList = std::vector<TerrainOverlayVertex>;

    virtual ~TerrainOverlayShape() = default;

    // Cuts tile [row][column] of the patch into triangles and hands them to
    // `sink` in order. `first` and `second` are the tile's materials (null
    // when not valid).
    virtual void CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                              const TerrainOverlayMaterial* second, int32_t row, int32_t column,
                              const TerrainPatch& patch, TerrainTriangleSink& sink) = 0;

    // The triangles CutTriangles hands over, three vertices each, in a list
    // that is the shape's own and is refilled on the next call.
    const TriangleList& GetTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                     const TerrainOverlayMaterial* second, int32_t row, int32_t column,
                                     const TerrainPatch& patch);

    // The material the tile shows at `corner` (4 + k), or null.
    virtual const TerrainOverlayMaterial* GetCornerMaterial(const TerrainTileRecord& tile,
                                                            const TerrainOverlayMaterial* first,
                                                            const TerrainOverlayMaterial* second, int32_t corner,
                                                            const TerrainPatch& patch) const = 0;

    int32_t GetShapeType() const { return m_shapeType; }

    // The calling thread's shape of `type`. A type outside 0 to 11 gives the
    // plain shape (type 0), with a warning.
    static TerrainOverlayShape* Get(int32_t type);

    // A vertex at grid point (row, column) with triangle material `material`,
    // blended with what the four tiles around the point show there.
    static TerrainOverlayVertex MakeCornerVertex(int32_t row, int32_t column, const TerrainOverlayMaterial& material,
                                                 const TerrainPatch& patch);

    // The material of that vertex before it takes it: `material`, or what
    // the tiles around the point show there when it wins the blend.
    static const TerrainOverlayMaterial& ChooseCornerMaterial(int32_t row, int32_t column,
                                                              const TerrainOverlayMaterial& material,
                                                              const TerrainPatch& patch);

    // What the four tiles sharing grid point (row, column) show there.
    static TerrainCornerBlend ScanCornerBlend(int32_t row, int32_t column, const TerrainPatch& patch);

    // A vertex inside tile [row][column] at offset (a, b) in half tiles from
    // its centre, with the material `material`.
    static TerrainOverlayVertex MakeInnerVertex(int32_t row, int32_t column, float a, float b,
                                                const TerrainOverlayMaterial& material, const TerrainPatch& patch);

    // What an inner vertex takes from the tile's four corner points, the
    // same whatever its material: a shape that emits one inner point in
    // several triangles works it out once.
    struct InnerPoint {
        Vector3f position;
        Vector3f normal;
        float fogProportion = 0.0f;
    };
    static InnerPoint ComputeInnerPoint(int32_t row, int32_t column, float a, float b, const TerrainPatch& patch);
    // The vertex MakeInnerVertex gives at `point` with `material`.
    static TerrainOverlayVertex MakeInnerVertex(const InnerPoint& point, const TerrainOverlayMaterial& material);

    // The tile's blend material: the blendable one of highest priority among
    // its two, else the default.
    static TerrainOverlayMaterial GetBlendMaterial(const TerrainOverlayMaterial* first,
                                                   const TerrainOverlayMaterial* second);

protected:
    explicit TerrainOverlayShape(int32_t shapeType, size_t reserve) : m_shapeType(shapeType) {
        m_triangles.reserve(reserve);
    }

    // Corner vertex of corner k (any integer, taken modulo 4) of tile
    // [row][column].
    static TerrainOverlayVertex MakeTileCornerVertex(int32_t row, int32_t column, int32_t k,
                                                     const TerrainOverlayMaterial& material,
                                                     const TerrainPatch& patch);
    // Inner vertex at direction k (modulo 4) of tile [row][column].
    static TerrainOverlayVertex MakeEdgeVertex(int32_t row, int32_t column, int32_t k,
                                               const TerrainOverlayMaterial& material, const TerrainPatch& patch);
    // The inner point of that vertex.
    static InnerPoint ComputeEdgePoint(int32_t row, int32_t column, int32_t k, const TerrainPatch& patch);

    int32_t m_shapeType;
    TriangleList m_triangles;
};

// Types 0 (the base material over the square) and 1 (the square cut along a
// diagonal: the triangle at corner `rotation` first material, the opposite
// one second material).
class SquareTerrainOverlayShape final : public TerrainOverlayShape {
public:
    explicit SquareTerrainOverlayShape(int32_t shapeType) : TerrainOverlayShape(shapeType, 6) {}

    void CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                      const TerrainOverlayMaterial* second, int32_t row, int32_t column, const TerrainPatch& patch,
                      TerrainTriangleSink& sink) override;
    const TerrainOverlayMaterial* GetCornerMaterial(const TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                                    const TerrainOverlayMaterial* second, int32_t corner,
                                                    const TerrainPatch& patch) const override;
};

// k modulo 4, in 0..3 for any k.
inline int32_t TerrainWrap(int32_t k) { return ((k % 4) + 4) % 4; }

// A vertex as a shape hands it to a sink: the corner vertex of grid point
// (row, column) with triangle material `material` (what MakeCornerVertex
// makes), or, with `inner` set, the inner vertex at that point with
// material `material` (what MakeInnerVertex makes). The sink builds the
// vertex itself, so each is built once, where it is stored.
struct TerrainShapeVertex {
    const TerrainOverlayMaterial* material = nullptr;
    const TerrainOverlayShape::InnerPoint* inner = nullptr;
    int32_t row = 0;
    int32_t column = 0;

    // The vertex this names, built whole.
    TerrainOverlayVertex Make(const TerrainPatch& patch) const {
        return inner != nullptr ? TerrainOverlayShape::MakeInnerVertex(*inner, *material)
                                : TerrainOverlayShape::MakeCornerVertex(row, column, *material, patch);
    }
};

// Takes a shape's triangles one at a time, as the shape cuts them. The
// materials and inner points named are the shape's scratch: they are gone
// when the sink returns.
class TerrainTriangleSink {
public:
    virtual void AddTriangle(const TerrainShapeVertex& a, const TerrainShapeVertex& b, const TerrainShapeVertex& c) = 0;

protected:
    ~TerrainTriangleSink() = default;
};

// The corner vertex of corner k (any integer, taken modulo 4) of tile
// [row][column], as a shape names it.
inline TerrainShapeVertex TerrainTileCorner(int32_t row, int32_t column, int32_t k,
                                            const TerrainOverlayMaterial& material) {
    const int32_t* offset = kTerrainCornerOffsets[TerrainWrap(k)];
    return {&material, nullptr, row + offset[0], column + offset[1]};
}

// An inner vertex as a shape names it.
inline TerrainShapeVertex TerrainInnerVertex(const TerrainOverlayShape::InnerPoint& point,
                                             const TerrainOverlayMaterial& material) {
    return {&material, &point, 0, 0};
}

// The material a corner vertex of triangle material `material` takes, by
// what the tiles around its point show there (`blend`). Scanning the tiles
// in order with `material` as the first holder, a tile's answer replaces
// the holder at a higher priority, and the first present tile's answer also
// at an equal one. So the best answer wins over `material` when above it,
// or when level with it and given by the first present tile.
[[gnu::always_inline]] inline const TerrainOverlayMaterial& PickTerrainCornerMaterial(
    const TerrainOverlayMaterial& material, const TerrainCornerBlend& blend) {
    if (blend.material != nullptr &&
        (blend.material->priority > material.priority ||
         (blend.material->priority == material.priority && blend.fromFirstPresent)))
        return *blend.material;
    return material;
}

// Inline: the shapes call it for most of their vertices.
inline TerrainOverlayVertex TerrainOverlayShape::MakeTileCornerVertex(int32_t row, int32_t column, int32_t k,
                                                                      const TerrainOverlayMaterial& material,
                                                                      const TerrainPatch& patch) {
    const int32_t* offset = kTerrainCornerOffsets[TerrainWrap(k)];
    return MakeCornerVertex(row + offset[0], column + offset[1], material, patch);
}

} // namespace zun::graphics
