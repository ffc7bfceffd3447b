// The terrain build worker: heights stacked per storey and over water,
// layers coloured, tinted and split, empty zones and the perimeter of a
// copied square, roof chunks, refused data and the water surface mesh.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/tests/TerrainTestSupport.h"
#include "libs/math/colour/ColourUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace zun::game;
using namespace zun::game::testing_terrain;
using zun::testcontent::IdentityZoneMap;
using zun::testcontent::TileDesc;
using zun::testcontent::TileLevelDesc;
using zun::testcontent::UniformTileLevel;
using zun::testcontent::ZoneCellDesc;

constexpr uint8_t WATER = 0x11;
constexpr uint8_t ROOF = 0x09;

const TerrainTileLayer& Layer(const BuildTerrainWorker& worker, int level, int x, int z, int layer = 0)
{
    return (*worker.m_levels[size_t(level)]->m_gridMap)[size_t(x)][size_t(z)].layers[layer];
}
int32_t Height(const BuildTerrainWorker& worker, int level, int x, int z)
{
    return (*worker.m_levels[size_t(level)]->m_heightMap)[size_t(x)][size_t(z)];
}
int32_t WaterHeight(const BuildTerrainWorker& worker, int x, int z)
{
    return (*worker.m_levels[0]->m_waterMap)[size_t(x)][size_t(z)];
}

TEST(BuildTerrainWorkerTest, HeightsStackPerStoreyAndOverWater)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0, 5});
    level0.At(1, 1) = TileDesc{0, 0};
    level0.At(1, 2) = TileDesc{0, 1};
    level0.At(2, 2) = TileDesc{WATER, 4, 0};
    TileLevelDesc level2 = UniformTileLevel(2, TileDesc{0, 0});
    level2.At(3, 3) = TileDesc{WATER, 1, 2}; // water above level 0 is ignored
    TileLevelDesc level3 = UniformTileLevel(3, TileDesc{0, 1});

    auto worker = WorkerFor(Input({level0, level2, level3}));
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    ASSERT_EQ(worker->m_levels.size(), 4u);
    ASSERT_NE(worker->m_levels[0], nullptr);
    EXPECT_EQ(worker->m_levels[1], nullptr);
    ASSERT_NE(worker->m_levels[2], nullptr);

    EXPECT_EQ(Height(*worker, 0, 1, 1), 960);
    EXPECT_EQ(Height(*worker, 0, 1, 2), 0);
    EXPECT_EQ(Height(*worker, 0, 5, 5), 160);
    EXPECT_EQ(WaterHeight(*worker, 5, 5), 160);
    // Water: depth 4 steps under a surface at byte 0.
    EXPECT_EQ(WaterHeight(*worker, 2, 2), 960);
    EXPECT_EQ(Height(*worker, 0, 2, 2), 832);
    EXPECT_EQ((*worker->m_levels[0]->m_waterTiles)[2][2], 1);
    EXPECT_EQ(Layer(*worker, 0, 2, 2).height, 832);
    EXPECT_EQ(Layer(*worker, 0, 2, 2).surfaceHeight, 960);
    EXPECT_EQ(Layer(*worker, 0, 2, 2).hasSurface, 1);
    // Level 2 over a dropped level 1: one storey passed over, stacked on
    // level 0's surface.
    EXPECT_EQ(Height(*worker, 2, 5, 5), 960 + 960 + 160);
    EXPECT_EQ(Height(*worker, 2, 2, 2), 960 + 960 + 960);
    EXPECT_EQ(Height(*worker, 2, 3, 3), 0 + 960 + 160);
    EXPECT_EQ(Layer(*worker, 2, 3, 3).hasSurface, 0);
    EXPECT_EQ(Height(*worker, 3, 5, 5), Height(*worker, 2, 5, 5));
}

