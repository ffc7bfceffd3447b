#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/dash3d/tests/WorldTestSupport.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TileHighlight.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using worldtest::LocCode;
using worldtest::Model;
using worldtest::NpcCode;
using zun::tidemark::GroundTileModel;
using zun::tidemark::HighlightRecord;
using zun::tidemark::ModelDrawer;
using zun::tidemark::ModelSource;
using zun::tidemark::Rasteriser3D;
using zun::tidemark::RasterTriangle;
using zun::tidemark::SceneDrawer;
using zun::tidemark::Square;
using zun::tidemark::TileHeights;
using zun::tidemark::TileHighlight;
using zun::tidemark::Trig;
using zun::tidemark::World;

class NullRasteriser final : public Rasteriser3D {
public:
    void DrawTriangle(const RasterTriangle&) override {}
    void FillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint8_t) override {}
};

// One thing handed to the drawer.
struct Drawn {
    enum Kind { TILE, SHAPED_TILE, MODEL, SQUARE_HIGHLIGHT, LOC_HIGHLIGHT, CENTRED_HIGHLIGHT };
    Kind kind;
    int32_t x = 0;
    int32_t z = 0;
    int32_t level = 0;
    uint64_t typecode = 0;
    uint32_t colour = 0;
    int32_t alpha = 0;
    bool deferred = false;
    const ModelSource* pModel = nullptr;
    int32_t pitchSin = 0;
    // A plain tile's corner colours (SW, SE, NE, NW) and texture; left out
    // of the draw-order digest.
    int32_t ground[5] = {};

    bool operator==(const Drawn& o) const
    {
        return kind == o.kind && x == o.x && z == o.z && level == o.level && typecode == o.typecode &&
               colour == o.colour && alpha == o.alpha && deferred == o.deferred && pModel == o.pModel &&
               pitchSin == o.pitchSin && std::equal(ground, ground + 5, o.ground);
    }
};

class RecordingModelDrawer final : public ModelDrawer {
public:
    RecordingModelDrawer(Rasteriser3D& rasteriser, std::vector<Drawn>& log) : ModelDrawer(rasteriser), m_log(log) {}
    bool DrawModelInScene(ModelSource& entity, int32_t angle, int32_t pitchSin, int32_t, int32_t, int32_t,
                          int32_t x, int32_t, int32_t z, uint64_t typecode, uint32_t colour, int32_t alpha,
                          bool deferred) override
    {
        Drawn d{Drawn::MODEL};
        d.x = x;
        d.z = z;
        d.level = angle;
        d.typecode = typecode;
        d.colour = colour;
        d.alpha = alpha;
        d.deferred = deferred;
        d.pModel = &entity;
        d.pitchSin = pitchSin;
        m_log.push_back(d);
        return true;
    }

private:
    std::vector<Drawn>& m_log;
};

class RecordingSceneDrawer final : public SceneDrawer {
public:
    explicit RecordingSceneDrawer(Rasteriser3D& rasteriser) : SceneDrawer(rasteriser), m_models(rasteriser, m_log) {}
    ModelDrawer& GetModelDrawer() override { return m_models; }
    void DrawPlainTile(const TileHeights&, int32_t level, int32_t pitchSin, int32_t, int32_t, int32_t, int32_t x,
                       int32_t z, int32_t colourSW, int32_t colourSE, int32_t colourNE, int32_t colourNW,
                       int32_t texture, int32_t) override
    {
        Drawn d{Drawn::TILE};
        d.x = x;
        d.z = z;
        d.level = level;
        d.pitchSin = pitchSin;
        d.ground[0] = colourSW;
        d.ground[1] = colourSE;
        d.ground[2] = colourNE;
        d.ground[3] = colourNW;
        d.ground[4] = texture;
        m_log.push_back(d);
    }
    void DrawShapedTile(const TileHeights&, const GroundTileModel&, int32_t level, int32_t pitchSin, int32_t,
                        int32_t, int32_t, int32_t x, int32_t z) override
    {
        Drawn d{Drawn::SHAPED_TILE};
        d.x = x;
        d.z = z;
        d.level = level;
        d.pitchSin = pitchSin;
        m_log.push_back(d);
    }

    std::vector<Drawn> m_log;

private:
    RecordingModelDrawer m_models;
};

class RecordingTileHighlight final : public TileHighlight {
public:
    RecordingTileHighlight(SceneDrawer& scene, std::vector<Drawn>& log) : TileHighlight(scene), m_log(log) {}
    void DrawSquare(const TileHeights&, int32_t level, int32_t, int32_t, int32_t, int32_t, int32_t fineX,
                    int32_t fineZ, int32_t colour, int32_t, int32_t fillAlpha, int32_t) override
    {
        Add(Drawn::SQUARE_HIGHLIGHT, level, fineX / 128, fineZ / 128, colour, fillAlpha);
    }
    void DrawLocSquares(const TileHeights&, int32_t level, int32_t, int32_t, int32_t, int32_t, int32_t originX,
                        int32_t originZ, int32_t, int32_t, int32_t colour, int32_t, int32_t fillAlpha, bool) override
    {
        Add(Drawn::LOC_HIGHLIGHT, level, originX, originZ, colour, fillAlpha);
    }
    void DrawCentredSquares(const TileHeights&, int32_t level, int32_t, int32_t, int32_t, int32_t, int32_t x,
                            int32_t z, int32_t, int32_t, int32_t colour, int32_t, int32_t fillAlpha, bool) override
    {
        Add(Drawn::CENTRED_HIGHLIGHT, level, x, z, colour, fillAlpha);
    }

private:
    void Add(Drawn::Kind kind, int32_t level, int32_t x, int32_t z, int32_t colour, int32_t alpha)
    {
        Drawn d{kind};
        d.level = level;
        d.x = x;
        d.z = z;
        d.colour = uint32_t(colour);
        d.alpha = alpha;
        m_log.push_back(d);
    }
    std::vector<Drawn>& m_log;
};

