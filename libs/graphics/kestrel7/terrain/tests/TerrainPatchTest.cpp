#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::graphics {
namespace {

constexpr int32_t kPatchTileSize = 512;

std::vector<std::string>& PatchWarnings() {
    static std::vector<std::string> s_messages;
    return s_messages;
}

class TerrainPatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        PatchWarnings().clear();
        m_previous = g_terrainWarnings.SetSink([](const char* message) { PatchWarnings().emplace_back(message); });
    }
    void TearDown() override { g_terrainWarnings.SetSink(m_previous); }

    // An N x N grid of present flat tiles, each one material (id 1) over the
    // whole square and chunk id -1.
    static std::vector<TerrainTileRecord> PlainTiles(int32_t n, int32_t materialId = 1) {
        std::vector<TerrainTileRecord> tiles(static_cast<size_t>((n + 2) * (n + 2)));
        for (TerrainTileRecord& tile : tiles) {
            tile.present = 1;
            tile.shape = TerrainOverlayShape::Get(0);
            tile.baseMaterial.materialId = materialId;
            tile.baseMaterial.colour = 0xFFFFFFFFu;
            tile.baseMaterial.vertexColour = 0x11223344u;
            tile.baseMaterial.blend = 0;
        }
        return tiles;
    }
    static TerrainTileRecord& At(std::vector<TerrainTileRecord>& tiles, int32_t n, int32_t r, int32_t c) {
        return tiles[static_cast<size_t>(r * (n + 2) + c)];
    }

    WarningChannel::Sink m_previous = nullptr;
};

TEST_F(TerrainPatchTest, TilesWithoutChunkIdsMakeOneChunkFromVertexZero) {
    auto tiles = PlainTiles(3);
    const TerrainPatch patch(0, nullptr, tiles, 3, kPatchTileSize);
    ASSERT_EQ(patch.GetChunks().size(), 1u);
    const TerrainChunk& chunk = patch.GetChunks().at(0);
    EXPECT_EQ(chunk.firstVertex, 0);
    EXPECT_EQ(chunk.tileCount, 9);
    EXPECT_EQ(chunk.triangleCount, 18);
    EXPECT_EQ(patch.GetTriangleCount(), 18);
    EXPECT_EQ(patch.GetVertices().size(), 54u);
    EXPECT_EQ(patch.GetPositionVertices().size(), 54u);
    EXPECT_EQ(patch.GetVertices().capacity(), 3u * 3u * 12u);  // reserved once, never grown
    EXPECT_EQ(chunk.firstRow, 0);
    EXPECT_EQ(chunk.lastRow, 2);
    EXPECT_EQ(chunk.firstColumn, 0);
    EXPECT_EQ(chunk.lastColumn, 2);
}

TEST_F(TerrainPatchTest, ChunkOverridesOrderTheVerticesByChunk) {
    constexpr int32_t n = 2;
    auto tiles = PlainTiles(n);
    At(tiles, n, 1, 1).chunkOverride = 5;
    At(tiles, n, 2, 2).chunkOverride = 2;
    At(tiles, n, 2, 1).chunkId = 3;  // an id of its own, no override
    const TerrainPatch patch(0, nullptr, tiles, n, kPatchTileSize);
    struct Expected {
        int32_t id;
        int32_t firstVertex;
        int32_t tiles;
        int32_t row;
        int32_t column;
    };
    // Tile (1, 2) kept the default chunk 0.
    const Expected expected[] = {{0, 0, 1, 0, 1}, {2, 6, 1, 1, 1}, {3, 12, 1, 1, 0}, {5, 18, 1, 0, 0}};
    ASSERT_EQ(patch.GetChunks().size(), std::size(expected));
    auto chunk = patch.GetChunks().begin();
    for (const Expected& e : expected) {
        EXPECT_EQ(chunk->first, e.id);
        EXPECT_EQ(chunk->second.firstVertex, e.firstVertex) << e.id;
        EXPECT_EQ(chunk->second.tileCount, e.tiles) << e.id;
        EXPECT_EQ(chunk->second.triangleCount, 2) << e.id;
        EXPECT_EQ(chunk->second.firstRow, e.row) << e.id;
        EXPECT_EQ(chunk->second.firstColumn, e.column) << e.id;
        ++chunk;
    }
}

