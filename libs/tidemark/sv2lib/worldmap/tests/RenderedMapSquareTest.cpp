#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapLocElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/content/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using namespace zun::testcontent;
using zun::game::Coord;
using zun::tidemark::testing_support::ConfigTypeTest;

constexpr int32_t MAP_DATA_ARCHIVE = 18;

std::vector<std::string> g_squareWarnings;

// Element types: 0 a shop with a one-line label, 1 hidden from the world
// map, 2 a two-line label in text size 1, 3 a label in text size 3.
// Location types: 10 a wall, 11 the shop, 12 type 2, 13 the hidden type,
// 14 variants whose default is 11, 15 an element past the list.
class RenderedMapSquareTest : public ConfigTypeTest {
protected:
    void SetUp() override
    {
        ConfigTypeTest::SetUp();
        g_squareWarnings.clear();
        m_previous = SetWorldMapLogSink([](const char* message) { g_squareWarnings.emplace_back(message); });
        AddElement(0, "Shop", 0, std::nullopt);
        AddElement(1, "Hidden", 0, 0);
        AddElement(2, "Bank<br>Vault", 1, std::nullopt);
        AddElement(3, "Big", 3, std::nullopt);
        AddLoc(10, std::nullopt, std::nullopt);
        AddLoc(11, 0, std::nullopt);
        AddLoc(12, 2, std::nullopt);
        AddLoc(13, 1, std::nullopt);
        AddLoc(14, std::nullopt, VariantFields{0xFFFF, 0xFFFF, 11, {10}});
        AddLoc(15, 65535, std::nullopt);
        const vmk::shared_ptr<PixFont> pFont = PixFont::FromMetrics(TestFontMetrics());
        MapFontTable fonts;
        fonts[0] = pFont;
        fonts[1] = pFont;
        m_pFonts = vmk::make_shared<const MapFontTable>(fonts);
    }
    void TearDown() override
    {
        SetWorldMapLogSink(m_previous);
        ConfigTypeTest::TearDown();
    }

    void AddElement(int32_t id, const char* text, uint8_t textSize, std::optional<uint8_t> flags)
    {
        ClientMapElementFields fields;
        fields.text = text;
        fields.textSize = textSize;
        fields.flags = flags;
        m_archive.Add(ConfigGroups::MAP_ELEMENT, id, ConfigRecord(fields));
    }
    void AddLoc(int32_t id, std::optional<uint16_t> element, std::optional<VariantFields> variants)
    {
        LocFields fields;
        fields.mapElement = element;
        fields.variants = variants;
        m_archive.Add(ConfigGroups::LOC, id, ConfigRecord(fields));
    }

    // Serves the map-data archive and the configuration.
    zun::tidemark::Xr4& OpenMapData()
    {
        m_archive.Loader().AddArchive(MAP_DATA_ARCHIVE, m_mapData);
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pSlot =
            m_archive.Loader().OpenArchive(MAP_DATA_ARCHIVE, false, false, false, &error);
        EXPECT_TRUE(pSlot != nullptr && *pSlot);
        OpenAll();
        for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
            m_archive.Loader().Update();
        }
        EXPECT_TRUE((*pSlot)->HasIndex());
        m_pMapData = *pSlot;
        return *m_pMapData;
    }

    RenderedMapSquare MakeSquare(int32_t x = 3, int32_t z = 4)
    {
        return RenderedMapSquare(x, z, 0xff000000u, m_pFonts);
    }

    ArchiveBuilder m_mapData;
    vmk::shared_ptr<Xr4> m_pMapData;
    vmk::shared_ptr<const MapFontTable> m_pFonts;
    WorldMapLogSink m_previous = nullptr;
};

std::vector<Bytes> Tiles(size_t count, std::initializer_list<std::pair<size_t, Bytes>> placed)
{
    std::vector<Bytes> tiles(count, EmptyTile());
    for (const auto& [pos, tile] : placed) {
        tiles[pos] = tile;
    }
    return tiles;
}

Bytes LocTile(std::vector<std::vector<TileLocation>> levels)
{
    return FullTile(1, std::nullopt, levels);
}

vmk::shared_ptr<MapSquareData> SquarePiece(int32_t group, int32_t levelCount = 2)
{
    vmk::shared_ptr<MapSquareData> pSquare = vmk::make_shared<MapSquareData>();
    pSquare->SetPlacement(50, 51, 3, 4, 1, levelCount);
    pSquare->SetDataLocation(group, 0);
    return pSquare;
}