constexpr int32_t DRAW_SIZE = 20;
constexpr int32_t CAM_TILE = 10;
constexpr int32_t CAM_X = CAM_TILE * 128 + 64;
constexpr int32_t CAM_Z = CAM_TILE * 128 + 64;
// 2000 above the ground: every square is shown whatever the visibility map.
constexpr int32_t CAM_Y_HIGH = -2000;
constexpr int32_t PITCH = 256;

class WorldDrawTest : public ::testing::Test {
protected:
    WorldDrawTest()
    {
        World::SetCurrentLevel(0);
        for (int32_t x = 0; x < DRAW_SIZE; ++x) {
            for (int32_t z = 0; z < DRAW_SIZE; ++z) {
                m_world.SetTile(0, x, z, 0, 0, -1, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 0, 1, 0);
            }
        }
    }

    void Draw(int32_t camY = CAM_Y_HIGH, int32_t pitch = PITCH, int32_t yaw = 0)
    {
        m_drawer.m_log.clear();
        m_world.Draw(m_drawer, CAM_X, camY, CAM_Z, pitch, yaw, 3, &m_highlights);
    }
    // The position in the log of the first entry matching.
    template <class Match>
    int64_t IndexOf(Match match) const
    {
        const auto& log = m_drawer.m_log;
        const auto it = std::find_if(log.begin(), log.end(), match);
        return it == log.end() ? -1 : int64_t(it - log.begin());
    }
    int64_t TileIndex(int32_t x, int32_t z) const
    {
        return IndexOf([&](const Drawn& d) { return d.kind == Drawn::TILE && d.x == x && d.z == z; });
    }
    int64_t CountModel(const ModelSource* pModel, bool deferred = false) const
    {
        return std::count_if(m_drawer.m_log.begin(), m_drawer.m_log.end(), [&](const Drawn& d) {
            return d.kind == Drawn::MODEL && d.pModel == pModel && d.deferred == deferred;
        });
    }
    int64_t ModelIndex(const ModelSource* pModel) const
    {
        return IndexOf([&](const Drawn& d) { return d.kind == Drawn::MODEL && d.pModel == pModel; });
    }

    std::vector<int32_t> m_heights = worldtest::FlatHeights(4, DRAW_SIZE);
    NullRasteriser m_rasteriser;
    World m_world{4, DRAW_SIZE, DRAW_SIZE, 25, m_heights.data(), &m_rasteriser};
    RecordingSceneDrawer m_drawer{m_rasteriser};
    RecordingTileHighlight m_highlights{m_drawer, m_drawer.m_log};
};

TEST_F(WorldDrawTest, EverySquareIsDrawnOnceAndTheConstructorClampsTheDistance)
{
    EXPECT_EQ(World::GetDrawDistance(), 25);
    EXPECT_EQ(m_rasteriser.GetDrawDistance(), 25 * Rasteriser3D::TILE_DEPTH);
    Draw();
    int64_t tiles = 0;
    for (const Drawn& d : m_drawer.m_log) {
        tiles += d.kind == Drawn::TILE ? 1 : 0;
    }
    EXPECT_EQ(tiles, DRAW_SIZE * DRAW_SIZE);
    // Far squares come before near ones.
    EXPECT_LT(TileIndex(0, 0), TileIndex(CAM_TILE, CAM_TILE));
    EXPECT_LT(TileIndex(19, 19), TileIndex(CAM_TILE, CAM_TILE));
    EXPECT_EQ(m_world.GetDrawnTypecodes().size(), size_t(DRAW_SIZE * DRAW_SIZE));

    World big(4, 8, 8, 400, nullptr, &m_rasteriser);
    EXPECT_EQ(World::GetDrawDistance(), 90);
    EXPECT_EQ(m_rasteriser.GetDrawDistance(), 90 * Rasteriser3D::TILE_DEPTH);
    World::SetDrawDistance(25);
}

// The drawn typecodes are written through a count into storage sized ahead
// and trimmed when the frame ends: a frame past the initial reserve grows
// it, and a smaller frame after it must not keep the larger one's tail.
TEST(WorldDrawTypecodeTest, EachFrameListsWhatItDrewAcrossTheReserve)
{
    constexpr int32_t SIZE = 104;
    static_assert(SIZE * SIZE > World::DRAWN_TYPECODES_RESERVE);
    NullRasteriser rasteriser;
    RecordingSceneDrawer drawer(rasteriser);
    std::vector<int32_t> heights = worldtest::FlatHeights(1, SIZE);
    World world(1, SIZE, SIZE, 90, heights.data(), &rasteriser);
    World::SetCurrentLevel(0);
    for (int32_t x = 0; x < SIZE; ++x) {
        for (int32_t z = 0; z < SIZE; ++z) {
            world.SetTile(0, x, z, 0, 0, -1, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 0, 1, 0);
        }
    }
    // A square's own typecode: x in bits 0-6, z in 7-13, the square kind.
    auto squareCode = [](int32_t x, int32_t z) { return uint64_t(x) | uint64_t(z) << 7 | uint64_t(1) << 18; };
    const struct {
        int32_t distance;
        size_t squares;
    } frames[] = {{90, size_t(SIZE * SIZE)}, {25, 50 * 50}, {90, size_t(SIZE * SIZE)}};
    for (const auto& frame : frames) {
        World::SetDrawDistance(frame.distance);
        drawer.m_log.clear();
        world.Draw(drawer, SIZE / 2 * 128 + 64, CAM_Y_HIGH, SIZE / 2 * 128 + 64, PITCH, 0, 3);
        // Ground only: one typecode per tile, in the order of the tiles.
        std::vector<uint64_t> expected;
        for (const Drawn& d : drawer.m_log) {
            if (d.kind == Drawn::TILE) {
                expected.push_back(squareCode(d.x, d.z));
            }
        }
        ASSERT_EQ(expected.size(), frame.squares) << frame.distance;
        const std::vector<uint64_t> drawn(world.GetDrawnTypecodes().begin(), world.GetDrawnTypecodes().end());
        EXPECT_EQ(drawn, expected) << frame.distance;
    }
    World::SetDrawDistance(25);
}

