#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareImageCache.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapArea.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaData.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/content/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using namespace zun::testcontent;

constexpr int32_t WORLD_MAP_ARCHIVE = 19;
constexpr int32_t DETAILS = 0;
constexpr int32_t COMPOSITE_MAP = 1;
constexpr int32_t COMPOSITE_TEXTURE = 2;

std::vector<std::string> g_areaWarnings;

class RenderedMapAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_areaWarnings.clear();
        m_previous = SetWorldMapLogSink([](const char* message) { g_areaWarnings.emplace_back(message); });
        m_archive.Group(DETAILS).name = "details";
        m_archive.Group(COMPOSITE_MAP).name = "compositemap";
        m_archive.Group(COMPOSITE_TEXTURE).name = "compositetexture";
    }
    void TearDown() override { SetWorldMapLogSink(m_previous); }

    // An area named "surface" (file 5 of "details") over map squares 30..35
    // x 40..41, with the given composite map.
    void AddArea(const Bytes& compositeMap, std::vector<Bytes> subareas = {})
    {
        AreaRecordFields fields;
        fields.name = "surface";
        fields.backgroundColour = 0x123456;
        fields.subareas = subareas.empty() ? std::vector<Bytes>{SquareRangeSubareaRecord(0, 1, 50, 50, 55, 51, 30,
                                                                                          40, 35, 41)}
                                           : subareas;
        m_archive.AddFile(DETAILS, 5, AreaRecord(fields), "surface");
        m_archive.AddFile(COMPOSITE_MAP, 0, compositeMap, "surface");
    }

    Xr4& Open()
    {
        m_pLoader = std::make_unique<MemoryLoader>();
        m_pLoader->AddArchive(WORLD_MAP_ARCHIVE, m_archive);
        m_pLoader->SetMasterIndexFromIndexes();
        Xr4* pArchive = m_pLoader->Open(WORLD_MAP_ARCHIVE);
        m_pLoader->Update();
        EXPECT_TRUE(pArchive->HasIndex());
        return *pArchive;
    }

    ArchiveBuilder m_archive;
    std::unique_ptr<MemoryLoader> m_pLoader;
    WorldMapLogSink m_previous = nullptr;
};

Bytes PlacedSquare(uint16_t x, uint16_t z)
{
    SquareEntryFields fields;
    fields.mapSquareX = x;
    fields.mapSquareZ = z;
    return SquareEntry(fields);
}

Bytes PlacedZone(uint16_t x, uint16_t z, uint8_t zoneX)
{
    ZoneEntryFields fields;
    fields.mapSquareX = x;
    fields.mapSquareZ = z;
    fields.mapZoneX = zoneX;
    return ZoneEntry(fields);
}

