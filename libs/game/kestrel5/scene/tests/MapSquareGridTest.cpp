// The map-square grid's cell and tile-flag queries, the height-offset visit
// across square borders, the map square's terrain slots and unloading, the
// terrain's offsets and flags, and the point lights' clearing.

#include "libs/game/kestrel5/scene/MapScene.h"

#include "libs/game/kestrel5/scene/MapEnvironmentSettings.h"
#include "libs/game/kestrel5/scene/MapSquareRecords.h"
#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/game/kestrel5/scene/entities/MapSquare.h"
#include "libs/game/kestrel5/scene/tests/SceneBuilders.h"
#include "libs/graphics/kestrel7/model/Model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zun::game {
namespace {

using testing_scene::MakeTerrain;
using testing_scene::NewNode;
using testing_scene::SceneHolder;

std::vector<std::string> g_warnings;
void CollectWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

// Sets the flags of one tile on one level of the square's first terrain.
void SetSquareTileFlags(MapSquare& square, int32_t level, int32_t x, int32_t z, uint8_t flags)
{
    auto grid = vmk::make_shared<Terrain::TileFlagGrid>(size_t(Terrain::GRID_SIZE),
                                                        vmk::vector<uint8_t>(size_t(Terrain::GRID_SIZE), 0));
    testing_scene::SetTileFlags(grid, x, z, flags);
    square.GetTerrain()->SetTileFlagGrid(level, grid);
}

// The number of tiles of the terrain's level whose ground-decoration offset
// equals `value`.
int CountTiles(const Terrain& terrain, int32_t level, int16_t value)
{
    int count = 0;
    for (int32_t x = 0; x < 64; ++x) {
        for (int32_t z = 0; z < 64; ++z) {
            count += terrain.GetHeightOffset(level, x, z).m_offsetGroundDecor == value ? 1 : 0;
        }
    }
    return count;
}

TEST(MapSquareGridTest, CellsOutsideTheGridAreTheEmptyCell)
{
    SceneHolder holder(10, 20, 11, 21);
    holder.AddSquare(10, 20);
    const MapSquareGrid& grid = holder.m_scene->m_grid;
    EXPECT_NE(grid.GetCell(10, 20).m_square.get(), nullptr);
    EXPECT_EQ(grid.GetCell(11, 21).m_square.get(), nullptr);
    EXPECT_EQ(&grid.GetCell(9, 20), &grid.GetCell(12, 22));
    EXPECT_EQ(&grid.GetCell(-5, -5), &grid.GetCell(9, 20));
}

TEST(MapSquareGridTest, TileFlagsAnswerMinusOneOutsideAndZeroWithoutSquare)
{
    MapSquareGrid empty;
    EXPECT_EQ(empty.GetTileFlags(0, 0, 0), -1);

    SceneHolder holder(1, 1, 2, 2);
    MapSquare& square = holder.AddSquare(1, 1);
    SetSquareTileFlags(square, 1, 3, 4, 2 | 4);
    SetSquareTileFlags(square, 0, 3, 4, 4);
    const MapSquareGrid& grid = holder.m_scene->m_grid;

    struct Case {
        int32_t m_level, m_x, m_z, m_flags;
    };
    const Case cases[] = {
        {1, 64 + 3, 64 + 4, 6},  // the square's own tile
        {1, 64 + 4, 64 + 4, 0},  // a plain tile
        {0, 2 * 64, 64, 0},      // square (2, 1) is not loaded
        {0, 63, 64, -1},         // square (0, 1) is outside
        {0, 64, 3 * 64, -1},     // square (1, 3) is outside
        {0, -1, 64, -1},         // arithmetic shift: square -1
        {5, 64, 64, -1},         // no grid for level 5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.GetTileFlags(c.m_level, c.m_x, c.m_z), c.m_flags) << c.m_level << " " << c.m_x << " " << c.m_z;
    }
    EXPECT_TRUE(grid.IsBridgeTile(64 + 3, 64 + 4));
    EXPECT_FALSE(grid.IsBridgeTile(2 * 64, 64));
    EXPECT_FALSE(grid.IsBridgeTile(0, 0));
    // On level 1 of a bridge tile the roof test reads level 0.
    SetSquareTileFlags(square, 1, 3, 4, 2);
    EXPECT_TRUE(grid.HasRoofFlag(1, 64 + 3, 64 + 4));
    EXPECT_TRUE(grid.HasRoofFlag(0, 64 + 3, 64 + 4));
    EXPECT_FALSE(grid.HasRoofFlag(2, 64 + 3, 64 + 4));
}

TEST(MapSquareGridTest, SquareAnswersFromItsFirstUsableTerrain)
{
    SceneHolder holder(0, 0, 0, 0);
    MapSquare& square = holder.AddSquare(0, 0);
    SetSquareTileFlags(square, 0, 1, 1, 4);
    auto next = MakeTerrain(holder.m_scene);
    Terrain* pNext = next.get();
    square.SetNextTerrain(std::move(next));
    EXPECT_EQ(square.GetTileFlags(0, 1, 1), 4);
    // The first has an update pending: the second answers.
    square.GetTerrain()->SetUpdateCounters(1, 0);
    EXPECT_EQ(square.GetTileFlags(0, 1, 1), 0);
    EXPECT_EQ(square.GetTileFlags(0, 64, 1), 0);
    EXPECT_EQ(square.GetTileFlags(0, 65, 1), -1);
    // Both pending: 0, not -1.
    pNext->SetUpdateCounters(2, 1);
    EXPECT_EQ(square.GetTileFlags(0, 65, 1), 0);
}

TEST(MapSquareGridTest, TerrainFlagsReadTheBorder)
{
    SceneHolder holder(0, 0, 0, 0);
    auto terrain = MakeTerrain(holder.m_scene);
    auto grid = vmk::make_shared<Terrain::TileFlagGrid>(size_t(Terrain::GRID_SIZE),
                                                        vmk::vector<uint8_t>(size_t(Terrain::GRID_SIZE), 0));
    testing_scene::SetTileFlags(grid, -1, 7, 8);
    testing_scene::SetTileFlags(grid, 7, -1, 16);
    testing_scene::SetTileFlags(grid, 64, 7, 32);
    terrain->SetTileFlagGrid(2, grid);
    EXPECT_EQ(terrain->GetTileFlags(2, -1, 7), 8);
    EXPECT_EQ(terrain->GetTileFlags(2, 7, -1), 16);
    EXPECT_EQ(terrain->GetTileFlags(2, 64, 7), 32);
    EXPECT_EQ(terrain->GetTileFlags(2, 65, 7), -1);
    EXPECT_EQ(terrain->GetTileFlags(2, -2, 7), -1);
    EXPECT_EQ(terrain->GetTileFlags(-1, 0, 0), -1);
    terrain->SetTileFlagGrid(3, nullptr);
    EXPECT_EQ(terrain->GetTileFlags(3, 0, 0), -1);
    // Rows of different lengths are read row by row.
    auto ragged = vmk::make_shared<Terrain::TileFlagGrid>();
    ragged->push_back(vmk::vector<uint8_t>{1, 2, 3});
    ragged->push_back(vmk::vector<uint8_t>{4});
    terrain->SetTileFlagGrid(1, ragged);
    EXPECT_EQ(terrain->GetTileFlags(1, -1, 1), 3);
    EXPECT_EQ(terrain->GetTileFlags(1, 0, -1), 4);
    EXPECT_EQ(terrain->GetTileFlags(1, 0, 0), -1);
    EXPECT_EQ(terrain->GetTileFlags(1, 1, -1), -1);
}

// A 3 x 3 footprint at local (62, 62) of square (0, 0) in a 2 x 2 grid.
struct FootprintCase {
    const char* m_name;
    bool m_east;
    bool m_south;
    // Tiles changed in square (0,0), (1,0), (0,1), (1,1).
    int m_tiles[4];
};

TEST(MapSquareGridTest, FootprintSplitsOverUpToFourSquares)
{
    const FootprintCase cases[] = {
        {"all four", true, true, {4, 2, 2, 1}},
        {"south missing", true, false, {4, 2, 0, 0}},
        {"east missing", false, true, {4, 0, 2, 0}},
    };
    for (const FootprintCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        SceneHolder holder(0, 0, 1, 1);
        MapSquare* squares[4] = {&holder.AddSquare(0, 0), c.m_east ? &holder.AddSquare(1, 0) : nullptr,
                                 c.m_south ? &holder.AddSquare(0, 1) : nullptr, &holder.AddSquare(1, 1)};
        MapSquareGrid& grid = holder.m_scene->m_grid;
        grid.AddHeightOffsets(0, 62, 62, 3, 3, -7, 0);
        for (int i = 0; i < 4; ++i) {
            if (squares[i] != nullptr) {
                EXPECT_EQ(CountTiles(*squares[i]->GetTerrain(), 0, -7), c.m_tiles[i]) << i;
            }
        }
        // The removal undoes the add exactly.
        grid.RemoveHeightOffsets(0, 62, 62, 3, 3, -7, 0);
        for (MapSquare* pSquare : squares) {
            if (pSquare != nullptr) {
                EXPECT_EQ(CountTiles(*pSquare->GetTerrain(), 0, 0), 64 * 64);
            }
        }
    }
}

TEST(MapSquareGridTest, VisitsOutsideTheBoundsDoNothing)
{
    SceneHolder holder(1, 1, 1, 1);
    MapSquare& square = holder.AddSquare(1, 1);
    holder.m_scene->m_grid.AddHeightOffsets(0, 63, 63, 3, 3, -7, 0);
    EXPECT_FALSE(square.GetTerrain()->HasHeightOffsetPlanes());
    // At the grid's east edge nothing goes past it.
    holder.m_scene->m_grid.AddHeightOffsets(0, 64 + 62, 64, 3, 1, -7, 0);
    EXPECT_EQ(CountTiles(*square.GetTerrain(), 0, -7), 2);
}

TEST(MapSquareGridTest, TerrainOffsetsFollowTheRules)
{
    SceneHolder holder(0, 0, 0, 0);
    auto terrain = MakeTerrain(holder.m_scene);

    // Both zero: no planes; a nonzero pair makes them even for an empty
    // rectangle.
    terrain->AddHeightOffsets(0, 0, 0, 4, 4, 0, 0);
    EXPECT_FALSE(terrain->HasHeightOffsetPlanes());
    terrain->AddHeightOffsets(0, 0, 0, 0, 4, 5, 0);
    EXPECT_TRUE(terrain->HasHeightOffsetPlanes());
    terrain->RemoveHeightOffsets(0, 0, 0, 0, 4, 5, 0);

    // A positive ground-decoration offset leaves the model offset alone.
    terrain->AddHeightOffsets(1, 62, 10, 5, 1, 6, 9);
    EXPECT_EQ(terrain->GetHeightOffset(1, 63, 10).m_offsetGroundDecor, 6);
    EXPECT_EQ(terrain->GetHeightOffset(1, 63, 10).m_offsetModel, 0);
    EXPECT_EQ(terrain->GetHeightOffset(1, 61, 10).m_offsetGroundDecor, 0);
    // With 0 or less both change.
    terrain->AddHeightOffsets(1, 62, 10, 5, 1, -2, 9);
    EXPECT_EQ(terrain->GetHeightOffset(1, 62, 10).m_offsetGroundDecor, 4);
    EXPECT_EQ(terrain->GetHeightOffset(1, 62, 10).m_offsetModel, 9);
    // Levels past 3 are ignored.
    terrain->AddHeightOffsets(4, 0, 0, 1, 1, 3, 3);
    EXPECT_EQ(terrain->GetFootprintCount(), 2u);
}

TEST(MapSquareGridTest, OffsetsSaturateAndComeBackExactly)
{
    SceneHolder holder(0, 0, 0, 0);
    auto terrain = MakeTerrain(holder.m_scene);
    terrain->AddHeightOffsets(0, 0, 0, 1, 1, 30000, 0);
    terrain->AddHeightOffsets(0, 0, 0, 1, 1, 30000, 0);
    EXPECT_EQ(terrain->GetHeightOffset(0, 0, 0).m_offsetGroundDecor, 32767);
    terrain->RemoveHeightOffsets(0, 0, 0, 1, 1, 30000, 0);
    EXPECT_EQ(terrain->GetHeightOffset(0, 0, 0).m_offsetGroundDecor, 30000);
    terrain->AddHeightOffsets(0, 0, 0, 1, 1, -30000, -30000);
    terrain->AddHeightOffsets(0, 0, 0, 1, 1, -30000, -30000);
    EXPECT_EQ(terrain->GetHeightOffset(0, 0, 0).m_offsetModel, -32768);
}

TEST(MapSquareGridTest, OffsetsPastSixteenBitsAreRefusedWithAWarning)
{
    g_warnings.clear();
    const auto previous = g_sceneWarnings.SetSink(&CollectWarning);
    SceneHolder holder(0, 0, 0, 0);
    auto terrain = MakeTerrain(holder.m_scene);
    terrain->AddHeightOffsets(0, 0, 0, 1, 1, 32768, 0);
    terrain->AddHeightOffsets(0, 0, 0, 1, 1, 0, -32769);
    g_sceneWarnings.SetSink(previous);
    EXPECT_FALSE(terrain->HasHeightOffsetPlanes());
    EXPECT_EQ(terrain->GetFootprintCount(), 0u);
    EXPECT_EQ(g_warnings.size(), 2u);
}

TEST(MapSquareGridTest, RemovalTakesOnlyWhatWasAdded)
{
    SceneHolder holder(0, 0, 0, 0);
    MapSquare& square = holder.AddSquare(0, 0, false);
    MapSquareGrid& grid = holder.m_scene->m_grid;

    // The add found no terrain: the later removal changes nothing.
    grid.AddHeightOffsets(0, 5, 5, 2, 2, -10, 0);
    square.SetTerrain(MakeTerrain(holder.m_scene));
    grid.RemoveHeightOffsets(0, 5, 5, 2, 2, -10, 0);
    EXPECT_EQ(CountTiles(*square.GetTerrain(), 0, 0), 64 * 64);

    // The slot changed between add and removal: the new terrain keeps its
    // own offsets.
    grid.AddHeightOffsets(0, 5, 5, 2, 2, -10, 0);
    square.SetTerrain(MakeTerrain(holder.m_scene));
    grid.AddHeightOffsets(0, 5, 5, 1, 1, -3, 0);
    grid.RemoveHeightOffsets(0, 5, 5, 2, 2, -10, 0);
    EXPECT_EQ(square.GetTerrain()->GetHeightOffset(0, 5, 5).m_offsetGroundDecor, -3);
    EXPECT_EQ(CountTiles(*square.GetTerrain(), 0, 0), 64 * 64 - 1);

    // Removing twice takes back one add only.
    grid.RemoveHeightOffsets(0, 5, 5, 1, 1, -3, 0);
    grid.RemoveHeightOffsets(0, 5, 5, 1, 1, -3, 0);
    EXPECT_EQ(CountTiles(*square.GetTerrain(), 0, 0), 64 * 64);
}

TEST(MapSquareGridTest, OffsetsGoToTheFirstTerrainSlotOnly)
{
    SceneHolder holder(0, 0, 0, 0);
    MapSquare& square = holder.AddSquare(0, 0, false);
    square.SetNextTerrain(MakeTerrain(holder.m_scene));
    square.AddHeightOffsets(0, 0, 0, 1, 1, -4, 0);
    EXPECT_FALSE(square.GetNextTerrain()->HasHeightOffsetPlanes());
}

// Counts its Unload calls.
class UnloadCounter final : public SceneEntity {
public:
    UnloadCounter(const vmk::shared_ptr<MapScene>& scene, int* pUnloads)
        : SceneEntity(NewNode(0), scene, SceneEntityType::LOCATION, 0), m_pUnloads(pUnloads)
    {
    }
    void Unload() override { ++*m_pUnloads; }
    int* m_pUnloads;
};

TEST(MapSquareGridTest, UnloadReleasesTheContentInOrder)
{
    SceneHolder holder(0, 0, 0, 0);
    MapSquare& square = holder.AddSquare(0, 0);
    int unloads = 0;
    square.AddEntity(0, std::make_unique<UnloadCounter>(holder.m_scene, &unloads));
    square.AddEntity(2, std::make_unique<UnloadCounter>(holder.m_scene, &unloads));
    square.SetWaterContainer(WaterContainer::Create(NewNode(0), holder.m_scene));
    square.m_environmentLoader = EnvironmentLoader::Create();
    square.SetTerrainFlag(true);
    int unregistered = 0;
    square.m_pointLights.RegisterWithIndex(0, 0, [&](int32_t, int32_t) { ++unregistered; });
    EXPECT_EQ(square.GetNode()->GetChildCount(), 4u);
    square.SetUpdateCounters(3, 3);

    square.Unload();
    EXPECT_EQ(unloads, 2);
    EXPECT_EQ(unregistered, 1);
    EXPECT_EQ(square.GetTerrain(), nullptr);
    EXPECT_EQ(square.GetWaterContainer(), nullptr);
    EXPECT_EQ(square.m_environmentLoader, nullptr);
    EXPECT_TRUE(square.GetEntityLists().empty());
    EXPECT_FALSE(square.GetTerrainFlag());
    EXPECT_FALSE(square.m_pointLights.IsRegistered());
    EXPECT_EQ(square.GetNode()->GetChildCount(), 0u);
    EXPECT_EQ(square.GetRequestedUpdate(), 6);
    EXPECT_EQ(square.GetProcessedUpdate(), 3);
    // Without the terrain the square answers 0.
    EXPECT_EQ(holder.m_scene->m_grid.GetTileFlags(0, 1, 1), 0);

    // An empty square unloads again the same way.
    square.SetUpdateCounters(3, 3);
    square.Unload();
    EXPECT_EQ(square.GetRequestedUpdate(), 6);
    EXPECT_EQ(unregistered, 1);
}

TEST(MapSquareGridTest, ClearingLightsTakesOneKeyPerEntity)
{
    SceneHolder holder(0, 0, 0, 0);
    MapSquare& square = holder.AddSquare(0, 0);
    auto light = vmk::make_shared<SceneEntity>(NewNode(0), holder.m_scene, SceneEntityType::LIGHTSOURCE, 0);
    square.GetNode()->AddChild(light->GetNode());
    square.m_pointLights.m_lights.push_back(light);
    square.m_pointLights.m_lightRecords.push_back(StaticPointLight::Create());
    square.m_pointLights.m_lightLists.resize(2);
    square.m_pointLights.m_lightLists[1].push_back(light);
    auto lit = vmk::make_shared<PointLitEntity>();
    const uint32_t key = MapSquarePointLights::SquareKey(0, 0);
    lit->m_squareKeys = {7, key, 9, key};
    square.m_pointLights.m_registeredEntities.push_back(lit);

    square.m_pointLights.Clear(0, 0, square.GetNode());
    EXPECT_FALSE(light->GetNode()->IsAttached());
    EXPECT_TRUE(square.m_pointLights.m_lights.empty());
    EXPECT_TRUE(square.m_pointLights.m_lightRecords.empty());
    EXPECT_EQ(square.m_pointLights.m_lightLists.size(), 2u);
    EXPECT_TRUE(square.m_pointLights.m_lightLists[1].empty());
    EXPECT_EQ(lit->m_squareKeys, (vmk::vector<uint32_t>{7, 9, key}));
    EXPECT_TRUE(square.m_pointLights.m_registeredEntities.empty());
    EXPECT_EQ(MapSquarePointLights::SquareKey(3, 5), (3u << 16) | 5u);
}

TEST(MapSquareGridTest, SquaresAndTerrainsPastThePoolsComeFromTheHeap)
{
    SceneHolder holder(0, 0, 6, 6);
    for (int32_t x = 0; x <= 6; ++x) {
        for (int32_t z = 0; z <= 6; ++z) {
            holder.AddSquare(x, z);
        }
    }
    EXPECT_EQ(holder.m_scene->m_grid.GetSquare(6, 6)->GetSquareX(), 6);
    EXPECT_EQ(holder.m_scene->m_grid.GetTileFlags(0, 6 * 64 + 5, 6 * 64 + 5), 0);
}

TEST(MapSquareGridTest, HighlightStylesHaveTheirStartValues)
{
    const HighlightStyle* pStyles = MapScene::GetHighlightStyles();
    EXPECT_EQ(pStyles[0].m_mode, 2);
    EXPECT_EQ(pStyles[6].m_amount, 6.0f);
    EXPECT_FLOAT_EQ(pStyles[4].m_colour[2], 0.086f);
    EXPECT_FLOAT_EQ(pStyles[7].m_secondColour[1], 0.78f);
}

TEST(MapSquareGridTest, EnvironmentStartsWithItsValuesAndResetsKeepTheirExceptions)
{
    const MapEnvironmentSettings& settings = *MapEnvironmentSettings::GetDefault();
    EXPECT_EQ(&settings, MapEnvironmentSettings::GetDefault().get());
    EXPECT_EQ(settings.m_block1.m_id, -1);
    EXPECT_EQ(settings.m_block1.m_values[3], 1.15234375f);
    EXPECT_EQ(settings.m_block2.m_colour, 0xC8C0A8FFu);
    EXPECT_EQ(settings.m_block3.m_colours[1].m_v[2], 0.5f);
    EXPECT_EQ(settings.m_block3.m_values[1], 17500.0f);
    EXPECT_EQ(settings.m_block4.m_last.m_v[3], 1.0f);
    EXPECT_EQ(settings.m_block5.m_count, 3);
    EXPECT_EQ(settings.m_block5.m_entries[2].m_value, 0.55f);
    EXPECT_EQ(settings.m_block5.m_entries[2].m_reference, 0u);
    EXPECT_EQ(settings.m_block7.m_id, -1);
    EXPECT_EQ(settings.m_index, -1);
    EXPECT_EQ(settings.m_last.m_ids[2], -1);
    EXPECT_EQ(settings.m_last.m_scale, 1.0f);

    const auto pooled = MapEnvironmentSettings::Create();
    MapEnvironmentSettings& changed = *pooled;
    EXPECT_EQ(changed.m_block2.m_values[0], 32.0f);
    changed.m_block4.m_last.m_v[3] = 9.0f;
    changed.m_block4.m_lastValue = 8.0f;
    changed.m_block4.m_values[1] = 7.0f;
    changed.m_block5.m_final = 0;
    changed.m_block5.m_count = 1;
    changed.m_block4.Reset();
    changed.m_block5.Reset();
    EXPECT_EQ(changed.m_block4.m_values[1], 0.7f);
    EXPECT_EQ(changed.m_block4.m_last.m_v[3], 9.0f);
    EXPECT_EQ(changed.m_block4.m_lastValue, 8.0f);
    EXPECT_EQ(changed.m_block5.m_count, 3);
    EXPECT_EQ(changed.m_block5.m_final, 0);
}

TEST(MapSquareRecordsTest, RecordsStartAtTheIdentityAndLetGoOfWhatTheyHold)
{
    const vmk::shared_ptr<MapSquareLocation> location = MapSquareLocation::Create();
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->m_locationId, -1);
    EXPECT_EQ(location->m_rotationQuat[3], 1.0f);
    EXPECT_EQ(location->m_scale[0], 1.0f);
    EXPECT_EQ(location->m_scale[2], 1.0f);
    EXPECT_EQ(location->m_translation[1], 0.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(location->m_translation) % 16, 0u);
    EXPECT_EQ(location->m_locType, nullptr);

    const auto first = vmk::make_shared<graphics::Model>();
    const auto second = vmk::make_shared<graphics::Model>();
    {
        const vmk::shared_ptr<PlayerModelModelSet> set = PlayerModelModelSet::Create();
        ASSERT_NE(set, nullptr);
        set->m_first = first;
        set->m_second = second;
        EXPECT_EQ(first.use_count(), 2);
        EXPECT_EQ(second.use_count(), 2);
    }
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
}

} // namespace
} // namespace zun::game