TEST(BuildTerrainWorkerTest, LayersComeFromTheFloorTypes)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{});
    // Underlay only, lightness 127.
    level0.At(1, 1) = TileDesc{0x01, 1, 0, 1, (9 << 10) | (3 << 7) | 127};
    // Overlay of the plain shape.
    level0.At(2, 1) = TileDesc{0x01, 1, 0, 1, 0x0000, 1, 0, (0 << 2) | 2};
    // Shaped overlay over an underlay and a second underlay (water), zone
    // rotation 0, tile rotation 3.
    level0.At(3, 1) = TileDesc{0x11, 1, 0, 1, 0x0400, 1, 2, (6 << 2) | 3, 2};
    // Shaped overlay over an underlay.
    level0.At(4, 1) = TileDesc{0x01, 1, 0, 1, 0x0400, 2, 0, (6 << 2) | 1};
    // An overlay id the input lacks: heights only.
    level0.At(5, 1) = TileDesc{0x03, 1, 0, 0, 0, 9, 0, 0};

    auto input = Input({level0});
    input->m_underlayTypes = {Underlay(0), Underlay(1, 7)};
    input->m_overlayTypes = {Overlay(0, 0x11223380, 5, 3, 1), Overlay(1, 0x336699FF)};
    input->m_layerFlag = 1;
    input->m_textureMaterials[7] = TerrainTintMaterial{false, true, 40, 10, 0.0f, 6};
    input->m_textureMaterials[5] = TerrainTintMaterial{true, true, 40, 10, 0.5f, 6}; // KS7: untinted
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);

    const TerrainTileLayer& underlaid = Layer(*worker, 0, 1, 1);
    const uint32_t rgb = zun::ColourUtils::HSLToRGB((9 << 10) | (3 << 7) | 74) & 0xFFFFFF;
    EXPECT_EQ(underlaid.baseColour, (rgb << 8) | 0xFF);
    EXPECT_EQ(underlaid.colour, (rgb << 8) | 0xFF);
    EXPECT_EQ(underlaid.underlayId, 0);
    EXPECT_EQ(underlaid.layerFlag, 1);
    EXPECT_FLOAT_EQ(underlaid.textureScale, 0.5f);

    const TerrainTileLayer& plain = Layer(*worker, 0, 2, 1);
    EXPECT_EQ(plain.colour, 0x11223380u);
    EXPECT_EQ(plain.textureId, 5);
    EXPECT_EQ(plain.overlayValue, 3);
    EXPECT_EQ(plain.layerFlag, 1);
    EXPECT_EQ(plain.tintAmount, 0) << "a KS7 material is not tinted";
    EXPECT_EQ(Layer(*worker, 0, 2, 1, 1).valid, 0);
    EXPECT_EQ(Layer(*worker, 0, 2, 1, 2).valid, 0);

    // The second underlay shows in the overlay part, the underlay in the
    // underlay part, tinted by texture 7's material.
    const TerrainTileLayer& over = Layer(*worker, 0, 3, 1, 1);
    const TerrainTileLayer& under = Layer(*worker, 0, 3, 1, 2);
    ASSERT_EQ(over.valid, 1);
    ASSERT_EQ(under.valid, 1);
    EXPECT_EQ(over.textureId, 7);
    EXPECT_EQ(under.textureId, -1);
    const uint32_t base = zun::ColourUtils::HSLToRGB(0x0400) & 0xFFFFFF;
    EXPECT_EQ(over.colour, ((zun::ColourUtils::TintRGB(base, 74, 40, 10) & 0xFFFFFF) << 8) | 0xFF);
    EXPECT_EQ(over.tintAmount, 40);
    EXPECT_EQ(over.materialByte, 6);
    EXPECT_EQ(under.colour, (base << 8) | 0xFF);
    EXPECT_EQ(Layer(*worker, 0, 3, 1).rotation, 3);
    EXPECT_EQ(Layer(*worker, 0, 3, 1, 3).valid, 1);
    EXPECT_EQ(Layer(*worker, 0, 3, 1, 3).colour, 0x336699FFu);

    // Overlay part and underlay part; the overlay's own flag is 0.
    EXPECT_EQ(Layer(*worker, 0, 4, 1, 1).colour, 0x336699FFu);
    EXPECT_EQ(Layer(*worker, 0, 4, 1, 1).layerFlag, 0);
    EXPECT_EQ(Layer(*worker, 0, 4, 1, 2).valid, 1);
    EXPECT_EQ(Layer(*worker, 0, 4, 1).rotation, 1);

    const TerrainTileLayer& missing = Layer(*worker, 0, 5, 1);
    EXPECT_EQ(missing.valid, 1);
    EXPECT_EQ(missing.colour, 0u);
    EXPECT_EQ(Height(*worker, 0, 5, 1), 0);
    EXPECT_EQ((*worker->m_levels[0]->m_tileFlags)[5][1], 1);

    // The shared records are only read.
    EXPECT_EQ(input->m_overlayTypes[1]->m_flag, 0);
}

