#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"
#include "tests/support/WarningRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zun::graphics {
namespace {

constexpr int32_t kTileSize = 512;
constexpr float kTile = static_cast<float>(kTileSize);

using TerrainWarningRecorder = testsupport::WarningRecorder<g_terrainWarnings>;

TerrainOverlayMaterial Material(int32_t id, int32_t priority = 0, uint8_t blend = 1) {
    TerrainOverlayMaterial material;
    material.materialId = id;
    material.colour = 0x808080FFu;
    material.vertexColour = 0x404040FFu;
    material.priority = priority;
    material.blend = blend;
    return material;
}

// A patch of N x N tiles over a grid of present, flat records whose shapes
// are type 0 with no material, so that neighbours answer nothing blendable
// unless a test gives them one.
struct Grid {
    explicit Grid(int32_t n = 2) : tiles(static_cast<size_t>((n + 2) * (n + 2))), patch(0, nullptr, tiles, n, kTileSize) {
        for (TerrainTileRecord& tile : tiles) {
            tile.present = 1;
            tile.shape = TerrainOverlayShape::Get(0);
        }
    }
    TerrainTileRecord& At(int32_t r, int32_t c) { return *patch.FindTile(r, c); }

    // Tile [r][c] with the given shape, rotation and materials; returns its
    // triangles.
    const TerrainOverlayShape::TriangleList& Cut(int32_t r, int32_t c, int32_t type, int32_t rotation,
                                                 const TerrainOverlayMaterial* first,
                                                 const TerrainOverlayMaterial* second) {
        TerrainTileRecord& tile = At(r, c);
        tile.shape = TerrainOverlayShape::Get(type);
        tile.rotation = rotation;
        tile.firstMaterialValid = first != nullptr;
        tile.secondMaterialValid = second != nullptr;
        if (first != nullptr)
            tile.firstMaterial = *first;
        if (second != nullptr)
            tile.secondMaterial = *second;
        return tile.shape->GetTriangles(tile, first != nullptr ? &tile.firstMaterial : nullptr,
                                        second != nullptr ? &tile.secondMaterial : nullptr, r, c, patch);
    }

    std::vector<TerrainTileRecord> tiles;
    TerrainPatch patch;
};

// Position of a vertex as (row, column) offsets in tiles from tile [1][1].
struct Offset {
    float row;
    float column;
    bool operator==(const Offset&) const = default;
};
Offset OffsetOf(const TerrainOverlayVertex& vertex) {
    return {vertex.position.x / kTile - 1.0f, vertex.position.z / kTile - 1.0f};
}
std::ostream& operator<<(std::ostream& out, const Offset& offset) {
    return out << "(" << offset.row << ", " << offset.column << ")";
}

TEST(TerrainOverlayShapeTest, PlainTileShowsItsBaseMaterialWhenPresent) {
    struct Case {
        uint32_t colour;
        size_t vertices;
    };
    for (const Case& test : {Case{0x808080FFu, 6}, Case{0xFFFFFF00u, 0}}) {
        Grid grid;
        grid.At(1, 1).baseMaterial = Material(3);
        grid.At(1, 1).baseMaterial.colour = test.colour;
        const auto& triangles = grid.Cut(1, 1, 0, 0, nullptr, nullptr);
        ASSERT_EQ(triangles.size(), test.vertices) << std::hex << test.colour;
        for (const TerrainOverlayVertex& vertex : triangles)
            EXPECT_EQ(vertex.material.materialId, 3);
    }
}

TEST(TerrainOverlayShapeTest, DiagonalWithSecondMaterialOnlyGivesTheTriangleOppositeTheRotation) {
    // The second triangle spans corners rotation - 1, - 2, - 3: all but
    // corner `rotation`.
    const Offset corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Rotations outside 0 to 3 count modulo 4.
    for (int32_t rotation : {0, 1, 2, 3, 6, -3, INT32_MIN}) {
        const int32_t turn = TerrainWrap(rotation);
        Grid grid;
        const TerrainOverlayMaterial second = Material(7, 0, 0);
        const auto& triangles = grid.Cut(1, 1, 1, rotation, nullptr, &second);
        ASSERT_EQ(triangles.size(), 3u) << rotation;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(OffsetOf(triangles[i]), corners[(turn + 3 - i) % 4]) << rotation << " vertex " << i;
            EXPECT_EQ(triangles[i].material.materialId, 7);
        }
    }
}