TEST_F(WorldDrawTest, ASpanningLocIsDrawnOnceAfterAllItsSquaresGround)
{
    const auto loc = Model();
    ASSERT_TRUE(m_world.AddLoc(0, 12, 12, 0, 2, 2, loc, 0, LocCode(12, 12, 4), 0));
    const auto westLoc = Model();
    ASSERT_TRUE(m_world.AddLoc(0, 3, 8, 0, 2, 3, westLoc, 0, LocCode(3, 8, 5), 0));
    Draw();
    EXPECT_EQ(CountModel(loc.get()), 1);
    EXPECT_EQ(CountModel(westLoc.get()), 1);
    for (int32_t x = 12; x <= 13; ++x) {
        for (int32_t z = 12; z <= 13; ++z) {
            EXPECT_LT(TileIndex(x, z), ModelIndex(loc.get())) << x << "," << z;
        }
    }
    const auto& codes = m_world.GetDrawnTypecodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LocCode(12, 12, 4)), 1);
}

TEST_F(WorldDrawTest, LocsOfEqualPriorityAreDrawnFartherFirst)
{
    const auto nearLoc = Model();
    const auto farLoc = Model();
    const int32_t footprint[4] = {14, 14, 1, 1};
    // Both on square (14, 14); the near one listed first.
    ASSERT_TRUE(m_world.InsertLoc(0, 14, 14, 1, 1, 14 * 128 + 10, 14 * 128 + 10, 0, nearLoc, 0, false,
                                  LocCode(14, 14, 1), 0, HighlightRecord{}, footprint));
    ASSERT_TRUE(m_world.InsertLoc(0, 14, 14, 1, 1, 14 * 128 + 120, 14 * 128 + 120, 0, farLoc, 0, false,
                                  LocCode(14, 14, 2), 0, HighlightRecord{}, footprint));
    Draw();
    ASSERT_GE(ModelIndex(farLoc.get()), 0);
    EXPECT_LT(ModelIndex(farLoc.get()), ModelIndex(nearLoc.get()));
}

TEST_F(WorldDrawTest, CornerWallsWaitForTheirLocsAsTheirDirectionSays)
{
    // North-east of the camera tile: direction index 2.
    const auto corner = Model();
    ASSERT_TRUE(m_world.AddWall(0, 12, 12, 0, corner, {}, 16, 0, LocCode(12, 12, 8), 0));
    // On the camera's own square every part is drawn at once.
    const auto own = Model();
    ASSERT_TRUE(m_world.AddWall(0, CAM_TILE, CAM_TILE, 0, own, {}, 16, 0, LocCode(CAM_TILE, CAM_TILE, 9), 0));
    Draw();
    const vmk::shared_ptr<Square> square = m_world.GetSquare(0, 12, 12);
    EXPECT_EQ(square->m_cornerMatch, 2);
    EXPECT_EQ(square->m_cornerMatchOpposite, 1);
    EXPECT_EQ(square->m_cornerFlags, 0) << "drawn by the end of the frame";
    EXPECT_EQ(CountModel(corner.get()), 1);
    EXPECT_EQ(CountModel(own.get()), 1);
    EXPECT_EQ(m_world.GetSquare(0, CAM_TILE, CAM_TILE)->m_nearMask, 0);
}

TEST_F(WorldDrawTest, HiddenGroundAboveTheCurrentLevelKeepsItsGroundDecoration)
{
    m_world.SetTile(1, 5, 5, 1, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 7, 7, SceneDrawer::HIDDEN_COLOUR, 7, 0, 1);
    const auto decor = Model();
    ASSERT_TRUE(m_world.AddGroundDecor(1, 5, 5, 0, decor, LocCode(5, 5, 3), 0));
    Draw();
    EXPECT_EQ(IndexOf([](const Drawn& d) { return d.kind == Drawn::TILE && d.level == 1; }), -1);
    EXPECT_EQ(CountModel(decor.get()), 1);
    // On the current level it is handed over.
    World::SetCurrentLevel(1);
    Draw();
    EXPECT_GE(IndexOf([](const Drawn& d) { return d.kind == Drawn::TILE && d.level == 1; }), 0);
    World::SetCurrentLevel(0);
}