TEST_F(RenderedMapAreaTest, ALoadLaysOutTheGridFromTheBoundsAndPlacesEveryPiece)
{
    // Squares at (30, 40) and (35, 41); zones at (31, 40), twice, and (33,
    // 41); an icon in square (32, 41).
    AddArea(CompositeMap({PlacedSquare(30, 40), PlacedSquare(35, 41)},
                         {PlacedZone(31, 40, 0), PlacedZone(33, 41, 2), PlacedZone(31, 40, 5)},
                         {ElementEntry({0, (32 * 64 + 1) << 14 | (41 * 64 + 2), 0})}));
    m_archive.AddFile(COMPOSITE_TEXTURE, 0, WriteRgbaPng(3, 2, PatternPixels(3, 2, 9)), "surface");
    m_archive.Group(7).name = "surface";
    m_archive.AddFile(7, 0, BytesOf("labels"), "labels");
    Xr4& archive = Open();

    RenderedMapArea area(nullptr);
    area.Load(archive, "surface", true);
    ASSERT_TRUE(area.IsLoaded());
    EXPECT_EQ(area.GetGridColumns(), 6);
    EXPECT_EQ(area.GetGridRows(), 2);
    EXPECT_EQ(area.GetAreaTileOriginX(), 1920);
    EXPECT_EQ(area.GetAreaTileOriginZ(), 2560);
    EXPECT_EQ(area.GetAreaTileWidth(), 384);
    EXPECT_EQ(area.GetAreaTileHeight(), 128);
    EXPECT_EQ(area.GetAreaData()->m_metadata.m_id, 5);
    for (int32_t column = 0; column < 6; ++column) {
        for (int32_t row = 0; row < 2; ++row) {
            const RenderedMapSquare* pSquare = area.GetSquare(column, row);
            ASSERT_NE(pSquare, nullptr);
            EXPECT_EQ(pSquare->GetMapSquareX(), 30 + column);
            EXPECT_EQ(pSquare->GetMapSquareZ(), 40 + row);
            EXPECT_EQ(pSquare->GetBackgroundColour(), 0xff123456u);
            const bool whole = (column == 0 && row == 0) || (column == 5 && row == 1);
            EXPECT_EQ(static_cast<bool>(pSquare->GetSquareData()), whole);
        }
    }
    ASSERT_EQ(area.GetSquare(1, 0)->GetZoneData().size(), 2u);
    EXPECT_EQ(area.GetSquare(1, 0)->GetZoneData()[1]->GetMapZoneX(), 5);
    EXPECT_EQ(area.GetSquare(3, 1)->GetZoneData().size(), 1u);
    EXPECT_TRUE(area.GetSquare(2, 0)->GetZoneData().empty());
    EXPECT_EQ(area.GetSquare(6, 0), nullptr);
    ASSERT_TRUE(area.GetCompositeTexture());
    EXPECT_EQ(area.GetCompositeTexture()->GetWidth(), 3);

    // The archive keeps its index only; a second load does nothing.
    for (const int32_t group : {DETAILS, COMPOSITE_MAP, COMPOSITE_TEXTURE, 7}) {
        EXPECT_FALSE(archive.IsGroupHeld(group)) << group;
    }
    const WorldmapAreaData* pData = area.GetAreaData();
    area.Load(archive, "surface", true);
    EXPECT_EQ(area.GetAreaData(), pData);
    EXPECT_TRUE(g_areaWarnings.empty());
}

TEST_F(RenderedMapAreaTest, ALoadEmptiesTheSquareImageCache)
{
    // Images painted for the last area would be found under the same keys
    // in the new one (the key keeps the low bytes of the square only).
    AddArea(CompositeMap({PlacedSquare(30, 40)}, {}, {}));
    Xr4& archive = Open();
    MapSquareImageCache cache;
    cache.Put(MapSquareImageCache::Key(2, 30, 40), vmk::make_shared<Sprite32>(4, 4), 64);
    cache.Put(MapSquareImageCache::Key(4, 31, 40), vmk::make_shared<Sprite32>(8, 8), 256);
    ASSERT_EQ(cache.GetCount(), 2u);

    RenderedMapArea area(nullptr);
    area.SetImageCache(&cache);
    area.Load(archive, "surface", true);
    ASSERT_TRUE(area.IsLoaded());
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.GetFreeBytes(), cache.GetBudget());
}

TEST_F(RenderedMapAreaTest, AnAreaThatDoesNotLoadStaysUnloadedAndIsNotTriedAgain)
{
    struct Case {
        const char* what;
        bool compositeMap;
        std::vector<Bytes> subareas;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"no composite map", false, {}, "no compositemap file"},
        {"a bad subarea kind", true, {Bytes{9, 0, 1}}, "does not read"},
        {"too wide", true, {SquareSubareaRecord(0, 1, 0, 0, 0, 0), SquareSubareaRecord(0, 1, 0, 0, 4000, 4000)},
         "over the cap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_areaWarnings.clear();
        m_archive = ArchiveBuilder();
        SetUp();
        AddArea(CompositeMap({}, {}, {}), c.subareas);
        if (!c.compositeMap) {
            m_archive.Group(COMPOSITE_MAP).files.clear();
            m_archive.AddFile(COMPOSITE_MAP, 0, CompositeMap({}, {}, {}), "other");
        }
        Xr4& archive = Open();
        RenderedMapArea area(nullptr);
        area.Load(archive, "surface", false);
        EXPECT_FALSE(area.IsLoaded());
        EXPECT_TRUE(area.WasLoadAttempted());
        ASSERT_EQ(g_areaWarnings.size(), 1u);
        EXPECT_NE(g_areaWarnings[0].find(c.warning), std::string::npos) << g_areaWarnings[0];
        area.Load(archive, "surface", false);
        EXPECT_EQ(g_areaWarnings.size(), 1u);
    }
}

