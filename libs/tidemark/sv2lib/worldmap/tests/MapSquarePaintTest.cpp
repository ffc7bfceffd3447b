#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/sv2lib/worldmap/MapElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapGroundImages.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapArea.h"
#include "libs/tidemark/sv2lib/worldmap/tests/WorldMapPaintTestSupport.h"

#include <memory>

namespace {

using namespace zun::tidemark;
using namespace zun::tidemark::worldmap_test;

uint32_t PixelAt(const Sprite32& image, int32_t x, int32_t y)
{
    return image.GetPixels()[uint64_t(y) * uint64_t(image.GetWidth()) + uint64_t(x)];
}

// How many pixels of the rectangle have the colour.
int32_t CountIn(const Sprite32& image, int32_t left, int32_t top, int32_t size, uint32_t colour)
{
    int32_t count = 0;
    for (int32_t y = top; y < top + size; ++y) {
        for (int32_t x = left; x < left + size; ++x) {
            count += PixelAt(image, x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

TEST(MapShapeMasksTest, ShapesPickTheirMasksAndTriangles)
{
    MapShapeMasks masks(8);
    masks.Build();
    ASSERT_TRUE(masks.IsBuilt());
    struct Case {
        int32_t shape;
        int32_t rotation;
        int32_t index;
    };
    for (const Case& k : {Case{1, 0, 0}, Case{1, 1, 8}, Case{8, 3, 31}, Case{9, 0, 8}, Case{9, 3, 0},
                          Case{10, 0, 24}, Case{11, 0, 31}, Case{11, 1, 7}, Case{12, 0, -1}, Case{0, 0, -1}}) {
        EXPECT_EQ(MapShapeMasks::MaskIndex(k.shape, k.rotation), k.index) << k.shape << "/" << k.rotation;
    }
    // Base 0, rotation 0: the lower-left triangle with its diagonal.
    const vmk::vector<uint8_t>& lowerLeft = masks.GetMask(0);
    int32_t covered = 0;
    for (const uint8_t byte : lowerLeft) {
        covered += byte == 255 ? 1 : 0;
    }
    EXPECT_EQ(covered, 36);
    EXPECT_EQ(lowerLeft[0], 255);     // top-left
    EXPECT_EQ(lowerLeft[7], 0);       // top-right
    EXPECT_EQ(lowerLeft[7 * 8], 255); // bottom-left
    // A built set is kept.
    const uint8_t* pBefore = masks.GetMask(5).data();
    masks.Build();
    EXPECT_EQ(masks.GetMask(5).data(), pBefore);
}

TEST(MapSquareImageCacheTest, KeepsTheBudgetAndTrimsOnlyUnheldStaleImages)
{
    MapSquareImageCache cache;
    const uint64_t fourMiB = 4u << 20;
    auto image = [] { return vmk::make_shared<Sprite32>(1, 1); };
    for (int32_t i = 0; i < 9; ++i) {
        cache.Put(MapSquareImageCache::Key(16, i, 0), image(), fourMiB);
    }
    EXPECT_EQ(cache.GetCount(), 9u);
    EXPECT_EQ(cache.GetFreeBytes(), 0u);
    // A find makes square 0 the newest, so the tenth evicts square 1.
    EXPECT_TRUE(cache.Find(MapSquareImageCache::Key(16, 0, 0)));
    cache.Put(MapSquareImageCache::Key(16, 9, 0), image(), fourMiB);
    EXPECT_EQ(cache.GetCount(), 9u);
    EXPECT_TRUE(cache.Contains(MapSquareImageCache::Key(16, 0, 0)));
    EXPECT_FALSE(cache.Contains(MapSquareImageCache::Key(16, 1, 0)));
    // The same key replaces its entry.
    cache.Put(MapSquareImageCache::Key(16, 9, 0), image(), fourMiB);
    EXPECT_EQ(cache.GetCount(), 9u);
    // Bigger than the whole budget: not cached, warned, nothing evicted.
    std::vector<std::string> warnings;
    static std::vector<std::string>* s_pWarnings = nullptr;
    s_pWarnings = &warnings;
    const WorldMapLogSink previous = SetWorldMapLogSink([](const char* m) { s_pWarnings->emplace_back(m); });
    cache.Put(77, image(), MapSquareImageCache::DEFAULT_BUDGET + 1);
    SetWorldMapLogSink(previous);
    EXPECT_FALSE(cache.Contains(77));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(cache.GetCount(), 9u);

    // Trimming: one image held by a drawer, one used every frame.
    cache.Clear();
    EXPECT_EQ(cache.GetFreeBytes(), MapSquareImageCache::DEFAULT_BUDGET);
    cache.Put(1, image(), 100);
    cache.Put(2, image(), 100);
    cache.Put(3, image(), 100);
    const vmk::shared_ptr<Sprite32> pHeld = cache.Find(2);
    for (int frame = 0; frame < 4; ++frame) {
        cache.Trim();
        cache.Find(3);
    }
    EXPECT_EQ(cache.GetCount(), 3u); // four frames untouched: kept
    cache.Trim();
    cache.Find(3);
    EXPECT_FALSE(cache.Contains(1)); // five frames, only the cache held it
    EXPECT_TRUE(cache.Contains(2));  // held elsewhere
    EXPECT_TRUE(cache.Contains(3));  // used in the current frame
    EXPECT_EQ(cache.GetFreeBytes(), MapSquareImageCache::DEFAULT_BUDGET - 200);
}

TEST_F(WorldMapPaintTest, OnlyZoneZeroZeroPaintsTheBottomLeftTiles)
{
    m_mapData.AddFile(0, 0, ZoneAreaEntry(3, 4, 0, 0, std::vector<Bytes>(64, SimpleTile(1))));
    Open();
    vmk::shared_ptr<MapZoneData> pZone = vmk::make_shared<MapZoneData>();
    pZone->SetPlacement(50, 51, 3, 4, 0, 1);
    pZone->SetZones(2, 3, 0, 0);
    pZone->SetDataLocation(0, 0);
    RenderedMapSquare square(3, 4, BACKGROUND, m_pFonts);
    square.SetZoneData({pZone}, {});
    const vmk::shared_ptr<Sprite32> pImage = Paint(square, 1);
    ASSERT_TRUE(pImage);
    EXPECT_EQ(CountIn(*pImage, 0, 56, 8, GROUND), 64);
    EXPECT_EQ(CountIn(*pImage, 0, 0, 64, BACKGROUND), 64 * 64 - 64);
    EXPECT_FALSE(pZone->IsLoaded()); // released after painting
    EXPECT_TRUE(zun::golden::MatchesGolden("worldmap/zone-0-0", ToGolden(*pImage), 0));
}

TEST_F(WorldMapPaintTest, PartialOverlaysFollowTheirMasks)
{
    // Top row: tile x 0 shape 1 rotation 0, tile x 1 shape 1 rotation 1,
    // tile x 2 a full level-0 overlay with a level-1 shape 1 over it, tile
    // x 3 an unknown shape (12), painted whole.
    const std::vector<Bytes> tiles =
        Tiles({{0 * 64 + 63, FullTile(1, std::vector<TileOverlay>{{1, 1, 0}}, std::nullopt)},
               {1 * 64 + 63, FullTile(1, std::vector<TileOverlay>{{1, 1, 1}}, std::nullopt)},
               {2 * 64 + 63, FullTile(1, std::vector<TileOverlay>{{1, 0, 0}, {2, 1, 0}}, std::nullopt)},
               {3 * 64 + 63, FullTile(1, std::vector<TileOverlay>{{2, 12, 0}}, std::nullopt)}});
    const vmk::shared_ptr<Sprite32> pImage = PaintTiles(tiles, 8);
    ASSERT_TRUE(pImage);
    EXPECT_EQ(CountIn(*pImage, 0, 0, 8, GREEN), 36);
    EXPECT_EQ(CountIn(*pImage, 0, 0, 8, GROUND), 28);
    EXPECT_EQ(PixelAt(*pImage, 0, 7), GREEN); // lower left
    EXPECT_EQ(PixelAt(*pImage, 7, 0), GROUND);
    EXPECT_EQ(CountIn(*pImage, 8, 0, 8, GREEN), 36);
    EXPECT_EQ(PixelAt(*pImage, 8, 0), GREEN); // upper left
    EXPECT_EQ(PixelAt(*pImage, 15, 7), GROUND);
    // The level-0 overlay stays outside the level-1 shape.
    EXPECT_EQ(CountIn(*pImage, 16, 0, 8, BLUE), 36);
    EXPECT_EQ(CountIn(*pImage, 16, 0, 8, GREEN), 28);
    EXPECT_EQ(CountIn(*pImage, 24, 0, 8, BLUE), 64);
    EXPECT_EQ(g_paintWarnings.size(), 1u);
    EXPECT_TRUE(zun::golden::MatchesGolden("worldmap/overlay-shapes", ToGolden(*pImage), 0));
}

TEST_F(WorldMapPaintTest, WallsAndCornerPostsDrawTheirEdges)
{
    // Top row at scale 4: a corner post of rotation 2, a wall of rotation 1
    // (north edge), a door of rotation 2 (east edge, red), a corner wall of
    // rotation 3 (south grey, then west in its colour), a diagonal.
    const std::vector<Bytes> tiles = Tiles({{0 * 64 + 63, LocTile(WALL, 3, 2)},
                                            {1 * 64 + 63, LocTile(WALL, 0, 1)},
                                            {2 * 64 + 63, LocTile(DOOR, 0, 2)},
                                            {3 * 64 + 63, LocTile(DOOR, 2, 3)},
                                            {4 * 64 + 63, LocTile(WALL, 9, 0)}});
    const vmk::shared_ptr<Sprite32> pImage = PaintTiles(tiles, 4);
    ASSERT_TRUE(pImage);
    constexpr uint32_t GREY = 0xffcccccc;
    constexpr uint32_t RED = 0xffcc0000;
    EXPECT_EQ(CountIn(*pImage, 0, 0, 4, GREY), 1);
    EXPECT_EQ(PixelAt(*pImage, 3, 3), GREY);
    EXPECT_EQ(CountIn(*pImage, 4, 0, 4, GREY), 4);
    EXPECT_EQ(PixelAt(*pImage, 4, 0), GREY);
    EXPECT_EQ(PixelAt(*pImage, 7, 0), GREY);
    EXPECT_EQ(CountIn(*pImage, 8, 0, 4, RED), 4);
    EXPECT_EQ(PixelAt(*pImage, 11, 0), RED);
    EXPECT_EQ(PixelAt(*pImage, 12, 3), RED); // west edge drawn last
    EXPECT_EQ(PixelAt(*pImage, 15, 3), GREY);
    EXPECT_EQ(PixelAt(*pImage, 16, 3), GREY); // even rotation: bottom-left up
    EXPECT_EQ(PixelAt(*pImage, 19, 0), GREY);
    EXPECT_EQ(CountIn(*pImage, 16, 0, 4, GREY), 4);
    EXPECT_TRUE(zun::golden::MatchesGolden("worldmap/walls", ToGolden(*pImage), 0));
}

TEST_F(WorldMapPaintTest, MapScenesCoverTheirNeighbours)
{
    // At scale 2: scene 46 drawn 5 x 5, scene 47 4 x 4, one past the set
    // left out with a warning.
    const std::vector<Bytes> tiles = Tiles({{0 * 64 + 63, LocTile(SCENE_46, 10, 0)},
                                            {4 * 64 + 63, LocTile(SCENE_47, 22, 0)},
                                            {8 * 64 + 63, LocTile(SCENE_PAST_SET, 10, 0)}});
    const vmk::shared_ptr<Sprite32> pImage = PaintTiles(tiles, 2);
    ASSERT_TRUE(pImage);
    EXPECT_EQ(CountIn(*pImage, 0, 0, 6, SCENE), 25);
    EXPECT_EQ(CountIn(*pImage, 8, 0, 6, SCENE), 16);
    EXPECT_EQ(CountIn(*pImage, 16, 0, 6, SCENE), 0);
    EXPECT_EQ(g_paintWarnings.size(), 1u);
    EXPECT_TRUE(zun::golden::MatchesGolden("worldmap/map-scenes", ToGolden(*pImage), 0));
}

TEST_F(WorldMapPaintTest, NothingIsPaintedUntilTheGroundImageArrives)
{
    m_mapData.AddFile(0, 0, SquareAreaEntry(3, 4, Tiles({})));
    Open();
    RenderedMapSquare square(3, 4, BACKGROUND, m_pFonts);
    square.SetSquareData(SquarePiece(), {});
    MapShapeMasks masks(1);
    masks.Build();
    // The first attempt asks for the ground group; it arrives on update.
    square.Render(1, masks, m_scenes, *m_pMapData, *m_pGround, m_cache);
    EXPECT_EQ(m_cache.GetCount(), 0u);
    m_archive.Loader().Update();
    square.Render(1, masks, m_scenes, *m_pMapData, *m_pGround, m_cache);
    EXPECT_EQ(m_cache.GetCount(), 1u);
    EXPECT_EQ(square.m_scale, 1);
    // Cached: the tile data are not read again.
    square.Render(1, masks, m_scenes, *m_pMapData, *m_pGround, m_cache);
    EXPECT_FALSE(square.GetSquareData()->IsLoaded());
}

// An area of one square, (3, 4), of ground with a green tile (0, 0), drawn
// into a 500 x 500 target: over 124 tiles the square is painted at scale 4
// and copied whole; over 334 tiles (1.497 pixels a tile) it is painted at
// scale 2 and drawn scaled down to 95 x 95.
// An area "surface" of one square, (3, 4), whose tiles are `tiles`.
class WorldMapAreaPaintTest : public WorldMapPaintTest {
protected:
    void LoadArea(const std::vector<Bytes>& tiles)
    {
        m_mapData.AddFile(0, 0, SquareAreaEntry(3, 4, tiles));
        ArchiveBuilder& world = m_world;
        world.Group(0).name = "details";
        world.Group(1).name = "compositemap";
        AreaRecordFields fields;
        fields.name = "surface";
        fields.backgroundColour = int32_t(BACKGROUND & 0xffffff);
        fields.subareas = {SquareRangeSubareaRecord(0, 2, 50, 51, 50, 51, 3, 4, 3, 4)};
        world.AddFile(0, 5, AreaRecord(fields), "surface");
        SquareEntryFields square;
        square.levelCount = 2;
        square.sourceSquareX = 50;
        square.sourceSquareZ = 51;
        square.mapSquareX = 3;
        square.mapSquareZ = 4;
        world.AddFile(1, 0, CompositeMap({SquareEntry(square)}, {}, {}), "surface");
        const vmk::shared_ptr<Xr4> pWorld = OpenArchive(19, world);
        Open();
        for (int i = 0; i < 4; ++i) {
            pWorld->RequestGroup(0);
            pWorld->RequestGroup(1);
            m_archive.Loader().Update();
        }
        m_pArea = std::make_unique<RenderedMapArea>(m_pFonts, nullptr, m_pMapData.get(), m_pGround.get());
        m_pArea->SetImageCache(&m_cache);
        m_pArea->Load(*pWorld, "surface", true);
        ASSERT_TRUE(m_pArea->IsLoaded());
    }

    ArchiveBuilder m_world;
    std::unique_ptr<RenderedMapArea> m_pArea;
};

TEST_F(WorldMapAreaPaintTest, TheAreaDrawsItsPaintedSquaresAtTheSnappedScale)
{
    std::vector<Bytes> tiles(4096, SimpleTile(1));
    tiles[0] = SimpleTile(1, 1);
    LoadArea(tiles);
    ASSERT_FALSE(HasFatalFailure());
    RenderedMapArea& area = *m_pArea;

    struct Case {
        int32_t left, right, scale, size;
    };
    for (const Case& c : {Case{-20, 104, 4, 256}, Case{-135, 199, 2, 95}}) {
        SCOPED_TRACE(c.right - c.left);
        auto pTarget = vmk::make_shared<Sprite32>(500, 500);
        Pix2D pix;
        pix.SetBuffer(pTarget->GetSharedPixels(), 500, 500);
        const int32_t key = MapSquareImageCache::Key(c.scale, 3, 4);
        for (int i = 0; i < 6 && !m_cache.Contains(key); ++i) {
            area.Draw(c.left, c.left, c.right, c.right, 0, 0, 500, 500, pix);
            m_archive.Loader().Update();
        }
        ASSERT_TRUE(m_cache.Contains(key));
        area.Draw(c.left, c.left, c.right, c.right, 0, 0, 500, 500, pix);
        const int32_t ground = CountIn(*pTarget, 0, 0, 500, GROUND);
        const int32_t green = CountIn(*pTarget, 0, 0, 500, GREEN);
        EXPECT_EQ(ground + green, c.size * c.size) << "the square alone, at its drawn size";
        // The green tile is the square's bottom-left corner.
        const int32_t x = -c.left * c.size / 64;
        const int32_t y = 500 - (64 - c.left) * c.size / 64;
        EXPECT_EQ(PixelAt(*pTarget, x, y + c.size - 1), GREEN);
        EXPECT_EQ(PixelAt(*pTarget, x + c.size - 1, y), GROUND);
        EXPECT_EQ(PixelAt(*pTarget, x - 1, y), 0u);
        if (c.scale == 4) {
            EXPECT_EQ(green, 16);
        }
    }
}

// A location whose variants are the shop (element 0) and a location without
// an element: once the player's variable selects the second, a refresh
// leaves its element with id -1, which the index leaves out.
TEST_F(WorldMapAreaPaintTest, AnElementWithoutAnIdIsNeverIndexed)
{
    constexpr int32_t VARIABLE_SHOP = 40;
    constexpr int32_t PLAIN = 41;
    AddLoc(PLAIN, 0, std::nullopt);
    LocFields variable;
    variable.variants = VariantFields{0xFFFF, 5, std::nullopt, {uint16_t(SHOP), uint16_t(PLAIN)}};
    m_archive.Add(ConfigGroups::LOC, VARIABLE_SHOP, ConfigRecord(variable));
    VarpValueArray values{};
    SetVarpValues(&values);
    LoadArea(Tiles({{5 * 64 + 6, LocTile(VARIABLE_SHOP, 10, 0)}}));
    ASSERT_FALSE(HasFatalFailure());
    auto pTarget = vmk::make_shared<Sprite32>(256, 256);
    Pix2D pix;
    pix.SetBuffer(pTarget->GetSharedPixels(), 256, 256);
    for (int i = 0; i < 6 && !m_cache.Contains(MapSquareImageCache::Key(4, 3, 4)); ++i) {
        m_pArea->Draw(0, 0, 64, 64, 0, 0, 256, 256, pix);
        m_archive.Loader().Update();
    }
    const RenderedMapSquare& square = *m_pArea->GetSquare(0, 0);
    ASSERT_EQ(square.GetLocElements().size(), 1u);
    const MapElement& element = *square.GetLocElements().begin()->second;
    EXPECT_EQ(element.GetElementId(), 0);
    ASSERT_EQ(m_pArea->GetElementIndex().size(), 1u);

    values[5] = 1;
    const vmk::unordered_set<int32_t> none;
    m_pArea->DrawElements(0, 0, 64, 64, 0, 0, 256, 256, none, none, 0, 50, true, pix);
    EXPECT_EQ(element.GetElementId(), -1);
    EXPECT_TRUE(m_pArea->GetElementIndex().empty());
    EXPECT_TRUE(m_pArea->ElementsAt(0, 0, 64, 64, 0, 0, 256, 256, 6 * 4 + 2, 256 - 6 * 4 - 2).empty());
    SetVarpValues(nullptr);
}

// Ground images are decoded once per group and kept within their budget,
// least recently used dropped first; a group that has not arrived yet is
// asked for again at the next painting.
TEST_F(WorldMapPaintTest, GroundImagesAreDecodedOncePerGroupWithinTheirBudget)
{
    std::vector<uint8_t> white(64 * 64 * 4, 0xff);
    m_ground.AddFile(7, 0, WriteRgbaPng(64, 64, Bytes(white.begin(), white.end())));
    Open();
    MapGroundImages grounds(64 * 64 * 4);
    SharedPixelArray first;
    for (int i = 0; i < 4 && !first.m_pixels; ++i) {
        first = grounds.Get(*m_pGround, 0);
        m_archive.Loader().Update();
    }
    ASSERT_TRUE(first.m_pixels);
    EXPECT_EQ(first.m_count, 4096u);
    EXPECT_EQ(grounds.GetCount(), 1u);
    EXPECT_EQ(grounds.Get(*m_pGround, 0).m_pixels, first.m_pixels) << "not decoded again";

    SharedPixelArray other;
    for (int i = 0; i < 4 && !other.m_pixels; ++i) {
        other = grounds.Get(*m_pGround, 7);
        m_archive.Loader().Update();
    }
    ASSERT_TRUE(other.m_pixels);
    EXPECT_EQ((*other.m_pixels)[0], 0xffffffffu);
    EXPECT_EQ(grounds.GetCount(), 1u) << "the budget holds one image";
    EXPECT_EQ(grounds.GetBytes(), 64u * 64u * 4u);
    EXPECT_NE(grounds.Get(*m_pGround, 0).m_pixels, first.m_pixels) << "dropped, so decoded again";

    // A group the archive does not have: no pixels, a final answer.
    EXPECT_FALSE(grounds.Get(*m_pGround, 99).m_pixels);
    EXPECT_EQ(grounds.GetCount(), 2u);
}

// Painting again (another scale) reads the tile data again but keeps the
// elements made from them, so the anchors, the index and the refresh state
// that hang on them stay.
TEST_F(WorldMapPaintTest, APaintingAgainKeepsTheSquaresElements)
{
    ASSERT_TRUE(PaintTiles(Tiles({{5 * 64 + 6, LocTile(SHOP, 10, 0)}}), 1));
    ASSERT_EQ(m_pSquare->GetLocElements().size(), 1u);
    const MapElement* pElement = m_pSquare->GetLocElements().begin()->second.get();
    ASSERT_TRUE(Paint(*m_pSquare, 2));
    ASSERT_EQ(m_pSquare->GetLocElements().size(), 1u);
    EXPECT_EQ(m_pSquare->GetLocElements().begin()->second.get(), pElement);
    EXPECT_FALSE(m_pSquare->GetSquareData()->IsLoaded()) << "released after painting";
}

// A square keeps the image it is drawn from while it is on screen, so the
// draw looks nothing up; once off screen only the cache holds the image,
// and trims it.
TEST_F(WorldMapAreaPaintTest, SquaresHoldTheirImagesOnlyWhileOnScreen)
{
    LoadArea(std::vector<Bytes>(4096, SimpleTile(1)));
    ASSERT_FALSE(HasFatalFailure());
    auto pTarget = vmk::make_shared<Sprite32>(256, 256);
    Pix2D pix;
    pix.SetBuffer(pTarget->GetSharedPixels(), 256, 256);
    const int32_t key = MapSquareImageCache::Key(4, 3, 4);
    for (int i = 0; i < 6 && !m_cache.Contains(key); ++i) {
        m_pArea->Draw(0, 0, 64, 64, 0, 0, 256, 256, pix);
        m_archive.Loader().Update();
    }
    ASSERT_TRUE(m_cache.Contains(key));
    m_pArea->Draw(0, 0, 64, 64, 0, 0, 256, 256, pix);
    const RenderedMapSquare& square = *m_pArea->GetSquare(0, 0);
    ASSERT_TRUE(square.GetImage());
    EXPECT_EQ(square.GetImage().get(), m_cache.Find(key).get());
    EXPECT_EQ(CountIn(*pTarget, 0, 0, 256, GROUND), 256 * 256);

    for (int frame = 0; frame < 6; ++frame) {
        m_cache.Trim();
    }
    EXPECT_TRUE(m_cache.Contains(key)) << "held by the square on screen";
    m_pArea->Draw(1000, 1000, 1064, 1064, 0, 0, 256, 256, pix);
    EXPECT_FALSE(square.GetImage());
    m_cache.Trim();
    EXPECT_FALSE(m_cache.Contains(key));
}

} // namespace
