#pragma once
// A world map's content for painting and drawing tests: configuration with
// two overlay colours, walls, map-scene locations and element types, the
// map-data archive (18), the ground images (20, one 64 x 64 colour for group
// 0) and the map-scene sprites.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/MapShapeMasks.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareImageCache.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/content/WorldMapWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::tidemark::worldmap_test {

using namespace zun::testcontent;

inline std::vector<std::string> g_paintWarnings;

constexpr uint32_t BACKGROUND = 0xff102030;
constexpr uint32_t GROUND = 0xff806040;
constexpr uint32_t GREEN = 0xff00ff00; // overlay 0
constexpr uint32_t BLUE = 0xff0000ff;  // overlay 1
constexpr uint32_t SCENE = 0xffff0000;
// Location types.
constexpr int32_t WALL = 20;
constexpr int32_t DOOR = 21; // an interactive wall
constexpr int32_t SCENE_46 = 22;
constexpr int32_t SCENE_47 = 23;
constexpr int32_t SCENE_PAST_SET = 24;
constexpr int32_t SHOP = 25; // map element 0
// Element 0: a 4 x 4 cyan icon, centred both ways, labelled "Shop" (small).
constexpr int32_t ELEMENT_SPRITE = 5;
constexpr uint32_t ICON = 0xff00ffff;
constexpr int32_t FONT_GROUP = 30;

// The golden form of an ARGB image.
inline zun::golden::Image ToGolden(const Sprite32& image)
{
    zun::golden::Image out;
    out.m_width = uint32_t(image.GetWidth());
    out.m_height = uint32_t(image.GetHeight());
    for (uint64_t i = 0; i < image.GetPixelCount(); ++i) {
        const uint32_t pixel = image.GetPixels()[i];
        out.m_rgba.push_back(uint8_t(pixel >> 16));
        out.m_rgba.push_back(uint8_t(pixel >> 8));
        out.m_rgba.push_back(uint8_t(pixel));
        out.m_rgba.push_back(uint8_t(pixel >> 24));
    }
    return out;
}