TEST_F(WorldDrawTest, DeferredHighlightsAreDrawnAfterTheSceneEvenWhenTheEntitiesAreGone)
{
    HighlightRecord outline;
    outline.m_colour = 0x1234;
    outline.m_outlineWidth = 3;
    outline.m_flags = HighlightRecord::FLAG_MODEL_OUTLINE | World::FLAG_DEFERRED;
    const int32_t footprint[4] = {-1, -1, 0, 0};
    auto npc = Model();
    const ModelSource* pNpc = npc.get();
    ASSERT_TRUE(m_world.AddDynamicEntityEx(0, 14 * 128 + 64, 12 * 128 + 64, 0, 60, npc, 0, NpcCode(3), false, outline,
                                           footprint));
    npc.reset();

    HighlightRecord tile;
    tile.m_colour = 0x55;
    tile.m_fillAlpha = 90;
    tile.m_flags = HighlightRecord::FLAG_TILE_FILL | World::FLAG_DEFERRED;
    m_world.SetSquareHighlight(0, 6, 6, tile);
    HighlightRecord plain = tile;
    plain.m_flags = HighlightRecord::FLAG_TILE_FILL;
    m_world.SetSquareHighlight(0, 7, 7, plain);

    Draw();
    m_world.ClearDynamicEntities();
    ASSERT_EQ(CountModel(pNpc), 1);
    const Drawn first = m_drawer.m_log[size_t(ModelIndex(pNpc))];
    EXPECT_EQ(first.colour, 0u);
    EXPECT_EQ(first.alpha, 0);
    EXPECT_EQ(IndexOf([](const Drawn& d) { return d.kind == Drawn::LOC_HIGHLIGHT; }), -1);
    EXPECT_GE(IndexOf([](const Drawn& d) { return d.kind == Drawn::SQUARE_HIGHLIGHT && d.x == 7; }), 0);
    EXPECT_EQ(m_world.GetDeferredCount(), 2);

    m_drawer.m_log.clear();
    m_world.FlushDeferredHighlights();
    ASSERT_EQ(m_drawer.m_log.size(), 2u);
    EXPECT_EQ(CountModel(pNpc, true), 1);
    const Drawn again = m_drawer.m_log[size_t(ModelIndex(pNpc))];
    EXPECT_EQ(again.colour, 0x1234u | (3u << 16));
    const int64_t square = IndexOf([](const Drawn& d) { return d.kind == Drawn::LOC_HIGHLIGHT; });
    ASSERT_GE(square, 0);
    EXPECT_EQ(m_drawer.m_log[size_t(square)].x, 6);
    EXPECT_EQ(m_drawer.m_log[size_t(square)].alpha, 90);
    EXPECT_EQ(m_world.GetDeferredCount(), 0);
}

TEST_F(WorldDrawTest, PitchIsClampedAndYawWrapped)
{
    struct Case {
        int32_t pitch;
        int32_t expectedPitch;
    };
    const Case cases[] = {{100, 128}, {400, 383}, {300, 300}};
    for (const Case& c : cases) {
        Draw(CAM_Y_HIGH, c.pitch, 2048 + 5);
        const int64_t tile = TileIndex(CAM_TILE, CAM_TILE);
        ASSERT_GE(tile, 0);
        EXPECT_EQ(m_drawer.m_log[size_t(tile)].pitchSin, Trig::GetSinTable()[c.expectedPitch]) << c.pitch;
    }
}

TEST_F(WorldDrawTest, OccludersAreSelectedOnlyBeyondTheirThreshold)
{
    // A visibility map for a camera 1000 above the ground.
    const int32_t baseY[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    ASSERT_TRUE(World::InitVisibility(baseY, 9, 500, 800, 512, 334));
    bool anyInColumn = false;
    for (int32_t dz = -25; dz < 25; ++dz) {
        anyInColumn = anyInColumn || World::GetVisibility((PITCH - 128) / 32, 0, 0, dz) != 0;
    }
    ASSERT_TRUE(anyInColumn);

    struct Case {
        const char* what;
        int32_t type, minX, maxX, minZ, maxZ, minY, maxY;
        int32_t camY;
        bool selected;
    };
    const int32_t zFrom = 0;
    const int32_t zTo = DRAW_SIZE * 128 - 1;
    const Case cases[] = {
        {"wall 32 beside the camera", 1, CAM_X - 32, CAM_X - 32, zFrom, zTo, -300, 0, -1000, false},
        {"wall 33 beside the camera", 1, CAM_X - 33, CAM_X - 33, zFrom, zTo, -300, 0, -1000, true},
        {"wall 33 on the other side", 1, CAM_X + 33, CAM_X + 33, zFrom, zTo, -300, 0, -1000, true},
        {"roof 128 below the camera", 4, 0, zTo, zFrom, zTo, -872, -872, -1000, false},
        {"roof 129 below the camera", 4, 0, zTo, zFrom, zTo, -871, -871, -1000, true},
    };
    for (const Case& c : cases) {
        m_world.Reset();
        ASSERT_TRUE(m_world.AddOccluder(3, c.type, c.minX, c.maxX, c.minZ, c.maxZ, c.minY, c.maxY));
        m_drawer.m_log.clear();
        m_world.Draw(m_drawer, CAM_X, c.camY, CAM_Z, PITCH, 0, 3, &m_highlights);
        EXPECT_EQ(m_world.GetActiveOccluderCount(), c.selected ? 1 : 0) << c.what;
    }
}

TEST_F(WorldDrawTest, AWallOccluderHidesTheGroundBehindIt)
{
    const int32_t baseY[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    ASSERT_TRUE(World::InitVisibility(baseY, 9, 500, 800, 512, 334));
    // A tall plane along z at x = 13 tiles, east of the camera; the ground at
    // x >= 14 lies behind it.
    ASSERT_TRUE(m_world.AddOccluder(3, 1, 13 * 128, 13 * 128, 0, DRAW_SIZE * 128, -100000, 100000));
    m_world.Draw(m_drawer, CAM_X, -1000, CAM_Z, PITCH, 0, 3, &m_highlights);
    ASSERT_EQ(m_world.GetActiveOccluderCount(), 1);
    EXPECT_TRUE(m_world.IsPointOccluded(15 * 128, 0, CAM_Z));
    EXPECT_FALSE(m_world.IsPointOccluded(12 * 128, 0, CAM_Z));
    EXPECT_TRUE(m_world.IsTileOccluded(0, 15, CAM_TILE));
    EXPECT_FALSE(m_world.IsTileOccluded(0, 11, CAM_TILE));
}

TEST(WorldDrawHeightTest, WithoutVisibilityOnlySquaresFarBelowTheCameraAreShownOnEveryLevel)
{
    // A fresh world has no visibility map, so a square shows only when its
    // first corner lies 2000 or more below the camera. The grid is wider
    // than deep and two levels hold ground, so a corner read from the wrong
    // row or level shows the wrong squares.
    constexpr int32_t WIDTH = 8;
    constexpr int32_t DEPTH = 6;
    NullRasteriser rasteriser;
    RecordingSceneDrawer drawer(rasteriser);
    std::vector<int32_t> heights(size_t(4 * (WIDTH + 1) * (DEPTH + 1)), 0);
    World world(4, WIDTH, DEPTH, 25, heights.data(), &rasteriser);
    auto deep = [](int32_t level, int32_t x, int32_t z) {
        return level == 0 ? (x + 2 * z) % 3 == 0 : (x * z) % 4 == 1;
    };
    std::set<std::tuple<int32_t, int32_t, int32_t>> expected;
    for (int32_t level = 0; level < 2; ++level) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            for (int32_t z = 0; z < DEPTH; ++z) {
                world.SetTile(level, x, z, 0, 0, -1, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 0, 1, 0);
                if (deep(level, x, z)) {
                    heights[size_t((level * (WIDTH + 1) + x) * (DEPTH + 1) + z)] = 1000;
                    expected.emplace(level, x, z);
                }
            }
        }
    }
    world.Draw(drawer, 4 * 128, -1000, 3 * 128, PITCH, 0, 3);
    std::set<std::tuple<int32_t, int32_t, int32_t>> shown;
    for (const Drawn& d : drawer.m_log) {
        if (d.kind == Drawn::TILE) {
            EXPECT_TRUE(shown.emplace(d.level, d.x, d.z).second) << "drawn twice: " << d.x << "," << d.z;
        }
    }
    EXPECT_EQ(shown, expected);
}