TEST(TerrainOverlayShapeTest, BasicFanFollowsItsSelectorsAndTurnsWithTheRotation) {
    // Type 2: selectors (1, 1, 0, 2), inner offset (0, 1).
    struct Case {
        int32_t rotation;
        Offset inner;
        std::vector<int32_t> edges;       // fan triangles emitted
        std::vector<int32_t> materialIds; // 1 first, 2 second
    };
    const Offset fan[5] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const Case cases[] = {
        {0, {0.5f, 1.0f}, {0, 1, 3}, {2, 2, 1}},
        // A quarter turn moves fan triangle i + 1's material onto i and the
        // inner point to offset (1, 0).
        {1, {1.0f, 0.5f}, {0, 2, 3}, {2, 1, 2}},
    };
    for (const Case& test : cases) {
        Grid grid;
        const TerrainOverlayMaterial first = Material(1, 0, 0);
        const TerrainOverlayMaterial second = Material(2, 0, 0);
        const auto& triangles = grid.Cut(1, 1, 2, test.rotation, &first, &second);
        ASSERT_EQ(triangles.size(), 3 * test.edges.size()) << test.rotation;
        for (size_t t = 0; t < test.edges.size(); ++t) {
            const int32_t edge = test.edges[t];
            EXPECT_EQ(OffsetOf(triangles[3 * t]), test.inner) << test.rotation << " triangle " << t;
            EXPECT_EQ(OffsetOf(triangles[3 * t + 1]), fan[edge]);
            EXPECT_EQ(OffsetOf(triangles[3 * t + 2]), fan[edge + 1]);
            for (int v = 0; v < 3; ++v)
                EXPECT_EQ(triangles[3 * t + v].material.materialId, test.materialIds[t]);
        }
    }
}

TEST(TerrainOverlayShapeTest, BasicInnerVertexKeepsTheBlendMaterialOfBlendingTriangles) {
    Grid grid;
    const TerrainOverlayMaterial first = Material(1, 3);
    const TerrainOverlayMaterial second = Material(2, 8, 0);  // does not blend
    const auto& triangles = grid.Cut(1, 1, 2, 0, &first, &second);
    ASSERT_EQ(triangles.size(), 9u);
    // Fan triangles 0 and 1: second material, which does not blend, so the
    // inner vertex takes it; fan triangle 3: first material, the blend
    // material (the only blendable one) at the inner vertex.
    EXPECT_EQ(triangles[0].material.materialId, 2);
    EXPECT_EQ(triangles[3].material.materialId, 2);
    EXPECT_EQ(triangles[6].material.materialId, 1);
}

TEST(TerrainOverlayShapeTest, HalfSquareSplitsAtHalfARow) {
    Grid grid;
    grid.At(1, 1).baseMaterial.tileValue = 42;
    const TerrainOverlayMaterial first = Material(1, 0, 0);
    const TerrainOverlayMaterial second = Material(2, 0, 0);
    const auto& triangles = grid.Cut(1, 1, 6, 0, &first, &second);
    ASSERT_EQ(triangles.size(), 12u);
    for (size_t i = 0; i < triangles.size(); ++i) {
        const TerrainOverlayVertex& vertex = triangles[i];
        const Offset offset = OffsetOf(vertex);
        if (i < 6) {
            EXPECT_EQ(vertex.material.materialId, 1) << i;
            EXPECT_LE(offset.row, 0.5f) << i;
        } else {
            EXPECT_EQ(vertex.material.materialId, 2) << i;
            EXPECT_GE(offset.row, 0.5f) << i;
        }
        EXPECT_EQ(vertex.material.tileValue, 42) << i;
    }
    // The tile's own records carry its tile value from now on.
    EXPECT_EQ(grid.At(1, 1).firstMaterial.tileValue, 42);
    EXPECT_EQ(grid.At(1, 1).secondMaterial.tileValue, 42);
    const TerrainTileRecord& tile = grid.At(1, 1);
    for (int32_t k = 0; k < 4; ++k) {
        const TerrainOverlayMaterial* shown =
            tile.shape->GetCornerMaterial(tile, &tile.firstMaterial, &tile.secondMaterial, 4 + k, grid.patch);
        EXPECT_EQ(shown, k < 2 ? &tile.firstMaterial : &tile.secondMaterial) << k;
    }
}