TEST_F(TerrainPatchTest, TriangleVerticesAreStoredReversedWithTheirWeights) {
    constexpr int32_t n = 1;
    auto tiles = PlainTiles(n);
    // One triangle: a diagonal tile with its first material only.
    TerrainTileRecord& tile = At(tiles, n, 1, 1);
    tile.shape = TerrainOverlayShape::Get(1);
    tile.firstMaterialValid = 1;
    tile.firstMaterial = tile.baseMaterial;
    tile.baseMaterial.fogProportion = 1.0f;
    // The shape's own triangle, from a copy of the grid.
    auto copy = tiles;
    const TerrainPatch reference(0, nullptr, copy, n, kPatchTileSize);
    TerrainTileRecord& copied = At(copy, n, 1, 1);
    const TerrainOverlayShape::TriangleList shapeTriangles =
        copied.shape->GetTriangles(copied, &copied.firstMaterial, nullptr, 1, 1, reference);
    const TerrainPatch patch(0, nullptr, tiles, n, kPatchTileSize);
    ASSERT_EQ(patch.GetVertices().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TerrainVertex& vertex = patch.GetVertices()[static_cast<size_t>(i)];
        const TerrainOverlayVertex& source = shapeTriangles[static_cast<size_t>(2 - i)];
        EXPECT_EQ(vertex.x, static_cast<int16_t>(source.position.x - kPatchTileSize - 16383)) << i;
        EXPECT_EQ(vertex.z, static_cast<int16_t>(source.position.z - kPatchTileSize - 16383)) << i;
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(vertex.weights[w], w == 2 - i ? 1 : 0) << i << " weight " << w;
        EXPECT_EQ(vertex.weights[3], 0);
        EXPECT_EQ(vertex.normalFog[1], 127);
        EXPECT_EQ(vertex.colour[0], 0x11);
        EXPECT_EQ(vertex.colour[3], 0x44);
        const TerrainPositionVertex& position = patch.GetPositionVertices()[static_cast<size_t>(i)];
        EXPECT_EQ(position.x, vertex.x);
        EXPECT_EQ(position.y, vertex.y);
        EXPECT_EQ(position.z, vertex.z);
    }
    EXPECT_EQ(patch.GetLocalBounds().min.x, 0.0f);
    EXPECT_EQ(patch.GetLocalBounds().max.x, static_cast<float>(kPatchTileSize));
}

TEST_F(TerrainPatchTest, BoundsHoldEveryVertexWhateverTheShape) {
    // The build takes the bounds per grid point and per inner point rather
    // than per vertex: on a one-tile patch of uneven corners they must still
    // be those of the stored vertices, on the plain tiles' path and on the
    // shapes' (corner and inner vertices).
    const struct {
        int32_t shape;
        int32_t rotation;
        bool second;
    } cases[] = {{0, 0, false}, {0, 3, false}, {1, 1, false}, {1, 2, true}, {2, 1, true}, {7, 0, true}, {9, 3, true}};
    constexpr int32_t n = 1;
    for (const auto& test : cases) {
        auto tiles = PlainTiles(n);
        // Raised inner heights (one corner not below its second height)
        // put the top of a shape with inner points above every corner.
        const int32_t heights[4] = {100, 250, -40, 75};
        const int32_t secondHeights[4] = {900, 0, 900, 900};
        for (int k = 0; k < 4; ++k) {
            TerrainTileRecord& point = At(tiles, n, 1 + kTerrainCornerOffsets[k][0], 1 + kTerrainCornerOffsets[k][1]);
            point.height = heights[k];
            point.secondHeight = secondHeights[k];
        }
        TerrainTileRecord& tile = At(tiles, n, 1, 1);
        tile.shape = TerrainOverlayShape::Get(test.shape);
        tile.rotation = test.rotation;
        tile.firstMaterial = tile.baseMaterial;
        tile.firstMaterialValid = 1;
        tile.secondMaterial = tile.baseMaterial;
        tile.secondMaterialValid = test.second ? 1 : 0;
        const TerrainPatch patch(0, nullptr, tiles, n, kPatchTileSize);
        ASSERT_FALSE(patch.GetVertices().empty()) << test.shape;
        TerrainBounds expected;
        for (const TerrainVertex& vertex : patch.GetVertices())
            expected.Grow(static_cast<float>(vertex.x + kTerrainPositionOffset), static_cast<float>(vertex.y),
                          static_cast<float>(vertex.z + kTerrainPositionOffset));
        const TerrainBounds& bounds = patch.GetLocalBounds();
        EXPECT_EQ(bounds.min.x, expected.min.x) << test.shape << " " << test.rotation;
        EXPECT_EQ(bounds.min.y, expected.min.y) << test.shape << " " << test.rotation;
        EXPECT_EQ(bounds.min.z, expected.min.z) << test.shape << " " << test.rotation;
        EXPECT_EQ(bounds.max.x, expected.max.x) << test.shape << " " << test.rotation;
        EXPECT_EQ(bounds.max.y, expected.max.y) << test.shape << " " << test.rotation;
        EXPECT_EQ(bounds.max.z, expected.max.z) << test.shape << " " << test.rotation;
    }
}