TEST(WorldDrawUnloadTest, AFreshWorldShowsNothingUntilVisibilityIsComputedAgain)
{
    NullRasteriser rasteriser;
    RecordingSceneDrawer drawer(rasteriser);
    std::vector<int32_t> heights = worldtest::FlatHeights(4, 8);
    const int32_t baseY[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    {
        World old(4, 8, 8, 25, heights.data(), &rasteriser);
        ASSERT_TRUE(World::InitVisibility(baseY, 9, 500, 800, 512, 334));
    }
    World world(4, 8, 8, 25, heights.data(), &rasteriser);
    for (int32_t x = 0; x < 8; ++x) {
        for (int32_t z = 0; z < 8; ++z) {
            world.SetTile(0, x, z, 0, 0, -1, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 0, 1, 0);
        }
    }
    World::RequestClick(5, 5, false);
    world.Draw(drawer, 4 * 128, -1000, 4 * 128, PITCH, 0, 3);
    EXPECT_TRUE(drawer.m_log.empty());
    EXPECT_FALSE(World::IsClickPending()) << "the click is dropped";
    EXPECT_EQ(World::GetClickedX(), -1);
    // Too few heights are refused and leave the map as it is.
    EXPECT_FALSE(World::InitVisibility(baseY, 8, 500, 800, 512, 334));
    ASSERT_TRUE(World::InitVisibility(baseY, 9, 500, 800, 512, 334));
    world.Draw(drawer, 4 * 128, -1000, 4 * 128, PITCH, 0, 3);
    EXPECT_FALSE(drawer.m_log.empty());
    World::ClearClick();
}


// Crowded scenes drawn from several cameras: the draw order of each is
// pinned by a digest of everything handed to the drawer, recorded from the
// walk that kept its state on the squares. Order or coverage changing in the
// walk (bridges, levels, hidden squares, occluders, spanning and moving
// entries, corner walls) changes the digest.
class WorldDrawOrderTest : public WorldDrawTest {
protected:
    struct Lcg {
        uint32_t state;
        int32_t Next(int32_t bound)
        {
            state = state * 1664525u + 1013904223u;
            return int32_t((state >> 8) % uint32_t(bound));
        }
    };

    struct Scene {
        uint32_t seed;
        int32_t walls;
        int32_t locs;
        int32_t movers;
        int32_t bridges;
        int32_t hidden;
        int32_t occluders;
    };

    // Every draw from the sequence is its own statement: the order in which
    // a call's arguments are worked out differs between compilers.
    void Build(const Scene& scene)
    {
        Lcg random{scene.seed};
        m_models.clear();
        auto model = [&] {
            const int32_t height = 50 + random.Next(300);
            m_models.push_back(Model(height));
            return m_models.back();
        };
        HighlightRecord tile;
        tile.m_colour = 0x2222;
        tile.m_outlineWidth = 1;
        tile.m_flags = HighlightRecord::FLAG_TILE_OUTLINE;
        for (int32_t level = 1; level < 3; ++level) {
            for (int32_t i = 0; i < 60; ++i) {
                const int32_t x = random.Next(DRAW_SIZE);
                const int32_t z = random.Next(DRAW_SIZE);
                m_world.SetTile(level, x, z, 0, 0, -1, 0, 0, 0, 0, 500, 500, 500, 500, 0, 0, 0, 0, 1, 0);
            }
        }
        const int32_t wallTypes[] = {1, 2, 4, 8, 16, 32, 64, 128};
        const int32_t decorTypes[] = {1, 2, 4, 8, 256};
        for (int32_t i = 0; i < scene.walls; ++i) {
            const int32_t level = random.Next(3);
            const int32_t x = random.Next(DRAW_SIZE);
            const int32_t z = random.Next(DRAW_SIZE);
            const int32_t typeA = wallTypes[random.Next(8)];
            const int32_t typeB = random.Next(2) == 0 ? 0 : wallTypes[random.Next(4)];
            const auto modelA = model();
            const auto modelB = typeB != 0 ? model() : vmk::shared_ptr<ModelSource>{};
            m_world.AddWall(level, x, z, 0, modelA, modelB, typeA, typeB, LocCode(x, z, 1000 + i), 0);
            if (random.Next(3) == 0) {
                const int32_t type = decorTypes[random.Next(5)];
                const int32_t angle = random.Next(4);
                const int32_t offsetX = random.Next(40) - 20;
                const int32_t offsetZ = random.Next(40) - 20;
                const auto decorA = model();
                const auto decorB = model();
                m_world.AddDecor(level, x, z, 0, decorA, decorB, type, angle, offsetX, offsetZ,
                                 LocCode(x, z, 3000 + i), 0);
            }
        }
        for (int32_t i = 0; i < scene.locs; ++i) {
            const int32_t level = random.Next(3);
            const int32_t sizeX = 1 + random.Next(3);
            const int32_t sizeZ = 1 + random.Next(3);
            const int32_t x = random.Next(DRAW_SIZE - sizeX + 1);
            const int32_t z = random.Next(DRAW_SIZE - sizeZ + 1);
            const int32_t angle = random.Next(4);
            const int32_t info = random.Next(2) * World::INFO_SUPPORTS_OBJECTS;
            m_world.AddLoc(level, x, z, 0, sizeX, sizeZ, model(), angle, LocCode(x, z, 5000 + i), info);
            if (random.Next(4) == 0) {
                m_world.AddGroundDecor(level, x, z, 0, model(), LocCode(x, z, 7000 + i), 0);
            }
            if (random.Next(4) == 0) {
                const auto model1 = model();
                const auto model2 = model();
                m_world.AddGroundObject(level, x, z, 0, model1, LocCode(x, z, 8000 + i), model2, {},
                                        HighlightRecord{});
            }
        }
        for (int32_t i = 0; i < scene.bridges; ++i) {
            const int32_t x = random.Next(DRAW_SIZE);
            const int32_t z = random.Next(DRAW_SIZE);
            m_world.SetBridge(x, z);
        }
        for (int32_t i = 0; i < scene.hidden; ++i) {
            const int32_t level = random.Next(3);
            const int32_t x = random.Next(DRAW_SIZE);
            const int32_t z = random.Next(DRAW_SIZE);
            m_world.SetDrawLevel(level, x, z, 4);
        }
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t level = random.Next(2);
            const int32_t x = random.Next(DRAW_SIZE);
            const int32_t z = random.Next(DRAW_SIZE);
            m_world.SetSquareHighlight(level, x, z, tile);
        }
        for (int32_t i = 0; i < scene.occluders; ++i) {
            const int32_t a = random.Next(DRAW_SIZE) * 128;
            const int32_t b = random.Next(DRAW_SIZE) * 128;
            const int32_t type = 1 << random.Next(3);
            if (type == 4) {
                m_world.AddOccluder(3, type, std::min(a, b), std::max(a, b) + 256, 0, DRAW_SIZE * 64, -900, -900);
            } else {
                m_world.AddOccluder(3, type, a, type == 1 ? a : a + 512, b, type == 2 ? b : b + 512, -600, 0);
            }
        }
        for (int32_t i = 0; i < scene.movers; ++i) {
            const int32_t level = random.Next(2);
            const int32_t fineX = random.Next(DRAW_SIZE * 128);
            const int32_t fineZ = random.Next(DRAW_SIZE * 128);
            const int32_t margin = 30 + random.Next(150);
            const auto entity = model();
            const int32_t angle = random.Next(2048);
            const bool forward = random.Next(2) == 0;
            m_world.AddDynamicEntity(level, fineX, fineZ, 0, margin, entity, angle, NpcCode(i), forward);
        }
    }

    // FNV-1a over the drawer's log and the drawn typecodes.
    uint64_t Digest() const
    {
        uint64_t hash = 14695981039346656037ull;
        auto add = [&](uint64_t value) {
            for (int32_t i = 0; i < 8; ++i) {
                hash = (hash ^ (value >> (8 * i) & 0xff)) * 1099511628211ull;
            }
        };
        for (const Drawn& d : m_drawer.m_log) {
            add(uint64_t(d.kind));
            add(uint64_t(uint32_t(d.x)) << 32 | uint32_t(d.z));
            add(uint64_t(uint32_t(d.level)));
            add(d.typecode);
            add(uint64_t(d.colour) << 32 | uint32_t(d.alpha) << 1 | (d.deferred ? 1 : 0));
        }
        for (const uint64_t typecode : m_world.GetDrawnTypecodes()) {
            add(typecode);
        }
        return hash;
    }

    std::vector<vmk::shared_ptr<ModelSource>> m_models;
};

