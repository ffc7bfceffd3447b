// The world map's two drawing costs.
//
// ZoomedOutFrame: one frame of a 1280 x 720 map component at one pixel a
// tile over a 60 x 60-square area whose visible squares are all in the
// image cache, elements on (one icon every other square). Ours is
// RenderedMapArea's paint pass (nothing left to paint), its draw pass and
// its element pass; the baseline copies the same square images row by row
// into the target with memcpy, clipped to the component, which is what a
// user would write to put cached pictures on screen.
//
// PaintSquare/<s>: painting one square's image at scale s (its tile data
// read, grounds, overlays through their masks) against filling an image of
// the same size with one Pix2D::FillRect a tile in precomputed colours. As
// in the area's renderer, the ground image is decoded at the square's first
// painting and kept for the later ones (MapGroundImages).

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/MapGroundImages.h"
#include "libs/tidemark/sv2lib/worldmap/MapShapeMasks.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareImageCache.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapArea.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/WorldMapWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace zun::tidemark;
using namespace zun::testcontent;

constexpr int32_t SQUARES = 60;
constexpr int32_t WIDTH = 1280;
constexpr int32_t HEIGHT = 720;
constexpr int32_t ICON_GROUP = 5;

vmk::shared_ptr<Xr4> OpenArchive(ConfigArchive& config, int32_t id, const ArchiveBuilder& builder)
{
    config.Loader().AddArchive(id, builder);
    int32_t error = 0;
    vmk::shared_ptr<Xr4>* pSlot = config.Loader().OpenArchive(id, false, false, false, &error);
    for (int i = 0; i < 3 && pSlot != nullptr && *pSlot && !(*pSlot)->HasIndex(); ++i) {
        config.Loader().Update();
    }
    return pSlot != nullptr ? *pSlot : nullptr;
}

// The area, its renderer and a cache holding every square at scale 1.
struct ZoomedOutMap {
    ConfigArchive config;
    ArchiveBuilder sprites;
    ArchiveBuilder worldMap;
    ArchiveBuilder empty;
    vmk::shared_ptr<Xr4> pSprites, pWorldMap, pMapData, pGround;
    MapSquareImageCache cache{uint64_t(80) << 20};
    std::unique_ptr<RenderedMapArea> pArea;
    // The images by column and row, for the baseline.
    std::vector<vmk::shared_ptr<Sprite32>> images;
    vmk::shared_ptr<Sprite32> pTarget;
    Pix2D pix;
    bool ok = false;

    ZoomedOutMap()
    {
        SetWorldMapLogSink([](const char*) {});
        ClientMapElementFields element;
        element.sprite = ICON_GROUP;
        config.Add(ConfigGroups::MAP_ELEMENT, 0, ConfigRecord(element));
        SheetLayout icon;
        icon.fullWidth = 8;
        icon.fullHeight = 8;
        icon.palette = {0x00ffff};
        icon.sprites.push_back(SheetSprite{0, 0, 8, 8, Bytes(64, 1), {}});
        sprites.AddFile(ICON_GROUP, 0, WriteSpriteSheet(icon));

        worldMap.Group(0).name = "details";
        worldMap.Group(1).name = "compositemap";
        worldMap.Group(2).name = "compositetexture";
        AreaRecordFields fields;
        fields.name = "big";
        fields.isDefault = 1;
        fields.subareas = {SquareRangeSubareaRecord(0, 1, 10, 10, 10 + SQUARES - 1, 10 + SQUARES - 1, 0, 0,
                                                    SQUARES - 1, SQUARES - 1)};
        worldMap.AddFile(0, 1, AreaRecord(fields), "big");
        std::vector<Bytes> elements;
        for (int32_t x = 0; x < SQUARES; x += 2) {
            for (int32_t z = 0; z < SQUARES; ++z) {
                elements.push_back(ElementEntry({0, (x * 64 + 20) << 14 | (z * 64 + 30), 0}));
            }
        }
        worldMap.AddFile(1, 0, CompositeMap({}, {}, elements), "big");
        worldMap.AddFile(2, 0, WriteRgbaPng(1, 1, Bytes{1, 2, 3, 255}), "big");
        worldMap.Group(7).name = "big";
        worldMap.AddFile(7, 0, Bytes{1}, "labels");

        pSprites = OpenArchive(config, 8, sprites);
        pWorldMap = OpenArchive(config, 19, worldMap);
        pMapData = OpenArchive(config, 18, empty);
        pGround = OpenArchive(config, 20, empty);
        const vmk::shared_ptr<Xr4> pConfig = config.Open();
        MapElementType::LoadAll(pConfig, pSprites);
        for (int i = 0; i < 6 && !(MapElementType::Get(0) != nullptr && MapElementType::GetSprite(*MapElementType::Get(0)));
             ++i) {
            config.Loader().Update();
        }
        for (int i = 0; i < 4; ++i) {
            pWorldMap->RequestGroup(0);
            pWorldMap->RequestGroup(1);
            pWorldMap->RequestGroup(2);
            pWorldMap->RequestGroup(7);
            config.Loader().Update();
        }
        pArea = std::make_unique<RenderedMapArea>(nullptr, nullptr, pMapData.get(), pGround.get());
        pArea->SetImageCache(&cache);
        pArea->Load(*pWorldMap, "big", true);
        if (!pArea->IsLoaded()) {
            return;
        }
        for (int32_t column = 0; column < SQUARES; ++column) {
            for (int32_t row = 0; row < SQUARES; ++row) {
                auto pImage = vmk::make_shared<Sprite32>(64, 64);
                std::fill(pImage->GetPixels(), pImage->GetPixels() + 64 * 64,
                          0xff000000u | uint32_t(column * 4) << 8 | uint32_t(row * 4));
                // Opaque, as the painter puts its squares.
                cache.Put(MapSquareImageCache::Key(1, column, row), pImage, 64 * 64 * 4, true);
                images.push_back(pImage);
            }
        }
        pTarget = vmk::make_shared<Sprite32>(WIDTH, HEIGHT);
        pix.SetBuffer(pTarget->GetSharedPixels(), WIDTH, HEIGHT);
        ok = true;
    }
    ~ZoomedOutMap()
    {
        MapElementType::LoadAll(nullptr, nullptr);
        SetWorldMapLogSink(nullptr);
    }
};