TEST(BuildTerrainWorkerTest, ChooseSplitFollowsTheUnderlaysThenTheHeights)
{
    TerrainGridMap grid(3, std::vector<TerrainTile>(3));
    auto set = [&grid](int x, int z, int32_t id, int32_t height) {
        grid[size_t(x)][size_t(z)].layers[0].underlayId = id;
        grid[size_t(x)][size_t(z)].layers[0].height = height;
    };
    // Same underlay all round: the heights decide.
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z)
            set(x, z, 1, 0);
    set(2, 1, 1, 100);
    EXPECT_EQ(BuildTerrainWorker::ChooseSplit(1, 1, 1, grid), 1);
    set(2, 1, 1, 0);
    set(2, 2, 1, 100);
    EXPECT_EQ(BuildTerrainWorker::ChooseSplit(1, 1, 1, grid), 0);
    // The other underlay along one diagonal's side.
    set(0, 0, 2, 0);
    set(0, 1, 2, 0);
    set(1, 0, 2, 0);
    EXPECT_EQ(BuildTerrainWorker::ChooseSplit(1, 1, 1, grid), 0);
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z)
            set(x, z, 1, 0);
    set(0, 2, 2, 0);
    set(0, 1, 2, 0);
    set(1, 2, 2, 0);
    EXPECT_EQ(BuildTerrainWorker::ChooseSplit(1, 1, 1, grid), 1);
}

TEST(BuildTerrainWorkerTest, BorderTilesGetNoSplit)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0x01, 1, 0, 1, 0x0400});
    for (int z = 0; z < 66; ++z)
        level0.At(0, z).height = uint8_t(z % 2 == 0 ? 10 : 1);
    auto input = Input({level0});
    input->m_underlayTypes = {Underlay(0)};
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    for (int i = 0; i < 66; ++i) {
        EXPECT_EQ(Layer(*worker, 0, 0, i).rotation, 0);
        EXPECT_EQ(Layer(*worker, 0, i, 65).rotation, 0);
    }
}

TEST(BuildTerrainWorkerTest, ZoneCopiesTurnAndShiftTheirSource)
{
    // Source heights tell their tile: byte 2 + x + 8 z.
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0, 1});
    for (int x = 0; x <= 9; ++x)
        for (int z = 0; z <= 9; ++z)
            level0.At(x, z).height = uint8_t(2 + x + 8 * z);
    auto heightOf = [](int x, int z) { return (2 + x + 8 * z) * 32; };
    auto input = Input({level0});
    auto desc = IdentityZoneMap(1, 0, false);
    // Zone (2, 3) of the square (grid 17-24, 25-32) copies source zone
    // (0, 0) turned twice.
    desc.levels[0][3][4] = ZoneCellDesc{0, 0, 0, 2, 0};
    input->m_zoneCopyMap = ZoneMapOf(desc);
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    // The zone's last tile turns onto the source's first, and its height
    // sample moves one tile along both turned axes.
    EXPECT_EQ(Height(*worker, 0, 24, 32), heightOf(2, 2));
    EXPECT_EQ(Height(*worker, 0, 23, 32), heightOf(3, 2));
    // The zone's first tile turns onto the source's last: no shift there.
    EXPECT_EQ(Height(*worker, 0, 17, 25), heightOf(8, 8));
    // An unturned zone reads its own tiles.
    EXPECT_EQ(Height(*worker, 0, 1, 1), heightOf(1, 1));
    EXPECT_EQ(Height(*worker, 0, 2, 1), heightOf(2, 1));
}