TEST_F(RenderedMapSquareTest, OneElementPerTileFromTheFirstLocationThatShowsOne)
{
    // Tile (0, 1): a wall at level 0 and the shop at level 1. Tile (0, 2):
    // type 2 then the shop on level 0. Tile (0, 3): the hidden type. Tile
    // (1, 0): variants. Tile (1, 1): an element past the list.
    m_mapData.AddFile(0, 0,
                      SquareAreaEntry(3, 4, Tiles(4096, {{1, LocTile({{{10, 0, 0}}, {{11, 10, 0}}})},
                                                         {2, LocTile({{{12, 10, 0}, {11, 10, 0}}})},
                                                         {3, LocTile({{{13, 10, 0}}})},
                                                         {64, LocTile({{{14, 10, 0}}})},
                                                         {65, LocTile({{{15, 10, 0}}})}})));
    Xr4& mapData = OpenMapData();
    RenderedMapSquare square = MakeSquare();
    square.SetSquareData(SquarePiece(0), {});
    zun::ErrorInfo error(true);
    ASSERT_TRUE(square.LoadAreaData(mapData, error));
    const auto& elements = square.GetLocElements();
    ASSERT_EQ(elements.size(), 3u);
    const MapElement& shop = *elements.at(1);
    EXPECT_EQ(shop.GetElementId(), 0);
    EXPECT_EQ(shop.GetMapCoord(), (Coord{1, 3 * 64, 4 * 64 + 1}));
    EXPECT_EQ(shop.GetWorldCoord(), (Coord{2, 50 * 64, 51 * 64 + 1}));
    ASSERT_TRUE(shop.HasLabel());
    EXPECT_EQ(shop.GetLabel()->text, "Shop");
    EXPECT_EQ(elements.at(2)->GetElementId(), 2);
    const MapElement& variant = *elements.at(1 << 14);
    EXPECT_NE(dynamic_cast<const MapLocElement*>(&variant), nullptr);
    EXPECT_EQ(variant.GetId(), 14);
    EXPECT_EQ(variant.GetElementId(), 0);
}

TEST_F(RenderedMapSquareTest, LabelsFollowTheTextSizeAndTheFonts)
{
    OpenAll();
    RenderedMapSquare square = MakeSquare();
    const vmk::unique_ptr<MapLabel> pOneLine = square.CreateLabel(*MapElementType::Get(0));
    ASSERT_TRUE(pOneLine);
    EXPECT_EQ(pOneLine->width, 4 * TEST_FONT_ADVANCE);
    EXPECT_EQ(pOneLine->height, (TEST_FONT_ASCENT + TEST_FONT_DESCENT) / 2);
    EXPECT_EQ(pOneLine->size.minimumZoom, 4);
    // One explicit break: two lines, half of twice the line height.
    const vmk::unique_ptr<MapLabel> pTwoLines = square.CreateLabel(*MapElementType::Get(2));
    ASSERT_TRUE(pTwoLines);
    EXPECT_EQ(pTwoLines->width, 5 * TEST_FONT_ADVANCE);
    EXPECT_EQ(pTwoLines->height, TEST_FONT_ASCENT + TEST_FONT_DESCENT);
    EXPECT_EQ(pTwoLines->size.fontKey, 1);
    EXPECT_FALSE(square.CreateLabel(*MapElementType::Get(3)));

    MapFontTable noBaseFont;
    noBaseFont[1] = m_pFonts->at(1);
    const RenderedMapSquare withoutFontZero(3, 4, 0, vmk::make_shared<const MapFontTable>(noBaseFont));
    EXPECT_FALSE(withoutFontZero.CreateLabel(*MapElementType::Get(2)));
}

TEST_F(RenderedMapSquareTest, IconsGoToTheirSquareWhenTheirTypeShowsOnTheMap)
{
    OpenAll();
    const auto icon = [](int32_t element, int32_t x, int32_t z) {
        return vmk::make_shared<MapIconElement>(Coord{0, x, z}, Coord{}, element, nullptr);
    };
    const vmk::vector<vmk::shared_ptr<MapIconElement>> icons = {
        icon(0, 3 * 64 + 5, 4 * 64 + 6), icon(1, 3 * 64, 4 * 64), icon(0, 4 * 64, 4 * 64), icon(99, 3 * 64, 4 * 64)};
    RenderedMapSquare square = MakeSquare();
    square.SetZoneData({}, icons);
    ASSERT_EQ(square.GetIconElements().size(), 1u);
    const MapIconElement& placed = *square.GetIconElements()[0];
    EXPECT_EQ(placed.GetMapCoord(), (Coord{0, 3 * 64 + 5, 4 * 64 + 6}));
    EXPECT_EQ(placed.GetWorldCoord(), placed.GetMapCoord());
    ASSERT_TRUE(placed.HasLabel());
    EXPECT_TRUE(square.HasNothingToPaint());
}