TEST(TerrainOverlayShapeTest, CornerCutShowsTheCornerMaterialAtCornerRotation) {
    for (int32_t type : {7, 8}) {
        Grid grid;
        const TerrainOverlayMaterial first = Material(1, 0, 0);
        const TerrainOverlayMaterial second = Material(2, 0, 0);
        const auto& triangles = grid.Cut(1, 1, type, 2, &first, &second);
        ASSERT_EQ(triangles.size(), 12u) << type;
        const int32_t cornerId = type == 7 ? 1 : 2;
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(triangles[v].material.materialId, cornerId) << type;
        EXPECT_EQ(OffsetOf(triangles[1]), (Offset{1, 1}));  // corner 2
        for (size_t v = 3; v < 12; ++v)
            EXPECT_EQ(triangles[v].material.materialId, 3 - cornerId) << type;
        const TerrainTileRecord& tile = grid.At(1, 1);
        const TerrainOverlayMaterial* shown =
            tile.shape->GetCornerMaterial(tile, &tile.firstMaterial, &tile.secondMaterial, 6, grid.patch);
        EXPECT_EQ(shown->materialId, cornerId);
        shown = tile.shape->GetCornerMaterial(tile, &tile.firstMaterial, &tile.secondMaterial, 4, grid.patch);
        EXPECT_EQ(shown->materialId, 3 - cornerId);
    }
}

TEST(TerrainOverlayShapeTest, CornerVertexTakesTheFirstHighestPriorityOfTheTilesAround) {
    // Tiles around grid point (2, 2) in asking order: (2, 2), (1, 1),
    // (2, 1), (1, 2), with blendable base materials of priorities 2, 5, 5, 1.
    struct Case {
        TerrainOverlayMaterial own;
        int32_t expectedId;
    };
    const Case cases[] = {
        {Material(100, 0), 11},     // the first answer of priority 5
        {Material(100, 5), 100},    // equal priority after a present tile: keeps its own
        {Material(100, 9, 0), 100}, // no blend byte: keeps its own
        {Material(100, 6), 100},
    };
    for (const Case& test : cases) {
        Grid grid;
        grid.At(2, 2).baseMaterial = Material(10, 2);
        grid.At(1, 1).baseMaterial = Material(11, 5);
        grid.At(2, 1).baseMaterial = Material(12, 5);
        grid.At(1, 2).baseMaterial = Material(13, 1);
        const TerrainOverlayVertex vertex = TerrainOverlayShape::MakeCornerVertex(2, 2, test.own, grid.patch);
        EXPECT_EQ(vertex.material.materialId, test.expectedId) << test.own.priority;
        EXPECT_EQ(OffsetOf(vertex), (Offset{1, 1}));
    }
    // Equal priority wins at the first tile asked.
    Grid grid;
    grid.At(2, 2).baseMaterial = Material(10, 4);
    EXPECT_EQ(TerrainOverlayShape::MakeCornerVertex(2, 2, Material(100, 4), grid.patch).material.materialId, 10);
}