TEST(BuildTerrainWorkerTest, EmptyZonesAndThePerimeterTakeTheirNeighbours)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0, 1});
    for (int x = 0; x < 66; ++x)
        for (int z = 0; z < 66; ++z)
            level0.At(x, z).height = uint8_t(2 + (x + z) % 3);
    auto input = Input({level0});
    auto desc = IdentityZoneMap(1, 0, true);
    desc.levels[0][1][1].level = -1; // zone (0, 0)
    desc.levels[0][2][1].level = -1; // zone (1, 0)
    input->m_zoneCopyMap = ZoneMapOf(desc);
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);

    // Zone (0, 0): nothing copied into its first row and column.
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(Height(*worker, 0, 1, i), 0) << i;
        EXPECT_EQ(Height(*worker, 0, i, 1), 0) << i;
    }
    // Zone (1, 0): its first row from the row above (row 8 of the empty
    // zone (0, 0): 0), its corner only from the tile above, no column.
    for (int c = 2; c <= 8; ++c)
        EXPECT_EQ(Height(*worker, 0, 9, c), Height(*worker, 0, 8, c)) << c;
    EXPECT_EQ(Height(*worker, 0, 10, 1), 0);
    // Perimeter: row and column 65 repeat 64, the corner takes (64, 65).
    for (int i = 1; i <= 64; ++i) {
        EXPECT_EQ(Height(*worker, 0, i, 65), Height(*worker, 0, i, 64)) << i;
        EXPECT_EQ(Height(*worker, 0, 65, i), Height(*worker, 0, 64, i)) << i;
        EXPECT_EQ(WaterHeight(*worker, 65, i), WaterHeight(*worker, 64, i)) << i;
    }
    EXPECT_EQ(Height(*worker, 0, 65, 65), Height(*worker, 0, 64, 64));
}

TEST(BuildTerrainWorkerTest, PerimeterCornerWithoutALevelBeneathIsLeft)
{
    TileLevelDesc level1 = UniformTileLevel(1, TileDesc{0, 5});
    auto input = Input({level1});
    auto desc = IdentityZoneMap(2, 0, true);
    input->m_zoneCopyMap = ZoneMapOf(desc);
    WarningCounter warnings;
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    EXPECT_EQ(worker->m_levels[0], nullptr);
    ASSERT_NE(worker->m_levels[1], nullptr);
    EXPECT_EQ(warnings.Get(), 1);
    EXPECT_NE(warnings.Last().find("cannot find a suitable level beneath"), std::string::npos);
    EXPECT_EQ(Height(*worker, 1, 65, 65), 160 + 960);
}