TEST_F(RenderedMapAreaTest, SquaresOutsideTheBoundsAreLeftOut)
{
    AddArea(CompositeMap({PlacedSquare(29, 40), PlacedSquare(33, 40), PlacedSquare(36, 42)}, {}, {}));
    Xr4& archive = Open();
    RenderedMapArea area(nullptr);
    area.Load(archive, "surface", false);
    ASSERT_TRUE(area.IsLoaded());
    EXPECT_TRUE(area.GetSquare(3, 0)->GetSquareData());
    EXPECT_FALSE(area.GetSquare(0, 0)->GetSquareData());
    ASSERT_EQ(g_areaWarnings.size(), 1u);
    EXPECT_NE(g_areaWarnings[0].find("2 square entries"), std::string::npos) << g_areaWarnings[0];
}

} // namespace

namespace {

TEST(MapDrawScaleTest, SnapsNearIntegersAndClamps)
{
    struct Case {
        float screen;
        float tiles;
        float scale;
        int32_t integerScale;
        int32_t squareSize;
    };
    for (const Case& k : {Case{500, 124, 4.0f, 4, 256}, Case{500, 334, 500.0f / 334.0f, 2, 95},
                          Case{500, 1000, 1.0f, 1, 64}, Case{500, 50, 8.0f, 8, 512}, Case{500, 0, 8.0f, 8, 512},
                          Case{0, 0, 1.0f, 1, 64}}) {
        const MapDrawScale scale = MapDrawScale::For(k.screen, k.tiles);
        EXPECT_FLOAT_EQ(scale.scale, k.scale) << k.screen << "/" << k.tiles;
        EXPECT_EQ(scale.integerScale, k.integerScale) << k.screen << "/" << k.tiles;
        EXPECT_EQ(scale.squareSize, k.squareSize) << k.screen << "/" << k.tiles;
    }
}

TEST_F(RenderedMapAreaTest, OnlySquaresInTheTileRangeAreVisible)
{
    AddArea(CompositeMap({PlacedSquare(30, 40)}, {}, {}));
    Xr4& archive = Open();
    RenderedMapArea area(nullptr);
    area.Load(archive, "surface", true);
    ASSERT_TRUE(area.IsLoaded());
    struct Case {
        int32_t left, bottom, right, top;
        int32_t firstColumn, firstRow, columns, rows;
    };
    // Ranges relative to square (30, 40); the grid is 6 x 2.
    for (const Case& k : {Case{0, 0, 63, 63, 0, 0, 1, 1}, Case{70, 10, 200, 100, 1, 0, 3, 2},
                          Case{-500, -500, 1000, 1000, 0, 0, 6, 2}, Case{384, 0, 500, 60, 6, 0, 0, 1},
                          Case{-200, -200, -100, -100, 0, 0, -2, -2}}) {
        const MapVisibleRange range = area.GetVisibleRange(k.left, k.bottom, k.right, k.top);
        const bool visible = range.columns > 0 && range.rows > 0;
        EXPECT_EQ(visible, k.columns > 0 && k.rows > 0) << k.left << "," << k.bottom;
        if (visible) {
            EXPECT_EQ(range.firstColumn, k.firstColumn) << k.left;
            EXPECT_EQ(range.firstRow, k.firstRow) << k.left;
            EXPECT_EQ(range.columns, k.columns) << k.left;
            EXPECT_EQ(range.rows, k.rows) << k.left;
        }
    }
    // Outside the area, or without width: nothing drawn, nothing found.
    Pix2D pix;
    Sprite32 target(100, 100);
    pix.SetBuffer(target.GetSharedPixels(), 100, 100);
    area.Draw(-300, -300, -200, -200, 0, 0, 100, 100, pix);
    area.Draw(10, 10, 10, 20, 0, 0, 100, 100, pix);
    for (uint64_t i = 0; i < target.GetPixelCount(); ++i) {
        ASSERT_EQ(target.GetPixels()[i], 0u);
    }
    EXPECT_TRUE(area.ElementsAt(-300, -300, -200, -200, 0, 0, 100, 100, 50, 50).empty());
    EXPECT_TRUE(area.ElementsAt(10, 10, 10, 20, 0, 0, 100, 100, 50, 50).empty());
    EXPECT_TRUE(area.GetElementIndex().empty());
}

} // namespace
