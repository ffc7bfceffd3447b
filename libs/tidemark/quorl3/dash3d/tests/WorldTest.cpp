#include "libs/tidemark/quorl3/dash3d/GroundTile.h"
#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/dash3d/tests/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using worldtest::LocCode;
using worldtest::Model;
using worldtest::NpcCode;
using zun::tidemark::GroundTile;
using zun::tidemark::GroundTileModel;
using zun::tidemark::HighlightRecord;
using zun::tidemark::Loc;
using zun::tidemark::Square;
using zun::tidemark::World;

std::vector<std::string> g_warnings;

void RecordWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previousSink = zun::tidemark::g_sceneWarnings.SetSink(RecordWarning);
    }
    void TearDown() override { zun::tidemark::g_sceneWarnings.SetSink(m_previousSink); }

    std::vector<int32_t> m_heights = worldtest::FlatHeights(4, 104);
    World m_world{4, 104, 104, 25, m_heights.data(), nullptr};
    zun::WarningChannel::Sink m_previousSink = nullptr;
};

int32_t SpanOf(const World& world, int32_t level, int32_t x, int32_t z, const Loc* pEntry)
{
    const vmk::shared_ptr<Square> square = world.GetSquare(level, x, z);
    for (int32_t i = 0; square && i < square->m_locCount; ++i) {
        if (square->m_locs[i].get() == pEntry) {
            return square->m_locSpans[i];
        }
    }
    return -1;
}

TEST_F(WorldTest, ALocSpansItsSquaresAndIsFoundOnlyAtItsOrigin)
{
    ASSERT_TRUE(m_world.AddLoc(1, 10, 20, -5, 2, 2, Model(), 512, LocCode(10, 20, 7), 10 + 64));
    const vmk::shared_ptr<Loc> loc = m_world.GetLoc(1, 10, 20);
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->m_x, 10 * 128 + 128);
    EXPECT_EQ(loc->m_z, 20 * 128 + 128);
    EXPECT_EQ(loc->m_footprint[0], 10);
    EXPECT_EQ(loc->m_footprint[3], 2);
    struct Case {
        int32_t x, z, span;
    };
    const Case cases[] = {{10, 20, 4 | 2}, {11, 20, 1 | 2}, {10, 21, 4 | 8}, {11, 21, 1 | 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(SpanOf(m_world, 1, c.x, c.z, loc.get()), c.span) << c.x << "," << c.z;
        EXPECT_EQ(m_world.GetSquare(1, c.x, c.z)->m_locSpanFlags, c.span);
        EXPECT_TRUE(m_world.GetSquare(0, c.x, c.z)) << "the level below is created";
        EXPECT_FALSE(m_world.GetSquare(2, c.x, c.z));
    }
    EXPECT_FALSE(m_world.GetLoc(1, 11, 21));
    EXPECT_EQ(m_world.GetLocTypecode(1, 10, 20), LocCode(10, 20, 7));
    EXPECT_EQ(m_world.FindLayerById(1, 10, 20, 7), 2);
    EXPECT_FALSE(m_world.FindLayerById(1, 11, 20, 7).has_value());
    EXPECT_EQ(m_world.GetInfo(1, 11, 21, LocCode(10, 20, 7)), 10 + 64);

    m_world.RemoveLoc(1, 11, 21);
    EXPECT_EQ(m_world.GetSquare(1, 11, 21)->m_locCount, 1) << "only the origin removes";
    m_world.RemoveLoc(1, 10, 20);
    for (const Case& c : cases) {
        EXPECT_EQ(m_world.GetSquare(1, c.x, c.z)->m_locCount, 0);
        EXPECT_EQ(m_world.GetSquare(1, c.x, c.z)->m_locSpanFlags, 0);
    }
}