TEST(BuildTerrainWorkerTest, RoofedAreasBecomeNumberedChunks)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0, 1});
    for (int x = 3; x <= 5; ++x)
        for (int z = 3; z <= 4; ++z)
            level0.At(x, z) = TileDesc{ROOF, 1};
    for (int x = 20; x <= 21; ++x)
        level0.At(x, 30) = TileDesc{ROOF, 1};
    TileLevelDesc level1 = UniformTileLevel(1, TileDesc{0x01, 1, 0, 1, 0x0400});
    TileLevelDesc level2 = UniformTileLevel(2, TileDesc{0x01, 1, 0, 1, 0x0400});
    auto input = Input({level0, level1, level2});
    input->m_underlayTypes = {Underlay(0, 4)};
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);

    EXPECT_EQ(Layer(*worker, 1, 3, 3).m_renderChunkIDRemoveRoof, 2);
    EXPECT_EQ(Layer(*worker, 1, 5, 4).m_renderChunkIDRemoveRoof, 2);
    // A neighbour that is not roofed is numbered where the fill reaches it.
    EXPECT_EQ(Layer(*worker, 1, 2, 3).m_renderChunkIDRemoveRoof, 2);
    EXPECT_EQ(Layer(*worker, 1, 1, 3).m_renderChunkIDRemoveRoof, -1);
    EXPECT_EQ(Layer(*worker, 1, 20, 30).m_renderChunkIDRemoveRoof, 3);
    EXPECT_EQ(Layer(*worker, 1, 10, 10).m_renderChunkIDRemoveRoof, -1);
    // Level 2 is covered by level 0's roof too: its ids restart at 2.
    EXPECT_EQ(Layer(*worker, 2, 3, 3).m_renderChunkIDRemoveRoof, 2);

    const BuildTerrainWorkerResultData* result = ResultOf(*worker);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_levels[0]->m_roofChunkMap, nullptr);
    ASSERT_NE(result->m_levels[1]->m_roofChunkMap, nullptr);
    EXPECT_EQ((*result->m_levels[1]->m_roofChunkMap)[4][4], 2);
    EXPECT_EQ((*result->m_levels[1]->m_roofChunkMap)[21][30], 3);
    EXPECT_EQ((*result->m_levels[1]->m_roofChunkMap)[10][10], 0);
}

TEST(BuildTerrainWorkerTest, ChunksPast255GetNone)
{
    // Roofs on every other tile of every other row: far more than 254
    // separate areas.
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0, 1});
    for (int x = 1; x <= 64; x += 2)
        for (int z = 1; z <= 64; z += 2)
            level0.At(x, z) = TileDesc{ROOF, 1};
    TileLevelDesc level1 = UniformTileLevel(1, TileDesc{0x01, 1, 0, 1, 0x0400});
    auto input = Input({level0, level1});
    input->m_underlayTypes = {Underlay(0, 4)};
    WarningCounter warnings;
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    EXPECT_EQ(warnings.Get(), 1);
    int32_t highest = 0;
    int unnumbered = 0;
    for (int x = 1; x <= 64; x += 2)
        for (int z = 1; z <= 64; z += 2) {
            const int32_t id = Layer(*worker, 1, x, z).m_renderChunkIDRemoveRoof;
            highest = std::max(highest, id);
            unnumbered += id == -1 ? 1 : 0;
        }
    EXPECT_EQ(highest, 255);
    EXPECT_GT(unnumbered, 0);
}