// The visible tile range: the middle of the area, odd so that squares are
// cut at every edge.
constexpr int32_t LEFT = SQUARES * 32 - WIDTH / 2 + 7;
constexpr int32_t BOTTOM = SQUARES * 32 - HEIGHT / 2 + 13;
constexpr int32_t RIGHT = LEFT + WIDTH;
constexpr int32_t TOP = BOTTOM + HEIGHT;

void FrameOurs(benchmark::State& state)
{
    ZoomedOutMap map;
    if (!map.ok) {
        state.SkipWithError("area did not load");
        return;
    }
    const vmk::unordered_set<int32_t> none;
    for (auto _ : state) {
        map.pArea->Draw(LEFT, BOTTOM, RIGHT, TOP, 0, 0, WIDTH, HEIGHT, map.pix);
        map.pArea->DrawElements(LEFT, BOTTOM, RIGHT, TOP, 0, 0, WIDTH, HEIGHT, none, none, 0, 50, false, map.pix);
        benchmark::DoNotOptimize(map.pTarget->GetPixels());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT);
}

void FramePlain(benchmark::State& state)
{
    ZoomedOutMap map;
    if (!map.ok) {
        state.SkipWithError("area did not load");
        return;
    }
    uint32_t* const pOut = map.pTarget->GetPixels();
    for (auto _ : state) {
        for (int32_t column = LEFT / 64; column <= (RIGHT - 1) / 64; ++column) {
            for (int32_t row = BOTTOM / 64; row <= (TOP - 1) / 64; ++row) {
                const uint32_t* pIn = map.images[size_t(column * SQUARES + row)]->GetPixels();
                const int32_t x = column * 64 - LEFT;
                const int32_t y = TOP - (row * 64 + 64);
                const int32_t x0 = std::max(x, 0);
                const int32_t x1 = std::min(x + 64, WIDTH);
                for (int32_t line = std::max(y, 0); line < std::min(y + 64, HEIGHT); ++line) {
                    std::memcpy(pOut + size_t(line) * WIDTH + x0, pIn + size_t(line - y) * 64 + (x0 - x),
                                size_t(x1 - x0) * 4);
                }
            }
        }
        benchmark::DoNotOptimize(pOut);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT);
}

// One square of mixed tiles: plain grounds, full overlays and shapes 1-11
// in every rotation, some on a second level.
struct PaintedSquare {
    ConfigArchive config;
    ArchiveBuilder mapData;
    ArchiveBuilder ground;
    vmk::shared_ptr<Xr4> pMapData, pGround;
    vmk::shared_ptr<MapSquareData> pPiece;
    std::unique_ptr<RenderedMapSquare> pSquare;
    MapSceneSprites scenes;
    bool ok = false;