TEST_F(WorldTest, RefusedEntriesChangeNothing)
{
    // Square (5, 5) is full; a 2 x 1 entry over (4..5, 5) is refused and
    // (4, 5), which had room, stays as it was.
    for (int32_t i = 0; i < Square::MAX_LOCS; ++i) {
        ASSERT_TRUE(m_world.AddLoc(0, 5, 5, 0, 1, 1, Model(), 0, LocCode(5, 5, i), 0));
    }
    EXPECT_FALSE(m_world.AddLoc(0, 4, 5, 0, 2, 1, Model(), 0, LocCode(4, 5, 9), 0));
    EXPECT_FALSE(m_world.GetSquare(0, 4, 5));
    EXPECT_EQ(m_world.GetSquare(0, 5, 5)->m_locCount, Square::MAX_LOCS);

    struct Case {
        const char* what;
        int32_t level, x, z, sizeX, sizeZ;
    };
    const Case cases[] = {
        {"reaches x = width", 0, 103, 0, 2, 1}, {"starts at z = -1", 0, 0, -1, 1, 2},
        {"level below 0", -1, 3, 3, 1, 1},      {"level past the top", 4, 3, 3, 1, 1},
        {"size 0", 0, 3, 3, 0, 1},              {"negative size", 0, 3, 3, 1, -4},
        {"huge size", 0, 3, 3, 0x7fffffff, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(m_world.AddLoc(c.level, c.x, c.z, 0, c.sizeX, c.sizeZ, Model(), 0, LocCode(1, 1, 1), 0))
            << c.what;
    }
    EXPECT_FALSE(m_world.GetSquare(0, 3, 3));
    EXPECT_FALSE(m_world.GetSquare(0, 103, 0));
    // An empty model is accepted and stores nothing.
    EXPECT_TRUE(m_world.AddLoc(0, 3, 3, 0, 1, 1, {}, 0, LocCode(3, 3, 1), 0));
    EXPECT_FALSE(m_world.GetSquare(0, 3, 3));
}

TEST_F(WorldTest, OutOfRangeSquaresAreRefusedEverywhereWithAWarning)
{
    const int32_t bad[][3] = {{-1, 0, 0}, {4, 0, 0}, {0, -1, 5}, {0, 104, 5}, {0, 5, -1}, {0, 5, 104}};
    for (const auto& c : bad) {
        const int32_t level = c[0];
        const int32_t x = c[1];
        const int32_t z = c[2];
        g_warnings.clear();
        EXPECT_FALSE(m_world.AddWall(level, x, z, 0, Model(), {}, 1, 0, LocCode(0, 0, 1), 0));
        EXPECT_FALSE(m_world.AddDecor(level, x, z, 0, Model(), {}, 1, 0, 0, 0, LocCode(0, 0, 1), 0));
        EXPECT_FALSE(m_world.AddGroundDecor(level, x, z, 0, Model(), LocCode(0, 0, 1), 0));
        m_world.AddGroundObject(level, x, z, 0, Model(), 1, {}, {}, HighlightRecord{});
        m_world.SetTile(level, x, z, 1, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 5, 6);
        m_world.RemoveWall(level, x, z);
        m_world.RemoveDecor(level, x, z);
        m_world.RemoveGroundDecor(level, x, z);
        m_world.RemoveGroundObject(level, x, z);
        m_world.RemoveLoc(level, x, z);
        m_world.SetDrawLevel(level, x, z, 1);
        m_world.SetDecorOffset(level, x, z, 8);
        m_world.SetSquareHighlight(level, x, z, HighlightRecord{1, 1, 1, 0, 2});
        EXPECT_FALSE(m_world.GetWall(level, x, z));
        EXPECT_FALSE(m_world.GetDecor(level, x, z));
        EXPECT_FALSE(m_world.GetGroundDecor(level, x, z));
        EXPECT_FALSE(m_world.GetLoc(level, x, z));
        EXPECT_EQ(m_world.GetWallTypecode(level, x, z), 0u);
        EXPECT_EQ(m_world.GetInfo(level, x, z, 1), -1);
        EXPECT_FALSE(m_world.FindLayerById(level, x, z, 1).has_value());
        EXPECT_EQ(m_world.GetGroundObjectOffset(level, x, z), 0);
        EXPECT_EQ(m_world.GetSquareHighlight(level, x, z), nullptr);
        EXPECT_FALSE(g_warnings.empty()) << level << "," << x << "," << z;
    }
    m_world.SetBridge(104, 0);
    m_world.SetMinLevel(7);
    EXPECT_EQ(m_world.GetMinLevel(), 0);
}

TEST_F(WorldTest, AddsCreateTheSquaresBelowAsStated)
{
    ASSERT_TRUE(m_world.AddGroundDecor(2, 4, 4, 0, Model(), LocCode(4, 4, 1), 0));
    EXPECT_TRUE(m_world.GetSquare(2, 4, 4));
    EXPECT_FALSE(m_world.GetSquare(1, 4, 4));
    EXPECT_FALSE(m_world.GetSquare(0, 4, 4));
    ASSERT_TRUE(m_world.AddWall(2, 6, 6, 0, Model(), {}, 1, 0, LocCode(6, 6, 1), 0));
    for (int32_t level = 0; level <= 2; ++level) {
        EXPECT_TRUE(m_world.GetSquare(level, 6, 6)) << level;
    }
    EXPECT_FALSE(m_world.GetSquare(3, 6, 6));
    // Records without the model they need are refused.
    EXPECT_FALSE(m_world.AddWall(0, 7, 7, 0, {}, {}, 1, 0, 1, 0));
    EXPECT_FALSE(m_world.AddDecor(0, 7, 7, 0, {}, Model(), 1, 0, 0, 0, 1, 0));
    EXPECT_FALSE(m_world.AddGroundDecor(0, 7, 7, 0, {}, 1, 0));
    EXPECT_FALSE(m_world.GetSquare(0, 7, 7));
}

TEST_F(WorldTest, InfoAndLayerLookupFollowTheRecordOrder)
{
    EXPECT_EQ(m_world.GetInfo(0, 9, 9, 5), -1);
    const uint64_t code = LocCode(9, 9, 33);
    ASSERT_TRUE(m_world.AddWall(0, 9, 9, 0, Model(), {}, 1, 0, code, 0x1203));
    ASSERT_TRUE(m_world.AddLoc(0, 9, 9, 0, 1, 1, Model(), 0, code, 0x44));
    EXPECT_EQ(m_world.GetInfo(0, 9, 9, code), 0x03);
    EXPECT_EQ(m_world.GetInfo(0, 9, 9, code + 1), -1);
    ASSERT_TRUE(m_world.AddDecor(0, 9, 9, 0, Model(), {}, 1, 0, 0, 0, LocCode(9, 9, 33), 0));
    EXPECT_EQ(m_world.FindLayerById(0, 9, 9, 33), 1) << "the decoration is looked at first";
    m_world.RemoveDecor(0, 9, 9);
    EXPECT_EQ(m_world.FindLayerById(0, 9, 9, 33), 0);
    // An id whose typecode carries the layer bits is still the same id.
    EXPECT_EQ(zun::tidemark::TypeCode::GetId(code), 33);
}

TEST_F(WorldTest, BridgeMovesTheLevelsDown)
{
    ASSERT_TRUE(m_world.AddWall(0, 8, 8, 0, Model(), {}, 1, 0, LocCode(8, 8, 1), 0));
    const vmk::shared_ptr<Square> ground = m_world.GetSquare(0, 8, 8);
    ASSERT_TRUE(m_world.AddLoc(2, 8, 8, 0, 1, 1, Model(), 0, LocCode(8, 8, 2), 0));
    ASSERT_TRUE(m_world.AddWall(3, 8, 8, 0, Model(), {}, 1, 0, LocCode(8, 8, 3), 0));
    // Level 1 exists (created below level 2); empty it to see a new square made.
    m_world.SetSquare(1, 8, 8, {});
    const vmk::shared_ptr<Square> second = m_world.GetSquare(2, 8, 8);
    m_world.SetBridge(8, 8);

    const vmk::shared_ptr<Square> newGround = m_world.GetSquare(0, 8, 8);
    ASSERT_TRUE(newGround);
    EXPECT_NE(newGround, ground);
    EXPECT_EQ(newGround->m_bridge, ground);
    EXPECT_EQ(m_world.GetSquare(1, 8, 8), second);
    EXPECT_EQ(second->m_level, 1);
    EXPECT_EQ(second->m_initialLevel, 2);
    EXPECT_EQ(second->m_locs[0]->m_level, 1);
    EXPECT_EQ(m_world.GetSquare(2, 8, 8)->m_level, 2);
    EXPECT_FALSE(m_world.GetSquare(3, 8, 8));
}

TEST_F(WorldTest, DecorOffsetsScaleWithIntegerDivision)
{
    ASSERT_TRUE(m_world.AddDecor(0, 3, 3, 0, Model(), {}, 1, 0, 30, -7, LocCode(3, 3, 1), 0));
    m_world.SetDecorOffset(0, 3, 3, 8);
    EXPECT_EQ(m_world.GetDecor(0, 3, 3)->m_offsetX, 15);
    EXPECT_EQ(m_world.GetDecor(0, 3, 3)->m_offsetZ, -3) << "truncates toward zero";
}

TEST_F(WorldTest, GroundObjectsRestOnTheTallestSupportingLitLoc)
{
    vmk::shared_ptr<zun::tidemark::ModelLit> table = zun::tidemark::ModelLit::Create();
    table->m_vertexCount = 2;
    table->m_vertexX = zun::tidemark::ModelLit::IntArray(2);
    table->m_vertexY = zun::tidemark::ModelLit::IntArray(2);
    table->m_vertexZ = zun::tidemark::ModelLit::IntArray(2);
    table->m_vertexY[0] = 0;
    table->m_vertexY[1] = -70;
    ASSERT_TRUE(m_world.AddLoc(0, 2, 2, 0, 1, 1, Model(500), 0, LocCode(2, 2, 1), World::INFO_SUPPORTS_OBJECTS));
    EXPECT_EQ(m_world.GetGroundObjectOffset(0, 2, 2), 0) << "not a lit model";
    ASSERT_TRUE(m_world.AddLoc(0, 2, 2, 0, 1, 1, vmk::static_pointer_cast<zun::tidemark::ModelSource>(table), 0,
                               LocCode(2, 2, 2), World::INFO_SUPPORTS_OBJECTS));
    m_world.AddGroundObject(0, 2, 2, 0, Model(), 99, {}, {}, HighlightRecord{});
    EXPECT_EQ(m_world.GetGroundObjects(0, 2, 2)->m_raise, 70);
    EXPECT_EQ(m_world.GetGroundObjects(0, 2, 2)->m_typecode, 99u);
}

TEST_F(WorldTest, OccludersPastFiveHundredOnALevelAreRefusedAndWarnedOnce)
{
    for (int32_t i = 0; i < World::OCCLUDERS_PER_LEVEL; ++i) {
        ASSERT_TRUE(m_world.AddOccluder(1, 1, 256, 256, 0, 512, -200, 0));
    }
    EXPECT_FALSE(m_world.AddOccluder(1, 1, 256, 256, 0, 512, -200, 0));
    EXPECT_FALSE(m_world.AddOccluder(1, 1, 256, 256, 0, 512, -200, 0));
    EXPECT_EQ(g_warnings.size(), 1u);
    EXPECT_EQ(m_world.GetOccluderCount(1), World::OCCLUDERS_PER_LEVEL);
    EXPECT_TRUE(m_world.AddOccluder(2, 4, 0, 256, 0, 256, -300, -300));
    EXPECT_EQ(m_world.GetOccluder(2, 0)->m_maxTileX, 2);
    m_world.Reset();
    EXPECT_EQ(m_world.GetOccluderCount(1), 0);
}

// A reset skips the squares while none was made since the last one: each
// way of making one, before and after a reset, leaves none after the next.
TEST_F(WorldTest, ResetClearsTheSquaresOfEveryWayOfMakingThem)
{
    struct Case {
        const char* name;
        std::function<void(World&)> make;
    };
    const Case cases[] = {
        {"SetSquare", [](World& world) { world.SetSquare(2, 7, 9, vmk::make_shared<Square>(2, 7, 9)); }},
        {"GetOrCreateSquare", [](World& world) { world.GetOrCreateSquare(3, 103, 103); }},
        {"SetMinLevel", [](World& world) { world.SetMinLevel(1); }},
        {"AddLoc", [](World& world) { world.AddLoc(1, 50, 60, 0, 1, 1, Model(), 0, LocCode(50, 60, 1), 0); }},
        {"SetBridge",
         [](World& world) {
             world.GetOrCreateSquare(3, 103, 0);
             world.SetBridge(103, 0);
         }},
        {"SetTile", [](World& world) { world.SetTile(2, 0, 103, 0, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0); }},
    };
    const auto countSquares = [this] {
        int32_t count = 0;
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < 104; ++x) {
                for (int32_t z = 0; z < 104; ++z) {
                    count += m_world.GetSquare(level, x, z) != nullptr ? 1 : 0;
                }
            }
        }
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            m_world.Reset();
            ASSERT_EQ(countSquares(), 0);
            c.make(m_world);
            ASSERT_GT(countSquares(), 0);
        }
        m_world.Reset();
        EXPECT_EQ(countSquares(), 0);
    }
}