TEST(BuildTerrainWorkerTest, BrokenDataRefusesTheSquareOnce)
{
    const zun::testcontent::Bytes whole = zun::testcontent::WriteMapSquareTiles({UniformTileLevel(0, TileDesc{0, 1})});
    struct Case {
        const char* name;
        zun::testcontent::Bytes bytes;
        bool zoneBeyond;
    };
    zun::testcontent::Bytes levelFour = whole;
    levelFour[0] = 4;
    const Case cases[] = {
        {"truncated", zun::testcontent::Bytes(whole.begin(), whole.end() - 1), false},
        {"level byte 4", levelFour, false},
        {"zone names square 1 of 1", whole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = BuildTerrainMainResultData::Create();
        input->m_mapSquareData.push_back(std::make_shared<const std::vector<uint8_t>>(c.bytes));
        if (c.zoneBeyond) {
            auto desc = IdentityZoneMap(1, 0, true);
            desc.levels[0][4][4].square = 1;
            input->m_zoneCopyMap = ZoneMapOf(desc);
        }
        WarningCounter warnings;
        auto worker = WorkerFor(input);
        EXPECT_EQ(worker->Run(), zun::DataStatus::MISSING);
        EXPECT_EQ(worker->m_result, nullptr);
        EXPECT_EQ(worker->Run(), zun::DataStatus::MISSING);
        EXPECT_EQ(warnings.Get(), 1);
    }
}

TEST(BuildTerrainWorkerTest, SquareWithoutBuffersBuildsNothing)
{
    auto input = BuildTerrainMainResultData::Create();
    auto desc = IdentityZoneMap(1, 0, true);
    desc.sourceSquares.clear();
    for (auto& row : desc.levels[0])
        for (auto& cell : row)
            cell.level = -1;
    input->m_zoneCopyMap = ZoneMapOf(desc);
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    const BuildTerrainWorkerResultData* result = ResultOf(*worker);
    ASSERT_NE(result, nullptr);
    for (const auto& level : result->m_levels)
        EXPECT_EQ(level, nullptr);
    EXPECT_EQ(result->m_water, nullptr);
}

TEST(BuildTerrainWorkerTest, ARunAgainGivesTheSameResultWithoutDecoding)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0x01, 3, 0, 1, 0x0400});
    level0.At(10, 10) = TileDesc{WATER | 0x01, 4, 6, 1, 0x0400, 0, 1};
    TileLevelDesc level2 = UniformTileLevel(2, TileDesc{0x01, 1, 0, 1, 0x0400});
    auto input = Input({level0, level2});
    input->m_underlayTypes = {Underlay(0)};
    input->m_overlayTypes = {Overlay(0, 0x2040A0FF)};
    auto worker = WorkerFor(input);
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    const auto first = worker->m_result;
    const BuildTerrainWorkerResultData* a = ResultOf(*worker);
    ASSERT_NE(a->m_levels[0], nullptr);
    EXPECT_EQ(a->m_levels[1], nullptr);
    ASSERT_NE(a->m_levels[2], nullptr);
    EXPECT_EQ(a->m_levels[2]->m_waterMap, nullptr);
    ASSERT_NE(a->m_water, nullptr);
    EXPECT_GT(a->m_levels[0]->m_triangleCount, 0);
    EXPECT_FALSE(a->m_water->m_vertices.empty());

    const MapSquareTiles* decoded = &worker->m_mapSquares[0];
    const BuiltTerrainLevel* built = worker->m_levels[0].get();
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    EXPECT_EQ(&worker->m_mapSquares[0], decoded);
    EXPECT_EQ(worker->m_levels[0].get(), built);
    const BuildTerrainWorkerResultData* b = ResultOf(*worker);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->m_levels[0]->m_triangleCount, b->m_levels[0]->m_triangleCount);
    ASSERT_EQ(a->m_levels[0]->m_vertices.size(), b->m_levels[0]->m_vertices.size());
    EXPECT_EQ(0, std::memcmp(a->m_levels[0]->m_vertices.data(), b->m_levels[0]->m_vertices.data(),
                             a->m_levels[0]->m_vertices.size() * sizeof(zun::graphics::TerrainVertex)));
    EXPECT_EQ(a->m_water->m_vertices.size(), b->m_water->m_vertices.size());
}

TEST(BuildTerrainWorkerTest, WithoutLevelZeroThereIsNoWater)
{
    auto worker = WorkerFor(Input({UniformTileLevel(1, TileDesc{0, 1})}));
    ASSERT_EQ(worker->Run(), zun::DataStatus::READY);
    const BuildTerrainWorkerResultData* result = ResultOf(*worker);
    EXPECT_EQ(result->m_levels[0], nullptr);
    EXPECT_NE(result->m_levels[1], nullptr);
    EXPECT_EQ(result->m_water, nullptr);
}