TEST_F(WorldDrawOrderTest, CrowdedScenesKeepTheirDrawOrder)
{
    struct Case {
        const char* what;
        Scene scene;
        int32_t camX, camY, camZ, yaw;
        size_t logSize;
        uint64_t digest;
    };
    const Case cases[] = {
        {"walls and locs, camera in the middle", {1, 120, 80, 0, 0, 0, 0}, CAM_X, CAM_Y_HIGH, CAM_Z, 0, 833,
         0xf9b5a44ef77c2797ull},
        {"corner walls waiting on spanning locs", {2, 250, 150, 0, 0, 0, 0}, 5 * 128 + 10, CAM_Y_HIGH,
         14 * 128 + 100, 300, 1148, 0xa1340b03d2334411ull},
        {"bridges and levels", {3, 100, 60, 0, 40, 0, 0}, CAM_X, CAM_Y_HIGH, CAM_Z, 900, 768,
         0x5aeb866f4c4fe60dull},
        {"hidden draw levels", {4, 100, 60, 0, 10, 60, 0}, 3 * 128, CAM_Y_HIGH, 17 * 128, 0, 734,
         0xdc3955d4d9cf24a4ull},
        {"moving entities over several squares", {5, 80, 50, 60, 5, 0, 0}, CAM_X, CAM_Y_HIGH, CAM_Z, 1500, 782,
         0x50582c9c542d696eull},
        {"camera in a corner", {6, 150, 100, 40, 10, 10, 0}, 0, CAM_Y_HIGH, 0, 0, 937, 0xd3f8f351b30649bull},
        {"occluders and the visibility map", {7, 150, 100, 40, 10, 10, 12}, CAM_X, -1000, CAM_Z, 200, 645,
         0xb689661ed0841501ull},
        {"everything, low camera off centre", {8, 200, 120, 80, 20, 20, 20}, 16 * 128, -1000, 6 * 128, 1800, 650,
         0x5e2115e63f164013ull},
    };
    const int32_t baseY[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    ASSERT_TRUE(World::InitVisibility(baseY, 9, 500, 800, 512, 334));
    for (const Case& c : cases) {
        m_world.Reset();
        for (int32_t x = 0; x < DRAW_SIZE; ++x) {
            for (int32_t z = 0; z < DRAW_SIZE; ++z) {
                m_world.SetTile(0, x, z, 0, 0, -1, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 0, 1, 0);
            }
        }
        Build(c.scene);
        m_drawer.m_log.clear();
        m_world.Draw(m_drawer, c.camX, c.camY, c.camZ, PITCH, c.yaw, 3, &m_highlights);
        m_world.FlushDeferredHighlights();
        m_world.ClearDynamicEntities();
        EXPECT_EQ(m_drawer.m_log.size(), c.logSize) << c.what;
        EXPECT_EQ(Digest(), c.digest) << c.what << std::hex << " digest 0x" << Digest();
    }
}

// The draw keeps a compact copy of each square's ground colours, wall types
// and contents beside the grid. Changing squares after a frame has been drawn
// must leave the next frame exactly as a World given the changed squares
// afresh draws it.
TEST(WorldDrawChangeTest, ChangesAfterADrawMatchAFreshWorld)
{
    std::vector<int32_t> heights = worldtest::FlatHeights(4, DRAW_SIZE);
    NullRasteriser rasteriser;
    std::vector<vmk::shared_ptr<ModelSource>> models;
    for (int32_t i = 0; i < 40; ++i) {
        models.push_back(Model(60 + 10 * i));
    }
    HighlightRecord tile;
    tile.m_colour = 0x3333;
    tile.m_outlineWidth = 2;
    tile.m_flags = HighlightRecord::FLAG_TILE_OUTLINE;
    auto ground = [](World& w, int32_t level, int32_t x, int32_t z, int32_t colour, int32_t texture) {
        w.SetTile(level, x, z, texture >= 0 ? 1 : 0, 0, texture, 0, 0, 0, 0, colour, colour + 1, colour + 2,
                  colour + 3, colour + 4, colour + 5, colour + 6, colour + 7, 1, 2);
    };
    auto build = [&](World& w) {
        for (int32_t x = 0; x < DRAW_SIZE; ++x) {
            for (int32_t z = 0; z < DRAW_SIZE; ++z) {
                ground(w, 0, x, z, 1000 + x * 20 + z, -1);
            }
        }
        // Walls of every type around the camera, some with a second part.
        const int32_t types[] = {1, 2, 4, 8, 16, 32, 64, 128};
        for (int32_t i = 0; i < 8; ++i) {
            w.AddWall(0, 4 + i, 6, 0, models[size_t(i)], i % 2 == 0 ? models[size_t(20 + i)] : nullptr, types[i],
                      i % 2 == 0 ? types[(i + 3) % 4] : 0, LocCode(4 + i, 6, 100 + i), 0);
            w.AddWall(0, 14, 4 + i, 0, models[size_t(8 + i)], nullptr, types[7 - i], 0, LocCode(14, 4 + i, 200 + i),
                      0);
        }
        w.AddDecor(0, 5, 6, 0, models[16], models[17], 2, 0, 0, 0, LocCode(5, 6, 300), 0);
        w.AddGroundDecor(0, 8, 12, 0, models[18], LocCode(8, 12, 400), 0);
        w.AddGroundObject(0, 9, 12, 0, models[19], LocCode(9, 12, 500), nullptr, nullptr, HighlightRecord{});
        w.AddLoc(0, 11, 12, 0, 2, 2, models[28], 0, LocCode(11, 12, 600), 0);
        ground(w, 1, 6, 14, 500, -1);
    };
    struct Change {
        const char* what;
        void (*apply)(World&, const std::vector<vmk::shared_ptr<ModelSource>>&, const HighlightRecord&);
    };
    const Change changes[] = {
        {"wall removed",
         [](World& w, const auto&, const HighlightRecord&) { w.RemoveWall(0, 4, 6); }},
        {"wall replaced by another type",
         [](World& w, const auto& m, const HighlightRecord&) {
             w.AddWall(0, 5, 6, 0, m[30], m[31], 64, 4, LocCode(5, 6, 700), 0);
         }},
        {"wall added on an empty square",
         [](World& w, const auto& m, const HighlightRecord&) {
             w.AddWall(0, 9, 9, 0, m[32], nullptr, 16, 0, LocCode(9, 9, 701), 0);
         }},
        {"ground colours changed",
         [](World& w, const auto&, const HighlightRecord&) {
             w.SetTile(0, 7, 7, 0, 0, -1, 0, 0, 0, 0, 3000, 3001, 3002, 3003, 0, 0, 0, 0, 1, 0);
         }},
        {"ground textured",
         [](World& w, const auto&, const HighlightRecord&) {
             w.SetTile(0, 8, 7, 1, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 40, 41, 42, 43, 1, 2);
         }},
        {"ground hidden on an upper level",
         [](World& w, const auto&, const HighlightRecord&) {
             w.SetTile(1, 6, 14, 0, 0, -1, 0, 0, 0, 0, 1, 1, SceneDrawer::HIDDEN_COLOUR, 1, 0, 0, 0, 0, 1, 0);
         }},
        {"ground shaped",
         [](World& w, const auto&, const HighlightRecord&) {
             w.SetTile(0, 12, 8, 3, 1, -1, 0, 0, 0, 0, 50, 50, 50, 50, 60, 60, 60, 60, 1, 2);
         }},
        {"decoration, ground decoration and ground objects removed",
         [](World& w, const auto&, const HighlightRecord&) {
             w.RemoveDecor(0, 5, 6);
             w.RemoveGroundDecor(0, 8, 12);
             w.RemoveGroundObject(0, 9, 12);
         }},
        {"decoration, ground decoration and ground objects added",
         [](World& w, const auto& m, const HighlightRecord&) {
             w.AddDecor(0, 10, 10, 0, m[33], nullptr, 1, 0, 0, 0, LocCode(10, 10, 800), 0);
             w.AddGroundDecor(0, 10, 11, 0, m[34], LocCode(10, 11, 801), 0);
             w.AddGroundObject(0, 7, 11, 0, m[35], LocCode(7, 11, 802), nullptr, nullptr, HighlightRecord{});
         }},
        {"square highlight set and cleared",
         [](World& w, const auto&, const HighlightRecord& h) {
             w.SetSquareHighlight(0, 3, 3, h);
             w.SetSquareHighlight(0, 4, 6, h);
             w.SetSquareHighlight(0, 4, 6, HighlightRecord{});
         }},
        {"bridge",
         [](World& w, const auto&, const HighlightRecord&) { w.SetBridge(6, 14); }},
        {"square emptied",
         [](World& w, const auto&, const HighlightRecord&) { w.SetSquare(0, 2, 2, {}); }},
    };
    for (const Change& change : changes) {
        World changed{4, DRAW_SIZE, DRAW_SIZE, 25, heights.data(), &rasteriser};
        RecordingSceneDrawer drawnChanged{rasteriser};
        build(changed);
        changed.Draw(drawnChanged, CAM_X, CAM_Y_HIGH, CAM_Z, PITCH, 0, 3);
        change.apply(changed, models, tile);
        drawnChanged.m_log.clear();
        changed.Draw(drawnChanged, CAM_X, CAM_Y_HIGH, CAM_Z, PITCH, 0, 3);
        const std::vector<uint64_t> changedTypecodes(changed.GetDrawnTypecodes().begin(),
                                                     changed.GetDrawnTypecodes().end());

        // The same squares put into a new World, whose slots are then made
        // once from what the squares hold now.
        World fresh{4, DRAW_SIZE, DRAW_SIZE, 25, heights.data(), &rasteriser};
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < DRAW_SIZE; ++x) {
                for (int32_t z = 0; z < DRAW_SIZE; ++z) {
                    fresh.SetSquare(level, x, z, changed.GetSquare(level, x, z));
                }
            }
        }
        RecordingSceneDrawer drawnFresh{rasteriser};
        fresh.Draw(drawnFresh, CAM_X, CAM_Y_HIGH, CAM_Z, PITCH, 0, 3);

        EXPECT_TRUE(drawnChanged.m_log == drawnFresh.m_log) << change.what;
        const std::vector<uint64_t> freshTypecodes(fresh.GetDrawnTypecodes().begin(), fresh.GetDrawnTypecodes().end());
        EXPECT_EQ(changedTypecodes, freshTypecodes) << change.what;
    }
}

TEST(WorldSquareTest, ASquareIsRefusedInAnotherSquaresSlot)
{
    World world{2, 8, 8, 25, nullptr, nullptr};
    world.SetSquare(0, 3, 4, vmk::make_shared<Square>(0, 4, 3));
    EXPECT_FALSE(world.GetSquare(0, 3, 4));
    const auto square = vmk::make_shared<Square>(1, 3, 4);
    world.SetSquare(1, 3, 4, square);
    EXPECT_EQ(world.GetSquare(1, 3, 4), square);
}

} // namespace