TEST(TerrainOverlayShapeTest, InnerVertexHeightUsesSecondHeightsUnlessAllCornersAreBelow) {
    // Corners of tile [1][1]: (1, 1), (2, 1), (2, 2), (1, 2).
    struct Case {
        const char* name;
        int32_t heights[4];
        int32_t secondHeights[4];
        float a, b;
        float expected;
    };
    const Case cases[] = {
        {"all below", {100, 200, 300, 400}, {1000, 1000, 1000, 1000}, 0, 0, 250.0f},
        {"one at its second height", {100, 200, 300, 400}, {1000, 200, 1000, 1000}, 0, 0, 800.0f},
        {"one above", {100, 200, 300, 400}, {1000, 0, 1000, 1000}, 0, 0, 800.0f},
        // The corner above its second height has no weight at offset (-1, 0).
        {"above at no weight", {100, 200, 300, 400}, {1000, 0, 1000, 1000}, -1, 0, 250.0f},
    };
    for (const Case& test : cases) {
        Grid grid;
        const int32_t points[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
        for (int i = 0; i < 4; ++i) {
            grid.At(points[i][0], points[i][1]).height = test.heights[i];
            grid.At(points[i][0], points[i][1]).secondHeight = test.secondHeights[i];
            grid.At(points[i][0], points[i][1]).baseMaterial.fogProportion = 0.25f * static_cast<float>(i);
        }
        const TerrainOverlayVertex vertex =
            TerrainOverlayShape::MakeInnerVertex(1, 1, test.a, test.b, Material(5), grid.patch);
        EXPECT_FLOAT_EQ(vertex.position.y, test.expected) << test.name;
        EXPECT_FLOAT_EQ(vertex.position.x, 1.0f * kTile + kTile / 2.0f * (1.0f + test.a)) << test.name;
        EXPECT_FLOAT_EQ(vertex.position.z, 1.0f * kTile + kTile / 2.0f * (1.0f + test.b)) << test.name;
        EXPECT_EQ(vertex.material.materialId, 5);
    }
    // Fog: the weighted mean of the corner points' fog proportions.
    Grid grid;
    grid.At(1, 1).baseMaterial.fogProportion = 1.0f;
    EXPECT_FLOAT_EQ(TerrainOverlayShape::MakeInnerVertex(1, 1, 0, 0, Material(5), grid.patch).material.fogProportion,
                    0.25f);
    EXPECT_FLOAT_EQ(TerrainOverlayShape::MakeInnerVertex(1, 1, -1, -1, Material(5), grid.patch).material.fogProportion,
                    1.0f);
}

TEST(TerrainOverlayShapeTest, NormalLeansAwayFromHigherNeighboursAndIsFlatAtTheOuterRows) {
    Grid grid(3);
    grid.At(1, 2).height = 1024;  // above point (2, 2)
    const Vector3f inner = grid.patch.CalculateNormal(2, 2);
    EXPECT_GT(inner.x, 0.0f);
    EXPECT_FLOAT_EQ(inner.z, 0.0f);
    EXPECT_FLOAT_EQ(inner.x * inner.x + inner.y * inner.y + inner.z * inner.z, 1.0f);
    grid.At(0, 1).height = 1024;
    const Vector3f edge = grid.patch.CalculateNormal(1, 1);
    EXPECT_FLOAT_EQ(edge.x, 0.0f);
    EXPECT_FLOAT_EQ(edge.y, 1.0f);
}

TEST(TerrainOverlayShapeTest, ShapesBelongToTheirThread) {
    TerrainOverlayShape* here[TERRAIN_OVERLAY_SHAPE_COUNT];
    for (int32_t type = 0; type < TERRAIN_OVERLAY_SHAPE_COUNT; ++type) {
        here[type] = TerrainOverlayShape::Get(type);
        ASSERT_NE(here[type], nullptr);
        EXPECT_EQ(here[type]->GetShapeType(), type);
        EXPECT_EQ(TerrainOverlayShape::Get(type), here[type]);
    }
    TerrainOverlayShape* there[TERRAIN_OVERLAY_SHAPE_COUNT] = {};
    std::thread worker([&] {
        for (int32_t type = 0; type < TERRAIN_OVERLAY_SHAPE_COUNT; ++type)
            there[type] = TerrainOverlayShape::Get(type);
    });
    worker.join();
    for (int32_t type = 0; type < TERRAIN_OVERLAY_SHAPE_COUNT; ++type)
        EXPECT_NE(there[type], here[type]) << type;
}

TEST(TerrainOverlayShapeTest, UnknownShapeTypeIsDrawnPlainWithAWarning) {
    TerrainWarningRecorder warnings;
    for (int32_t type : {12, 63, -1}) {
        TerrainWarningRecorder::Messages().clear();
        EXPECT_EQ(TerrainOverlayShape::Get(type), TerrainOverlayShape::Get(0)) << type;
        ASSERT_EQ(TerrainWarningRecorder::Messages().size(), 1u) << type;
        EXPECT_NE(TerrainWarningRecorder::Messages()[0].find(std::to_string(type)), std::string::npos);
    }
    Grid grid;
    grid.At(1, 1).baseMaterial = Material(3);
    EXPECT_EQ(grid.Cut(1, 1, 40, 1, nullptr, nullptr).size(), 6u);
}

TEST(TerrainOverlayShapeDeathTest, UnknownCornerStops) {
    Grid grid;
    const TerrainTileRecord& tile = grid.At(1, 1);
    EXPECT_DEATH(TerrainOverlayShape::Get(2)->GetCornerMaterial(tile, nullptr, nullptr, 8, grid.patch),
                 "BasicTerrainOverlayShape: Unknown corner: 8");
}

} // namespace
} // namespace zun::graphics