// The water mesh over a hand-made level 0: a flat water map at 1000 on the
// square's first 8 x 8 tiles, water colour (255, 0, 128).
class WaterMeshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_worker = BuildTerrainWorker::Create();
        m_worker->m_resolution = 64;
        m_worker->m_step = 1;
        auto level = std::make_shared<BuiltTerrainLevel>();
        level->m_gridMap = std::make_shared<TerrainGridMap>(66, std::vector<TerrainTile>(66));
        level->m_waterMap = std::make_shared<TerrainIntMap>(66, std::vector<int32_t>(66, 0));
        for (int x = 0; x <= 9; ++x)
            for (int z = 0; z <= 9; ++z) {
                (*level->m_waterMap)[size_t(x)][size_t(z)] = 1000;
                TerrainTileLayer& water = (*level->m_gridMap)[size_t(x)][size_t(z)].layers[3];
                water.valid = 1;
                water.colour = 0xFF008040;
            }
        m_worker->m_levels = {level, nullptr, nullptr, nullptr};
        m_input = BuildTerrainMainResultData::Create();
    }

    // A ground vertex at fine position (fx, fz), height y, grey 200.
    static zun::graphics::TerrainVertex Vertex(int32_t fx, int32_t y, int32_t fz)
    {
        zun::graphics::TerrainVertex v{};
        v.x = int16_t(fx - zun::graphics::kTerrainPositionOffset);
        v.y = int16_t(y);
        v.z = int16_t(fz - zun::graphics::kTerrainPositionOffset);
        v.colour[0] = v.colour[1] = v.colour[2] = 200;
        return v;
    }

    std::shared_ptr<BuildTerrainWorkerResultWaterData> Build(std::vector<zun::graphics::TerrainVertex> vertices)
    {
        m_level0.m_vertices = std::move(vertices);
        return m_worker->BuildWaterMesh(*m_input, m_level0);
    }

    vmk::shared_ptr<BuildTerrainWorker> m_worker;
    vmk::shared_ptr<BuildTerrainMainResultData> m_input;
    BuildTerrainWorkerResultLevelData m_level0;
};

TEST_F(WaterMeshTest, ATriangleWithOneVertexUnderWaterIsRepeatedWhole)
{
    // Third vertex under, the first two on dry tiles above the surface.
    auto water = Build({Vertex(20000, 1200, 20000), Vertex(20512, 1200, 20000), Vertex(1024, 600, 1024),
                        // Exactly at the surface: not under water.
                        Vertex(1024, 1000, 1024), Vertex(1536, 1000, 1024), Vertex(1024, 1000, 1536)});
    ASSERT_EQ(water->m_vertices.size(), 3u);
    EXPECT_EQ(water->m_indices, (std::vector<uint16_t>{0, 1, 2}));
    const WaterVertex& w = water->m_vertices[2];
    EXPECT_EQ(w.y, 1000);
    EXPECT_EQ(w.depth, 400);
    EXPECT_EQ(w.red, 255);
    EXPECT_EQ(w.green, 0);
    EXPECT_EQ(w.blue, unsigned(std::pow(128.0f / 255.0f, 2.2f) * 255.0f));
    EXPECT_EQ(w.alpha, 0x40);
    EXPECT_EQ(m_level0.m_vertices[2].normalFog[3], 127) << "depth / 2, at most 127";
    // Darkened by min(4096 / 400 x linear, 1): red stays, green goes to 0.
    EXPECT_EQ(m_level0.m_vertices[2].colour[0], 200);
    EXPECT_EQ(m_level0.m_vertices[2].colour[1], 0);
    // A shore vertex above the surface: the factor is clamped, not negative.
    EXPECT_LT(water->m_vertices[0].depth, 0);
    EXPECT_EQ(m_level0.m_vertices[0].colour[0], 0);
    EXPECT_EQ(m_level0.m_vertices[0].colour[1], 0);
    EXPECT_FALSE(water->m_bounds.IsEmpty());
    EXPECT_EQ(water->m_bounds.max.y, 1000.0f);
}

TEST_F(WaterMeshTest, DepthZeroKeepsTheGroundColour)
{
    auto water = Build({Vertex(1024, 900, 1024), Vertex(1536, 1000, 1024), Vertex(1024, 1000, 1536)});
    ASSERT_EQ(water->m_vertices.size(), 3u);
    EXPECT_EQ(water->m_vertices[1].depth, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_level0.m_vertices[1].colour[i], 200) << i;
}