// A sparse build: a few squares far apart, made in no order, some moved down
// by a bridge. A pass visits each once in grid order and a reset leaves
// every square of the grid as a fresh World has it.
TEST_F(WorldTest, PassesAndResetsVisitEverySquareOfASparseGrid)
{
    using Key = std::array<int32_t, 3>;
    const auto visited = [this](int32_t level) {
        std::vector<Key> keys;
        const auto record = [this, &keys](int32_t l, int32_t x, int32_t z, Square& square) {
            EXPECT_EQ(&square, m_world.GetSquare(l, x, z).get());
            keys.push_back({l, x, z});
        };
        if (level < 0) {
            m_world.ForEachSquare(record);
        } else {
            m_world.ForEachSquare(level, record);
        }
        return keys;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m_world.SetTile(3, 103, 103, 0, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(m_world.AddLoc(0, 40, 41, 0, 1, 1, Model(), 0, LocCode(40, 41, 1), 0));
        m_world.SetSquare(1, 0, 0, vmk::make_shared<Square>(1, 0, 0));
        m_world.GetOrCreateSquare(2, 7, 90);
        m_world.SetBridge(7, 90);
        m_world.SetSquareHighlight(0, 40, 41, HighlightRecord{});
        // The tile at (3, 103, 103) made the squares below it; the bridge
        // moved (2, 7, 90) down and put the old (0, 7, 90), none, under it.
        const std::vector<Key> all = {{0, 7, 90},  {0, 40, 41},  {0, 103, 103}, {1, 0, 0},
                                      {1, 7, 90},  {1, 103, 103}, {2, 103, 103}, {3, 103, 103}};
        EXPECT_EQ(visited(-1), all);
        EXPECT_EQ(visited(1), (std::vector<Key>{{1, 0, 0}, {1, 7, 90}, {1, 103, 103}}));
        EXPECT_EQ(visited(3), (std::vector<Key>{{3, 103, 103}}));
        EXPECT_TRUE(visited(4).empty());
        m_world.Reset();
        EXPECT_TRUE(visited(-1).empty());
        int32_t squares = 0;
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < 104; ++x) {
                for (int32_t z = 0; z < 104; ++z) {
                    squares += m_world.GetSquare(level, x, z) != nullptr ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(squares, 0);
    }
}

// A full level is walked square by square; the reset after it leaves the
// World noting squares afresh.
TEST_F(WorldTest, AFullLevelIsVisitedInOrderAndResetForTheNextBuild)
{
    m_world.GetOrCreateSquare(2, 50, 50);
    m_world.SetMinLevel(1);
    int32_t count = 0;
    int64_t last = -1;
    m_world.ForEachSquare(1, [&](int32_t level, int32_t x, int32_t z, Square&) {
        const int64_t index = (int64_t(level) * 104 + x) * 104 + z;
        EXPECT_GT(index, last);
        last = index;
        ++count;
    });
    EXPECT_EQ(count, 104 * 104);
    m_world.Reset();
    EXPECT_EQ(m_world.GetSquare(2, 50, 50), nullptr);
    m_world.GetOrCreateSquare(2, 50, 50);
    count = 0;
    m_world.ForEachSquare([&](int32_t, int32_t, int32_t, Square&) { ++count; });
    EXPECT_EQ(count, 1);
    m_world.Reset();
    EXPECT_EQ(m_world.GetSquare(2, 50, 50), nullptr);
}

// ---- Ground ----

TEST_F(WorldTest, SetTileChoosesThePlainTileOrTheShapedModel)
{
    struct Case {
        int32_t shape;
        int32_t heights[4];
        bool plain;
        bool flat;
        int32_t colourSW;
        int32_t texture;
        int32_t minimap;
    };
    const Case cases[] = {
        {0, {5, 5, 5, 5}, true, false, 11, -1, 0x111111},
        {1, {5, 5, 5, 5}, true, true, 21, 9, 0x222222},
        {1, {5, 5, 6, 5}, true, false, 21, 9, 0x222222},
        {2, {5, 5, 5, 5}, false, true, 0, 0, 0},
    };
    int32_t x = 0;
    for (const Case& c : cases) {
        m_world.SetTile(1, x, 0, c.shape, 0, 9, c.heights[0], c.heights[1], c.heights[2], c.heights[3], 11, 12, 13,
                        14, 21, 22, 23, 24, 0x111111, 0x222222);
        const vmk::shared_ptr<Square> square = m_world.GetSquare(1, x, 0);
        ASSERT_TRUE(square);
        EXPECT_TRUE(m_world.GetSquare(0, x, 0)) << "the level below is created";
        if (c.plain) {
            ASSERT_TRUE(square->m_ground);
            EXPECT_FALSE(square->m_groundModel);
            EXPECT_EQ(square->m_ground->m_flat, c.flat) << c.shape;
            EXPECT_EQ(square->m_ground->m_colourSW, c.colourSW);
            EXPECT_EQ(square->m_ground->m_texture, c.texture);
            EXPECT_EQ(square->m_ground->m_minimapColour, c.minimap);
        } else {
            ASSERT_TRUE(square->m_groundModel);
            EXPECT_FALSE(square->m_ground);
            EXPECT_TRUE(square->m_groundModel->m_flat);
        }
        ++x;
    }
    // A shaped tile over a plain one keeps both.
    m_world.SetTile(1, 0, 0, 3, 1, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0);
    EXPECT_TRUE(m_world.GetSquare(1, 0, 0)->m_ground);
    EXPECT_TRUE(m_world.GetSquare(1, 0, 0)->m_groundModel);
}

TEST_F(WorldTest, MinimapPaintsThroughTheMasksAndRotations)
{
    constexpr int32_t BG = 0x204020;
    constexpr int32_t FG = 0xC0A060;
    m_world.SetTile(0, 1, 1, 2, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, BG, FG);
    m_world.SetTile(0, 2, 1, 2, 1, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, BG, FG);
    m_world.SetTile(0, 3, 1, 2, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, FG);
    m_world.SetTile(0, 4, 1, 1, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0);

    struct Case {
        const char* what;
        int32_t x;
        int32_t scale;
        const char* rows; // '#' overlay, '.' background, '-' untouched
    };
    const Case cases[] = {
        {"shape 2, scale 4", 1, 4, "#...##..###.####"},
        {"shape 2 turned once", 2, 4, "#######.##..#..."},
        {"scale 3 samples cells 0..2 of rows 0..2", 1, 3, "#..##.###"},
        {"black background paints only the overlay", 3, 4, "#---##--###-####"},
        {"a plain tile with minimap colour 0 paints nothing", 4, 4, "----------------"},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> image(size_t(c.scale * c.scale), -1);
        m_world.DrawMinimapTile(image.data(), int64_t(image.size()), 0, c.scale, c.scale, 0, c.x, 1);
        std::string got;
        for (int32_t pixel : image) {
            got += pixel == FG ? '#' : pixel == BG ? '.' : pixel == -1 ? '-' : '?';
        }
        EXPECT_EQ(got, c.rows) << c.what;
    }
}

TEST_F(WorldTest, MinimapNeverWritesOutsideTheImage)
{
    m_world.SetTile(0, 1, 1, 1, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0x111111, 0x333333);
    m_world.SetTile(0, 2, 1, 5, 3, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0x111111, 0x333333);
    // A 6 x 6 image inside a guarded buffer; blocks at the right and bottom
    // edges, past them, and at odd scales.
    for (int32_t x : {1, 2}) {
        for (int32_t scale : {1, 3, 4, 5, 7, 13}) {
            for (int64_t offset : {int64_t(0), int64_t(4), int64_t(33), int64_t(35), int64_t(40), int64_t(-3)}) {
                std::vector<int32_t> buffer(36 + 32, 7);
                int32_t* image = buffer.data() + 16;
                m_world.DrawMinimapTile(image, 36, offset, 6, scale, 0, x, 1);
                for (int32_t i = 0; i < 16; ++i) {
                    ASSERT_EQ(buffer[size_t(i)], 7);
                    ASSERT_EQ(buffer[size_t(16 + 36 + i)], 7);
                }
                // Nothing wraps onto the next row's first column.
                if (offset == 4 && scale >= 3) {
                    EXPECT_EQ(image[6], 7);
                }
            }
        }
    }
}

// ---- Moving entities ----

struct Covered {
    int32_t minX, maxX, minZ, maxZ;
};

Covered CoveredBy(const World& world, int32_t fromX, int32_t fromZ)
{
    const vmk::shared_ptr<Square> square = world.GetSquare(0, fromX, fromZ);
    if (!square || square->m_locCount == 0) {
        return {-1, -1, -1, -1};
    }
    const Loc& entry = *square->m_locs[square->m_locCount - 1];
    return {entry.m_minX, entry.m_maxX, entry.m_minZ, entry.m_maxZ};
}

TEST_F(WorldTest, MovingEntitiesCoverTheSquaresOfTheirMargin)
{
    struct Case {
        const char* what;
        int32_t x, z, margin, angle;
        bool forward;
        Covered expected;
    };
    const Case cases[] = {
        {"plain margin", 6400, 6400, 60, 0, false, {49, 50, 49, 50}},
        {"facing north grows north", 6400, 6400, 60, 1024, true, {49, 50, 49, 51}},
        {"facing south grows south", 6400, 6400, 60, 0, true, {49, 50, 48, 50}},
        {"facing east grows east", 6400, 6400, 60, 1536, true, {49, 51, 49, 50}},
        {"facing west grows west", 6400, 6400, 60, 512, true, {48, 50, 49, 50}},
        {"angle 640 is not north", 6400, 6400, 60, 640, true, {48, 50, 49, 50}},
        {"angle 1408 is not north", 6400, 6400, 60, 1408, true, {49, 51, 49, 50}},
        {"angle 1152 is not east", 6400, 6400, 60, 1152, true, {49, 50, 49, 51}},
        {"angle 1920 is not east", 6400, 6400, 60, 1920, true, {49, 50, 48, 50}},
        {"angle 384 is not south", 6400, 6400, 60, 384, true, {48, 50, 49, 50}},
        {"angle 1664 is not south", 6400, 6400, 60, 1664, true, {49, 51, 49, 50}},
        {"angle 128 is not west", 6400, 6400, 60, 128, true, {49, 50, 48, 50}},
        {"angle 896 is not west", 6400, 6400, 60, 896, true, {49, 50, 49, 51}},
        {"a small negative bound truncates to 0", 50, 6400, 60, 0, false, {0, 0, 49, 50}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_world.AddDynamicEntity(0, c.x, c.z, 0, c.margin, Model(), c.angle, NpcCode(1), c.forward))
            << c.what;
        const Covered got = CoveredBy(m_world, c.x / 128, c.z / 128);
        EXPECT_EQ(got.minX, c.expected.minX) << c.what;
        EXPECT_EQ(got.maxX, c.expected.maxX) << c.what;
        EXPECT_EQ(got.minZ, c.expected.minZ) << c.what;
        EXPECT_EQ(got.maxZ, c.expected.maxZ) << c.what;
        m_world.ClearDynamicEntities();
    }
    // One entry shared by its four squares, spans as for a loc.
    ASSERT_TRUE(m_world.AddDynamicEntity(0, 6400, 6400, 0, 60, Model(), 0, NpcCode(1), false));
    const Loc* pEntry = m_world.GetSquare(0, 49, 49)->m_locs[0].get();
    EXPECT_EQ(SpanOf(m_world, 0, 49, 49, pEntry), 4 | 2);
    EXPECT_EQ(SpanOf(m_world, 0, 50, 50, pEntry), 1 | 8);
    EXPECT_EQ(pEntry->m_footprint[0], -1);
    EXPECT_EQ(pEntry->m_info, 0);
    // Over the edge: refused.
    EXPECT_FALSE(m_world.AddDynamicEntity(0, 104 * 128 - 10, 640, 0, 60, Model(), 0, NpcCode(1), false));
    EXPECT_FALSE(m_world.AddDynamicEntity(-1, 640, 640, 0, 60, Model(), 0, NpcCode(1), false));
    EXPECT_TRUE(m_world.AddDynamicEntity(0, 640, 640, 0, 60, {}, 0, NpcCode(1), false));
    EXPECT_EQ(m_world.GetDynamicCount(), 1);
}

TEST_F(WorldTest, ClearingMovingEntitiesKeepsTheSceneryInOrder)
{
    ASSERT_TRUE(m_world.AddLoc(0, 30, 30, 0, 1, 1, Model(), 0, LocCode(30, 30, 1), 0));
    ASSERT_TRUE(m_world.AddDynamicEntity(0, 30 * 128 + 64, 30 * 128 + 64, 0, 60, Model(), 0, NpcCode(5), false));
    ASSERT_TRUE(m_world.AddLoc(0, 30, 30, 0, 1, 1, Model(), 0, LocCode(30, 30, 2), 0));
    // A moving entity's entry kept past the frame is not reused under the
    // holder.
    const vmk::shared_ptr<Loc> kept = m_world.GetSquare(0, 30, 30)->m_locs[1];
    m_world.ClearDynamicEntities();
    EXPECT_EQ(m_world.GetDynamicCount(), 0);
    const vmk::shared_ptr<Square> square = m_world.GetSquare(0, 30, 30);
    ASSERT_EQ(square->m_locCount, 2);
    EXPECT_EQ(square->m_locs[0]->m_typecode, LocCode(30, 30, 1));
    EXPECT_EQ(square->m_locs[1]->m_typecode, LocCode(30, 30, 2));
    EXPECT_FALSE(square->m_locs[2]);
    ASSERT_TRUE(m_world.AddDynamicEntity(0, 640, 640, 0, 60, Model(), 0, NpcCode(6), false));
    EXPECT_EQ(kept->m_typecode, NpcCode(5));
    EXPECT_NE(m_world.GetSquare(0, 5, 5)->m_locs[0], kept);
}

TEST_F(WorldTest, MovingEntitiesPastTheFrameListAreRefusedAndWarnedOnce)
{
    int32_t added = 0;
    // Spread over the grid at 1 per square (5 per square at most).
    for (int32_t i = 0; i < World::DYNAMIC_CAPACITY + 3; ++i) {
        const int32_t x = (i % 100) * 128 + 64;
        const int32_t z = ((i / 100) % 100) * 128 + 64;
        added += m_world.AddDynamicEntity(0, x, z, 0, 10, Model(), 0, NpcCode(i), false) ? 1 : 0;
    }
    EXPECT_EQ(added, World::DYNAMIC_CAPACITY);
    EXPECT_EQ(m_world.GetDynamicCount(), World::DYNAMIC_CAPACITY);
    EXPECT_EQ(g_warnings.size(), 1u);
    m_world.ClearDynamicEntities();
    EXPECT_EQ(m_world.GetSquare(0, 0, 0)->m_locCount, 0);
}

// ---- The tile click ----

TEST(WorldClickTest, ATapNeverReplacesAWaitingWalkTarget)
{
    World::ClearClick();
    World::RequestClick(10, 20, false);
    EXPECT_TRUE(World::IsClickPending());
    EXPECT_FALSE(World::IsClickResolved());
    EXPECT_EQ(World::GetClickedX(), -1);

    // Walk wanted but nothing found yet: a tap still goes through.
    World::SetClickWanted();
    EXPECT_FALSE(World::IsClickResolved()) << "nothing found yet";
    World::RequestClick(11, 21, false);
    EXPECT_TRUE(World::IsClickPending());
    World::ClearClick();
}

} // namespace