TEST_F(RenderedMapSquareTest, ZonesLoadTogetherAndPlaceTheirElementsFromTheirSource)
{
    // Zone A: source zone (2, 3) of square (50, 51) at map zone (6, 1);
    // its tile (1, 2) holds the shop. Zone B's entry is for another zone.
    m_mapData.AddFile(0, 0, ZoneAreaEntry(3, 4, 6, 1, Tiles(64, {{1 * 8 + 2, LocTile({{{11, 10, 0}}})}})));
    m_mapData.AddFile(1, 0, ZoneAreaEntry(3, 4, 0, 0, Tiles(64, {})));
    Xr4& mapData = OpenMapData();
    vmk::vector<vmk::shared_ptr<MapZoneData>> zones;
    for (const int32_t group : {0, 1}) {
        vmk::shared_ptr<MapZoneData> pZone = vmk::make_shared<MapZoneData>();
        pZone->SetPlacement(50, 51, 3, 4, 0, 1);
        pZone->SetZones(2, 3, group == 0 ? 6 : 5, 1);
        pZone->SetDataLocation(group, 0);
        zones.push_back(pZone);
    }
    RenderedMapSquare square = MakeSquare();
    square.SetZoneData(zones, {});
    zun::ErrorInfo error(true);
    EXPECT_FALSE(square.LoadAreaData(mapData, error));
    EXPECT_TRUE(error.HasError());
    EXPECT_EQ(g_squareWarnings.size(), 1u);
    // The failed zone is left out from now on; the other one paints.
    zun::ErrorInfo again(true);
    ASSERT_TRUE(square.LoadAreaData(mapData, again));
    EXPECT_FALSE(again.HasError());
    EXPECT_EQ(g_squareWarnings.size(), 1u);
    EXPECT_FALSE(square.HasNothingToPaint());
    const int32_t x = 6 * 8 + 1;
    const int32_t z = 1 * 8 + 2;
    ASSERT_EQ(square.GetLocElements().count((x << 14) | z), 1u);
    const MapElement& shop = *square.GetLocElements().at((x << 14) | z);
    EXPECT_EQ(shop.GetMapCoord(), (Coord{0, 3 * 64 + x, 4 * 64 + z}));
    // Counted once from the source zone, not also from the map zone.
    EXPECT_EQ(shop.GetWorldCoord(), (Coord{0, 50 * 64 + 2 * 8 + 1, 51 * 64 + 3 * 8 + 2}));
}

TEST_F(RenderedMapSquareTest, ASquareWaitsForItsGroupAndLeavesOutAnEntryThatDoesNotRead)
{
    m_mapData.AddFile(0, 0, SquareAreaEntry(3, 4, Tiles(4096, {{7, SimpleTile(3)}})));
    m_mapData.AddFile(1, 0, SquareAreaEntry(3, 4, Tiles(100, {})));
    Xr4& mapData = OpenMapData();
    m_archive.Loader().RemoveContainer(MAP_DATA_ARCHIVE, 0);
    m_archive.Loader().SetImmediate(false);

    RenderedMapSquare waiting = MakeSquare();
    const vmk::shared_ptr<MapSquareData> pWaiting = SquarePiece(0);
    waiting.SetSquareData(pWaiting, {});
    zun::ErrorInfo error(true);
    EXPECT_FALSE(waiting.LoadAreaData(mapData, error));
    m_archive.Loader().SetContainer(MAP_DATA_ARCHIVE, 0, m_mapData.GroupContainer(0));
    m_archive.Loader().Update();
    EXPECT_TRUE(waiting.LoadAreaData(mapData, error));
    EXPECT_EQ(pWaiting->GetUnderlay(7), 3);
    pWaiting->ReleaseLayers();
    EXPECT_FALSE(pWaiting->IsLoaded());
    EXPECT_EQ(pWaiting->GetUnderlay(7), 0);

    // A cut entry (100 tiles) does not stop the program: the square has
    // nothing to paint, warned once.
    m_archive.Loader().SetImmediate(true);
    RenderedMapSquare broken = MakeSquare();
    broken.SetSquareData(SquarePiece(1), {});
    for (int i = 0; i < 3; ++i) {
        zun::ErrorInfo brokenError(true);
        EXPECT_FALSE(broken.LoadAreaData(mapData, brokenError));
    }
    EXPECT_TRUE(broken.HasNothingToPaint());
    EXPECT_EQ(g_squareWarnings.size(), 1u);
}

} // namespace