    PaintedSquare()
    {
        SetWorldMapLogSink([](const char*) {});
        FloorOverlayFields green;
        green.secondaryColour = 0x00ff00;
        config.Add(ConfigGroups::FLOOR_OVERLAY, 0, ConfigRecord(green));
        FloorOverlayFields blue;
        blue.secondaryColour = 0x0000ff;
        config.Add(ConfigGroups::FLOOR_OVERLAY, 1, ConfigRecord(blue));
        std::vector<Bytes> tiles;
        for (int32_t pos = 0; pos < 4096; ++pos) {
            switch (pos % 4) {
            case 0: tiles.push_back(SimpleTile(1)); break;
            case 1: tiles.push_back(SimpleTile(1, 1)); break;
            case 2:
                tiles.push_back(FullTile(1, std::vector<TileOverlay>{{2, uint8_t(pos / 4 % 11 + 1), uint8_t(pos / 44 % 4)}},
                                         std::nullopt));
                break;
            default:
                tiles.push_back(FullTile(1, std::vector<TileOverlay>{{1, 0, 0}, {2, uint8_t(pos / 4 % 11 + 1), 1}},
                                         std::nullopt));
                break;
            }
        }
        mapData.AddFile(0, 0, SquareAreaEntry(3, 4, tiles));
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 64 * 64; ++i) {
            rgba.insert(rgba.end(), {0x80, 0x60, 0x40, 0xff});
        }
        ground.AddFile(0, 0, WriteRgbaPng(64, 64, Bytes(rgba.begin(), rgba.end())));
        pMapData = OpenArchive(config, 18, mapData);
        pGround = OpenArchive(config, 20, ground);
        const vmk::shared_ptr<Xr4> pConfig = config.Open();
        FloorOverlayType::LoadAll(pConfig);
        pPiece = vmk::make_shared<MapSquareData>();
        pPiece->SetPlacement(50, 51, 3, 4, 0, 2);
        pPiece->SetDataLocation(0, 0);
        pSquare = std::make_unique<RenderedMapSquare>(3, 4, 0xff102030u, nullptr);
        pSquare->SetSquareData(pPiece, {});
        // Until the archives have delivered.
        MapSquareImageCache cache;
        MapShapeMasks masks(1);
        masks.Build();
        for (int i = 0; i < 8 && !cache.Contains(MapSquareImageCache::Key(1, 3, 4)); ++i) {
            pSquare->Render(1, masks, scenes, *pMapData, *pGround, cache);
            config.Loader().Update();
        }
        ok = cache.Contains(MapSquareImageCache::Key(1, 3, 4));
    }
    ~PaintedSquare()
    {
        FloorOverlayType::LoadAll(nullptr);
        SetWorldMapLogSink(nullptr);
    }
};

void PaintOurs(benchmark::State& state)
{
    const int32_t scale = int32_t(state.range(0));
    PaintedSquare square;
    if (!square.ok) {
        state.SkipWithError("square did not paint");
        return;
    }
    MapShapeMasks masks(scale);
    masks.Build();
    MapSquareImageCache cache;
    MapGroundImages grounds;
    const int32_t key = MapSquareImageCache::Key(scale, 3, 4);
    for (auto _ : state) {
        cache.Clear();
        square.pSquare->Render(scale, masks, square.scenes, *square.pMapData, *square.pGround, cache, nullptr,
                               &grounds);
        benchmark::DoNotOptimize(cache.Contains(key));
    }
    if (!cache.Contains(key)) {
        state.SkipWithError("square did not paint");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
}

void PaintFillRect(benchmark::State& state)
{
    const int32_t scale = int32_t(state.range(0));
    const int32_t side = 64 * scale;
    std::vector<uint32_t> colours(4096);
    for (int32_t pos = 0; pos < 4096; ++pos) {
        colours[size_t(pos)] = pos % 4 == 0 ? 0xff806040u : pos % 4 == 1 ? 0xff00ff00u : 0xff0000ffu;
    }
    for (auto _ : state) {
        auto pImage = vmk::make_shared<Sprite32>(side, side);
        Pix2D pix;
        pix.SetBuffer(pImage->GetSharedPixels(), side, side);
        for (int32_t x = 0; x < 64; ++x) {
            for (int32_t z = 0; z < 64; ++z) {
                pix.FillRect(x * scale, (63 - z) * scale, scale, scale, colours[size_t(x * 64 + z)]);
            }
        }
        benchmark::DoNotOptimize(pImage->GetPixels());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
}

} // namespace

BENCHMARK(FrameOurs)->Name("ZoomedOutFrame/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(FramePlain)->Name("ZoomedOutFrame/base:memcpy")->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintOurs)->Name("PaintSquare/ours")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintFillRect)->Name("PaintSquare/base:fillrect")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