TEST_F(WaterMeshTest, FlowComesFromTheAreasAroundEachVertex)
{
    auto areas = std::make_shared<std::vector<TerrainWaterArea>>();
    areas->push_back(TerrainWaterArea{1024, 1024, 600, 600, 0, 0.5f, 0.0f});
    areas->push_back(TerrainWaterArea{1800, 1024, 600, 600, 0, 0.0f, 1.0f});
    areas->push_back(TerrainWaterArea{1024, 1024, 5000, 5000, 0, 0.0f, 0.0f}); // still water: ignored
    m_input->m_waterAreas = areas;
    auto water = Build({Vertex(800, 500, 1024), Vertex(1400, 500, 1024), Vertex(2300, 500, 1024),
                        // On the square's outermost tiles: no flow.
                        Vertex(300, 500, 1024), Vertex(1024, 500, 100), Vertex(1024, 500, 1024)});
    ASSERT_EQ(water->m_vertices.size(), 6u);
    EXPECT_EQ(water->m_vertices[0].flowX, int16_t(0.5f * 2047));
    EXPECT_EQ(water->m_vertices[0].flowZ, 0);
    EXPECT_EQ(water->m_vertices[1].flowX, int16_t(0.25f * 2047)) << "the mean of two areas";
    EXPECT_EQ(water->m_vertices[1].flowZ, int16_t(0.5f * 2047));
    EXPECT_EQ(water->m_vertices[2].flowZ, 2047);
    EXPECT_EQ(water->m_vertices[3].flowX, 0);
    EXPECT_EQ(water->m_vertices[4].flowX, 0);
    EXPECT_EQ(water->m_vertices[5].flowX, int16_t(0.5f * 2047));
}

TEST_F(WaterMeshTest, FewerThanThreeVerticesGiveAnEmptyMesh)
{
    auto water = Build({Vertex(1024, 500, 1024), Vertex(1536, 500, 1024)});
    EXPECT_TRUE(water->m_vertices.empty());
    EXPECT_TRUE(water->m_indices.empty());
    EXPECT_TRUE(water->m_bounds.IsEmpty());
}

} // namespace

namespace {

// Workers on several threads at once over one request (read only by all)
// build what a worker alone builds.
TEST(BuildTerrainWorkerThreadsTest, WorkersSharingARequestBuildTheSame)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0x01, 3, 0, 1, 0x0400});
    for (int x = 5; x < 60; x += 7)
        level0.At(x, 10) = TileDesc{0x09, 2, 0, 1, 0x0400, 1, 0, uint8_t((6 << 2) | (x % 4))};
    level0.At(20, 20) = TileDesc{0x11, 4, 6, 1, 0x0400, 0, 1};
    TileLevelDesc level1 = UniformTileLevel(1, TileDesc{0x01, 1, 0, 1, 0x0400});
    auto input = Input({level0, level1});
    input->m_underlayTypes = {Underlay(0, 7)};
    input->m_overlayTypes = {Overlay(0, 0x2040A0FF, 7, 1, 1)};
    input->m_textureMaterials[7] = TerrainTintMaterial{false, true, 20, 3, 0.0f, 1};
    input->m_layerFlag = 1;

    auto reference = WorkerFor(input);
    ASSERT_EQ(reference->Run(), zun::DataStatus::READY);
    const BuildTerrainWorkerResultData* expected = ResultOf(*reference);

    constexpr int THREADS = 4;
    std::vector<vmk::shared_ptr<BuildTerrainWorker>> workers;
    for (int i = 0; i < THREADS; ++i)
        workers.push_back(WorkerFor(input));
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&workers, i] { workers[size_t(i)]->Run(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& worker : workers) {
        const BuildTerrainWorkerResultData* got = ResultOf(*worker);
        ASSERT_NE(got, nullptr);
        for (int level = 0; level < 2; ++level) {
            ASSERT_NE(got->m_levels[level], nullptr);
            const auto& a = expected->m_levels[level]->m_vertices;
            const auto& b = got->m_levels[level]->m_vertices;
            ASSERT_EQ(a.size(), b.size());
            EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(zun::graphics::TerrainVertex)));
            EXPECT_EQ(expected->m_levels[level]->m_roofChunkMap == nullptr, got->m_levels[level]->m_roofChunkMap == nullptr);
        }
        ASSERT_NE(got->m_water, nullptr);
        EXPECT_EQ(got->m_water->m_vertices.size(), expected->m_water->m_vertices.size());
    }
}

} // namespace