class WorldMapPaintTest : public testing_support::ConfigTypeTest {
protected:
    void SetUp() override
    {
        ConfigTypeTest::SetUp();
        g_paintWarnings.clear();
        m_previous = SetWorldMapLogSink([](const char* message) { g_paintWarnings.emplace_back(message); });
        FloorOverlayFields green;
        green.secondaryColour = 0x00ff00;
        m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 0, ConfigRecord(green));
        FloorOverlayFields blue;
        blue.secondaryColour = 0x0000ff;
        m_archive.Add(ConfigGroups::FLOOR_OVERLAY, 1, ConfigRecord(blue));
        AddLoc(WALL, 0, std::nullopt);
        AddLoc(DOOR, 1, std::nullopt);
        AddLoc(SCENE_46, 0, 46);
        AddLoc(SCENE_47, 0, 47);
        AddLoc(SCENE_PAST_SET, 0, 200);
        ClientMapElementFields element;
        element.sprite = ELEMENT_SPRITE;
        element.text = "Shop";
        element.textSize = 0;
        element.textColour = 0xffffff;
        m_archive.Add(ConfigGroups::MAP_ELEMENT, 0, ConfigRecord(element));
        SheetLayout icon;
        icon.fullWidth = 4;
        icon.fullHeight = 4;
        icon.palette = {0x00ffff};
        icon.sprites.push_back(SheetSprite{0, 0, 4, 4, Bytes(16, 1), {}});
        m_sprites.AddFile(ELEMENT_SPRITE, 0, WriteSpriteSheet(icon));
        LocFields shop;
        shop.mapElement = 0;
        m_archive.Add(ConfigGroups::LOC, SHOP, ConfigRecord(shop));
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 64 * 64; ++i) {
            rgba.insert(rgba.end(), {0x80, 0x60, 0x40, 0xff});
        }
        m_ground.AddFile(0, 0, WriteRgbaPng(64, 64, Bytes(rgba.begin(), rgba.end())));
        // A 2 x 2 red map scene, sprite 0 of a sheet in the map-data archive.
        SheetLayout sheet;
        sheet.fullWidth = 2;
        sheet.fullHeight = 2;
        sheet.palette = {0xff0000};
        sheet.sprites.push_back(SheetSprite{0, 0, 2, 2, Bytes{1, 1, 1, 1}, {}});
        m_mapData.AddFile(900, 0, WriteSpriteSheet(sheet));
        // The label font: its sheet beside the icons, its metrics beside
        // the ground images.
        m_sprites.AddFile(FONT_GROUP, 0, TestFontSheet());
        m_ground.AddFile(FONT_GROUP, 0, TestFontMetrics());
    }
    void TearDown() override
    {
        SetWorldMapLogSink(m_previous);
        ConfigTypeTest::TearDown();
    }

    void AddLoc(int32_t id, uint8_t interactive, std::optional<uint16_t> scene)
    {
        LocFields fields;
        fields.interactive = interactive;
        fields.minimapSprite = scene;
        m_archive.Add(ConfigGroups::LOC, id, ConfigRecord(fields));
    }

    vmk::shared_ptr<Xr4> OpenArchive(int32_t id, const ArchiveBuilder& builder)
    {
        m_archive.Loader().AddArchive(id, builder);
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pSlot = m_archive.Loader().OpenArchive(id, false, false, false, &error);
        EXPECT_TRUE(pSlot != nullptr && *pSlot);
        for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
            m_archive.Loader().Update();
        }
        return *pSlot;
    }

    // Opens configuration, map data and ground images; loads the scenes.
    void Open()
    {
        m_pMapData = OpenArchive(18, m_mapData);
        m_pGround = OpenArchive(20, m_ground);
        m_pSprites = OpenArchive(8, m_sprites);
        OpenAll();
        vmk::shared_ptr<PixFont> pFont;
        for (int i = 0; i < 4 && (!pFont || !MapElementType::GetSprite(*MapElementType::Get(0))); ++i) {
            pFont = PixFont::Load(*m_pSprites, *m_pGround, FONT_GROUP, 0);
            m_archive.Loader().Update();
        }
        EXPECT_TRUE(pFont);
        MapFontTable fonts;
        fonts[0] = pFont;
        fonts[1] = pFont;
        fonts[2] = pFont;
        m_pFonts = vmk::make_shared<const MapFontTable>(fonts);
        vmk::shared_ptr<IndexedSprite> pScene;
        for (int i = 0; i < 4 && !pScene; ++i) {
            pScene = IndexedSprite::Load(*m_pMapData, 900, 0);
            m_archive.Loader().Update();
        }
        EXPECT_TRUE(pScene);
        m_scenes.assign(48, nullptr);
        m_scenes[46] = pScene;
        m_scenes[47] = pScene;
    }

    vmk::shared_ptr<MapSquareData> SquarePiece(int32_t levelCount = 2)
    {
        vmk::shared_ptr<MapSquareData> pSquare = vmk::make_shared<MapSquareData>();
        pSquare->SetPlacement(50, 51, 3, 4, 0, levelCount);
        pSquare->SetDataLocation(0, 0);
        return pSquare;
    }

    // Paints until the archives have delivered; the painted image.
    vmk::shared_ptr<Sprite32> Paint(RenderedMapSquare& square, int32_t scale)
    {
        MapShapeMasks masks(scale);
        masks.Build();
        const int32_t key = MapSquareImageCache::Key(scale, square.GetMapSquareX(), square.GetMapSquareZ());
        for (int i = 0; i < 6 && !m_cache.Contains(key); ++i) {
            square.Render(scale, masks, m_scenes, *m_pMapData, *m_pGround, m_cache);
            m_archive.Loader().Update();
        }
        return m_cache.Find(key);
    }

    // A square of one piece whose tiles are `tiles` (4096), painted.
    vmk::shared_ptr<Sprite32> PaintTiles(const std::vector<Bytes>& tiles, int32_t scale, int32_t levels = 2)
    {
        m_mapData.AddFile(0, 0, SquareAreaEntry(3, 4, tiles));
        Open();
        m_pSquare = std::make_unique<RenderedMapSquare>(3, 4, BACKGROUND, m_pFonts);
        m_pSquare->SetSquareData(SquarePiece(levels), {});
        return Paint(*m_pSquare, scale);
    }

    ArchiveBuilder m_mapData;
    ArchiveBuilder m_ground;
    ArchiveBuilder m_sprites;
    vmk::shared_ptr<Xr4> m_pMapData;
    vmk::shared_ptr<Xr4> m_pGround;
    MapSceneSprites m_scenes;
    MapSquareImageCache m_cache;
    vmk::shared_ptr<const MapFontTable> m_pFonts;
    std::unique_ptr<RenderedMapSquare> m_pSquare;
    WorldMapLogSink m_previous = nullptr;
};

// 4096 empty tiles with some placed at x * 64 + z.
inline std::vector<Bytes> Tiles(std::initializer_list<std::pair<int, Bytes>> placed, size_t count = 4096)
{
    std::vector<Bytes> tiles(count, EmptyTile());
    for (const auto& [pos, tile] : placed) {
        tiles[size_t(pos)] = tile;
    }
    return tiles;
}

// A tile without underlay holding one location on level 0.
inline Bytes LocTile(int32_t id, uint8_t shape, uint8_t rotation)
{
    return FullTile(0, std::nullopt, std::vector<std::vector<TileLocation>>{{TileLocation{id, shape, rotation}}});
}

} // namespace zun::tidemark::worldmap_test