TEST_F(TerrainPatchTest, TextureScaleIsStoredTimesEightUpToTheLargestByte) {
    struct Case {
        float scale;
        uint8_t stored;
    };
    // The default blend material carries 512.
    for (const Case& test : {Case{1.0f, 8}, Case{31.875f, 255}, Case{32.0f, 255}, Case{512.0f, 255}, Case{-1.0f, 0}}) {
        auto tiles = PlainTiles(1);
        At(tiles, 1, 1, 1).baseMaterial.textureScale = test.scale;
        const TerrainPatch patch(0, nullptr, tiles, 1, kPatchTileSize);
        ASSERT_EQ(patch.GetVertices().size(), 6u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(patch.GetVertices()[0].textureScales[k], test.stored) << test.scale;
    }
}

TEST_F(TerrainPatchTest, MaterialTableFillsSettingsAndFlags) {
    auto table = std::make_shared<TerrainMaterialTable>();
    (*table)[1] = {static_cast<int16_t>(0x0203), 1, 1, -1};
    (*table)[4] = {0, 0, 0, 77};
    (*table)[9] = {0, 0, 0, 88};
    auto tiles = PlainTiles(1);
    At(tiles, 1, 1, 1).baseMaterial.property1 = 0xAB;
    At(tiles, 1, 1, 1).baseMaterial.property2 = 0xCD;
    const TerrainPatch patch(0, table, tiles, 1, kPatchTileSize);
    ASSERT_EQ(patch.GetVertices().size(), 6u);
    const TerrainVertex& vertex = patch.GetVertices()[0];
    EXPECT_EQ(vertex.settingsSlots[0], 0x0203);
    EXPECT_EQ(vertex.settingsSlots[1], 0x0203);
    EXPECT_EQ(vertex.settingsSlot3[0], 0x03);
    EXPECT_EQ(vertex.settingsSlot3[1], 0x02);
    EXPECT_EQ(vertex.properties[0], 0xAC);
    EXPECT_EQ(vertex.properties[3], 0x0F);  // flag 1 of any, flag 2 of each
    EXPECT_EQ(patch.FirstDefinedMaterialValue(), 77);
    EXPECT_TRUE(PatchWarnings().empty());

    const TerrainPatch noTable(0, nullptr, tiles, 1, kPatchTileSize);
    EXPECT_EQ(noTable.FirstDefinedMaterialValue(), -1);
}

TEST_F(TerrainPatchTest, BuiltCornerVerticesBlendAsTheTilesAroundThemShow) {
    // Plain inner tiles of blendable materials with tied priorities, one not
    // blending, and a ring of shaped, shapeless and absent tiles around
    // them: every built corner vertex shows the material a corner vertex
    // made outside the build shows.
    constexpr int32_t n = 3;
    auto tiles = PlainTiles(n);
    auto material = [](int32_t index, int32_t priority) {
        TerrainOverlayMaterial m;
        m.materialId = 10 + index;
        m.colour = 0xFFFFFFFFu;
        m.vertexColour = 0x10203000u | static_cast<uint32_t>(index) << 8 | 0xFFu;
        m.blend = 1;
        m.priority = priority;
        return m;
    };
    for (int32_t r = 0; r < n + 2; ++r) {
        for (int32_t c = 0; c < n + 2; ++c)
            At(tiles, n, r, c).baseMaterial = material(r * (n + 2) + c, (r + 2 * c) % 3);
    }
    At(tiles, n, 2, 2).baseMaterial.blend = 0;
    const struct {
        int32_t r, c, shape, rotation;
    } shaped[] = {{0, 1, 1, 0}, {0, 3, 6, 1}, {1, 0, 2, 2}, {4, 2, 7, 3}, {3, 4, 9, 0}, {2, 4, 1, 2}};
    for (const auto& s : shaped) {
        TerrainTileRecord& tile = At(tiles, n, s.r, s.c);
        tile.shape = TerrainOverlayShape::Get(s.shape);
        tile.rotation = s.rotation;
        tile.firstMaterial = material(40 + s.r, 2);
        tile.firstMaterialValid = 1;
        tile.secondMaterial = material(50 + s.c, 1);
        tile.secondMaterialValid = 1;
    }
    At(tiles, n, 4, 4).present = 0;
    At(tiles, n, 0, 0).shape = nullptr;
    At(tiles, n, 4, 1).baseMaterial.blend = 0;

    const TerrainPatch patch(0, nullptr, tiles, n, kPatchTileSize);
    EXPECT_EQ(patch.FindCornerBlend(1, 1), nullptr);  // only while building
    ASSERT_EQ(patch.GetVertices().size(), static_cast<size_t>(n * n * 6));
    int32_t blended = 0;
    for (size_t i = 0; i < patch.GetVertices().size(); ++i) {
        // Tiles are built column by column, six vertices each.
        const int32_t tileIndex = static_cast<int32_t>(i / 6);
        const int32_t tileRow = 1 + tileIndex % n;
        const int32_t tileColumn = 1 + tileIndex / n;
        const TerrainVertex& vertex = patch.GetVertices()[i];
        const int32_t row = (vertex.x + kTerrainPositionOffset) / kPatchTileSize + 1;
        const int32_t column = (vertex.z + kTerrainPositionOffset) / kPatchTileSize + 1;
        ASSERT_TRUE(row >= tileRow && row <= tileRow + 1 && column >= tileColumn && column <= tileColumn + 1) << i;
        const TerrainOverlayMaterial& own = At(tiles, n, tileRow, tileColumn).baseMaterial;
        const uint32_t expected =
            TerrainOverlayShape::MakeCornerVertex(row, column, own, patch).material.vertexColour;
        const uint32_t stored = static_cast<uint32_t>(vertex.colour[0]) << 24 |
                                static_cast<uint32_t>(vertex.colour[1]) << 16 |
                                static_cast<uint32_t>(vertex.colour[2]) << 8 | vertex.colour[3];
        EXPECT_EQ(stored, expected) << "vertex " << i << " at (" << row << ", " << column << ")";
        if (stored != own.vertexColour)
            ++blended;
    }
    EXPECT_GT(blended, 0);
}

TEST_F(TerrainPatchTest, PlainTilesBuildAsTheDiagonalShapeInOneMaterial) {
    // A diagonal tile whose two materials are its base material cuts the
    // same two triangles as the plain shape: the patch writes plain tiles
    // on their own path, and must write the same bytes and warnings.
    constexpr int32_t n = 4;
    auto build = [](bool plain, std::vector<std::string>& warnings) {
        auto table = std::make_shared<TerrainMaterialTable>();
        (*table)[1] = {static_cast<int16_t>(0x0102), 1, 0, -1};
        (*table)[2] = {static_cast<int16_t>(0x0304), 0, 1, -1};
        auto tiles = PlainTiles(n);
        for (int32_t r = 0; r < n + 2; ++r) {
            for (int32_t c = 0; c < n + 2; ++c) {
                TerrainTileRecord& tile = At(tiles, n, r, c);
                const int32_t k = r * (n + 2) + c;
                tile.height = (k * 37) % 300;
                tile.rotation = k % 5;
                tile.chunkId = k % 3 == 0 ? 2 : -1;
                tile.baseMaterial.materialId = 1 + k % 2;
                tile.baseMaterial.priority = k % 3;
                tile.baseMaterial.blend = k % 7 != 0 ? 1 : 0;
                tile.baseMaterial.vertexColour = 0x10203000u | static_cast<uint32_t>(k) << 8 | 0xFFu;
                tile.baseMaterial.fogProportion = static_cast<float>(k % 4) / 3.0f;
                tile.baseMaterial.textureScale = static_cast<float>(k % 3) * 20.0f;
                tile.baseMaterial.property1 = static_cast<uint8_t>(k * 16);
                if (r == 2 && c == 3) {
                    tile.baseMaterial.materialId = 9;  // not in the table, kept at its corners
                    tile.baseMaterial.blend = 0;
                }
                if (r == 3 && c == 1)
                    tile.baseMaterial.colour = 0;  // not present: no triangles
                if (!plain) {
                    tile.shape = TerrainOverlayShape::Get(1);
                    tile.firstMaterial = tile.baseMaterial;
                    tile.firstMaterialValid = 1;
                    tile.secondMaterial = tile.baseMaterial;
                    tile.secondMaterialValid = 1;
                }
            }
        }
        At(tiles, n, 4, 2).present = 0;
        PatchWarnings().clear();
        TerrainPatch patch(0, table, tiles, n, kPatchTileSize);
        warnings = PatchWarnings();
        return patch.GetVertices().size() == 0 ? std::vector<uint8_t>{} : [&patch] {
            std::vector<uint8_t> bytes;
            auto append = [&bytes](const void* data, size_t size) {
                const auto* p = static_cast<const uint8_t*>(data);
                bytes.insert(bytes.end(), p, p + size);
            };
            append(patch.GetVertices().data(), patch.GetVertices().size() * sizeof(TerrainVertex));
            append(patch.GetPositionVertices().data(), patch.GetPositionVertices().size() * sizeof(TerrainPositionVertex));
            for (const auto& [id, chunk] : patch.GetChunks()) {
                append(&id, sizeof id);
                append(&chunk, sizeof chunk);
            }
            append(&patch.GetLocalBounds(), sizeof(TerrainBounds));
            return bytes;
        }();
    };
    std::vector<std::string> plainWarnings;
    std::vector<std::string> diagonalWarnings;
    const std::vector<uint8_t> plain = build(true, plainWarnings);
    const std::vector<uint8_t> diagonal = build(false, diagonalWarnings);
    EXPECT_GT(plain.size(), (n * n - 2) * 6 * sizeof(TerrainVertex));
    EXPECT_TRUE(plain == diagonal);
    EXPECT_EQ(plainWarnings, diagonalWarnings);
    EXPECT_EQ(plainWarnings.size(), 6u);  // one per vertex of the tile with material 9
}

TEST_F(TerrainPatchTest, ShapedTileVerticesCarryTheFogAndColourOfTheShapesVertices) {
    // The patch builds a shape's vertices itself from the grid points and
    // inner points the shape names: each stored vertex (triangles reversed)
    // has the fog and colour of the vertex the shape's own list gives, inner
    // points' fog blended from corner points of different fog.
    constexpr int32_t n = 1;
    for (int32_t type = 2; type < TERRAIN_OVERLAY_SHAPE_COUNT; ++type) {
        for (int32_t rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(::testing::Message() << "shape " << type << ", rotation " << rotation);
            auto tiles = PlainTiles(n);
            const int32_t points[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
            for (int i = 0; i < 4; ++i) {
                TerrainTileRecord& point = At(tiles, n, points[i][0], points[i][1]);
                point.baseMaterial.fogProportion = static_cast<float>(i) / 3.0f;
                point.baseMaterial.vertexColour = 0x10203000u | static_cast<uint32_t>(i) << 4 | 0xFFu;
                point.baseMaterial.blend = 1;
                point.height = 40 * i;
            }
            TerrainTileRecord& tile = At(tiles, n, 1, 1);
            tile.shape = TerrainOverlayShape::Get(type);
            tile.rotation = rotation;
            tile.firstMaterial = tile.baseMaterial;
            tile.firstMaterial.vertexColour = 0xA0B0C0FFu;
            tile.firstMaterialValid = 1;
            tile.secondMaterial = tile.baseMaterial;
            tile.secondMaterial.vertexColour = 0x0A0B0CFFu;
            tile.secondMaterial.priority = 2;
            tile.secondMaterial.blend = 0;
            tile.secondMaterialValid = 1;
            const TerrainPatch patch(0, nullptr, tiles, n, kPatchTileSize);
            const auto& triangles =
                tile.shape->GetTriangles(tile, &tile.firstMaterial, &tile.secondMaterial, 1, 1, patch);
            const auto& vertices = patch.GetVertices();
            ASSERT_EQ(vertices.size(), triangles.size());
            ASSERT_FALSE(vertices.empty());
            for (size_t i = 0; i < vertices.size(); ++i) {
                const TerrainOverlayVertex& expected = triangles[i / 3 * 3 + 2 - i % 3];
                EXPECT_EQ(vertices[i].normalFog[3], static_cast<int8_t>(expected.material.fogProportion * 127.0f))
                    << "vertex " << i;
                EXPECT_EQ(vertices[i].colour[0], static_cast<uint8_t>(expected.material.vertexColour >> 24))
                    << "vertex " << i;
            }
        }
    }
}

TEST_F(TerrainPatchTest, MaterialMissingFromTheTableLeavesTheVertexUntextured) {
    auto table = std::make_shared<TerrainMaterialTable>();
    (*table)[1] = {static_cast<int16_t>(0x0203), 1, 1, -1};
    auto tiles = PlainTiles(1, 6);
    const TerrainPatch patch(0, table, tiles, 1, kPatchTileSize);
    ASSERT_EQ(patch.GetVertices().size(), 6u);
    for (const TerrainVertex& vertex : patch.GetVertices()) {
        EXPECT_EQ(vertex.settingsSlots[0], 0);
        EXPECT_EQ(vertex.settingsSlot3[1], 0);
        EXPECT_EQ(vertex.properties[3], 0);
    }
    ASSERT_FALSE(PatchWarnings().empty());
    EXPECT_NE(PatchWarnings()[0].find("material 6"), std::string::npos) << PatchWarnings()[0];
}

} // namespace
} // namespace zun::graphics
