// A full interface tree drawn into the client's software canvas once per
// frame: 300 components (30 layers, 100 texts, 100 sprites, 69 rectangles
// and a 28-slot inventory), at 765 x 503 and 1024 x 768, against a plain
// blit (memcpy) of a prepared canvas of the same size. Goal: within 4x the
// blit, under 2 ms a frame, no allocation once warm ("allocs/frame").
// The inventory's slots are empty (object pictures have a benchmark of
// their own); its grid walk and slot backgrounds are drawn.

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using zun::tidemark::IfType;
using zun::tidemark::IfTypes;
using Ptr = vmk::shared_ptr<IfType>;

constexpr int32_t FONT = 0;
constexpr int32_t SPRITE = 1;
constexpr int32_t SLOT = 2;
constexpr int32_t GROUP = 5;
constexpr int32_t LAYERS = 30;
constexpr int32_t TEXTS = 100;
constexpr int32_t SPRITES = 100;
constexpr int32_t RECTANGLES = 69;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "interface draw bench: %s\n", what);
        std::exit(1);
    }
}

zun::testcontent::Bytes Sheet(uint32_t size, uint32_t colour)
{
    zun::testcontent::SheetLayout layout;
    layout.fullWidth = size;
    layout.fullHeight = size;
    std::vector<uint32_t> argb(size_t(size) * size);
    for (uint32_t i = 0; i < argb.size(); ++i) {
        argb[i] = (i % size + i / size) % 5 == 0 ? 0 : colour;
    }
    layout.sprites.push_back(zun::testcontent::SpriteFromArgb(layout.palette, size, size, argb, false));
    return zun::testcontent::WriteSpriteSheet(layout);
}

// The archives, the client and the tree, made once.
struct DrawCase {
    zun::testcontent::MemoryLoader loader;
    std::unique_ptr<zun::Client> client;
    zun::Client::ComponentList list;
};

DrawCase& GetDrawCase()
{
    static DrawCase* s_pCase = [] {
        auto* pCase = new DrawCase();
        DrawCase& c = *pCase;
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        zun::testcontent::ArchiveBuilder sprites;
        sprites.AddFile(FONT, 0, zun::testcontent::TestFontSheet());
        sprites.AddFile(SPRITE, 0, Sheet(24, 0xFFE0A040));
        sprites.AddFile(SLOT, 0, Sheet(32, 0xFF404060));
        zun::testcontent::ArchiveBuilder fonts;
        fonts.AddFile(FONT, 0, zun::testcontent::TestFontMetrics());
        zun::testcontent::ArchiveBuilder interfaces;
        interfaces.AddFile(GROUP, 0, zun::testcontent::Bytes{0});
        c.loader.AddArchive(3, interfaces);
        c.loader.AddArchive(8, sprites);
        c.loader.AddArchive(13, fonts);
        c.loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<zun::tidemark::Xr4>* pInterfaces = c.loader.OpenArchive(3, false, false, false, &error);
        vmk::shared_ptr<zun::tidemark::Xr4>* pSprites = c.loader.OpenArchive(8, false, false, false, &error);
        vmk::shared_ptr<zun::tidemark::Xr4>* pFonts = c.loader.OpenArchive(13, false, false, false, &error);
        Require(pInterfaces != nullptr && pSprites != nullptr && pFonts != nullptr, "the archives did not open");
        for (int i = 0; i < 4; ++i) {
            c.loader.Update();
        }
        IfType::SetArchives(*pInterfaces, nullptr, *pSprites, *pFonts);
        c.client = std::make_unique<zun::Client>(nullptr, zun::ClientServices());

        int32_t next = 0;
        const auto add = [&](int32_t type, int32_t parent, int32_t x, int32_t y, int32_t width, int32_t height) {
            auto pComponent = vmk::make_shared<IfType>(GROUP << 16 | next++);
            pComponent->m_isNewFormat = true;
            pComponent->m_type = type;
            pComponent->m_layer = parent;
            pComponent->m_resolvedX = x;
            pComponent->m_resolvedY = y;
            pComponent->m_resolvedWidth = width;
            pComponent->m_resolvedHeight = height;
            pComponent->m_width = width;
            pComponent->m_height = height;
            c.list.push_back(pComponent);
            return pComponent;
        };
        // Layers in a 6 x 5 grid over a 765 x 503 view; their children are
        // dealt out in turn.
        std::vector<int32_t> layers;
        for (int32_t i = 0; i < LAYERS; ++i) {
            layers.push_back(add(IfTypes::LAYER, -1, (i % 6) * 125, (i / 6) * 98, 120, 94)->m_id);
        }
        for (int32_t i = 0; i < TEXTS; ++i) {
            Ptr text = add(IfTypes::TEXT, layers[size_t(i % LAYERS)], 4, 4 + (i / LAYERS) * 20, 110, 16);
            text->m_font = FONT;
            text->m_text = i % 3 == 0 ? "Attack<br>Defence" : "Hitpoints: 99";
            text->m_colour = 0xFFFF00;
            text->m_textShadow = true;
            text->m_xAlignment = i % 3;
        }
        for (int32_t i = 0; i < SPRITES; ++i) {
            Ptr sprite = add(IfTypes::GRAPHIC, layers[size_t(i % LAYERS)], 60 + (i / LAYERS) * 14, 50, 24, 24);
            sprite->m_graphic = SPRITE;
            sprite->m_transparency = i % 4 == 0 ? 96 : 0;
        }
        for (int32_t i = 0; i < RECTANGLES; ++i) {
            Ptr rectangle = add(IfTypes::RECTANGLE, layers[size_t(i % LAYERS)], 2, 2, 116, 90);
            rectangle->m_filled = i % 2 == 0;
            rectangle->m_colour = 0x302010 * (1 + i % 4);
            rectangle->m_transparency = i % 3 == 0 ? 128 : 0;
        }
        Ptr inventory = add(IfTypes::INVENTORY, -1, 560, 200, 4, 7);
        inventory->m_slotGapX = 10;
        inventory->m_slotGapY = 4;
        inventory->m_slotGraphics.assign(IfType::INVENTORY_SLOT_GRAPHICS, SLOT);
        inventory->m_inventoryIds.assign(28, 0);
        inventory->m_inventoryCounts.assign(28, 0);
        Require(c.list.size() == 300, "the tree is not 300 components");
        return pCase;
    }();
    return *s_pCase;
}

struct Canvas {
    zun::tidemark::SharedPixels pixels;
    zun::tidemark::Pix2D surface;
};

void MakeCanvas(Canvas& canvas, int32_t width, int32_t height)
{
    canvas.pixels = zun::tidemark::MakeSharedPixels(uint64_t(width) * uint64_t(height));
    canvas.surface.SetBuffer(canvas.pixels, width, height);
}

void DrawOnce(DrawCase& c, zun::tidemark::Pix2D& surface)
{
    c.client->GetScreenRects().m_count = 0;
    c.client->DrawInterface(c.list, -1, 0, 0, surface.GetWidth(), surface.GetHeight(), 0, 0, -1);
}

void DrawTreeOurs(benchmark::State& state)
{
    DrawCase& c = GetDrawCase();
    Canvas canvas;
    MakeCanvas(canvas, int32_t(state.range(0)), int32_t(state.range(1)));
    c.client->GetInterfaceDraw().m_pSurface = &canvas.surface;
    // Warm: every resource cached, the walk's lists grown.
    DrawOnce(c, canvas.surface);
    DrawOnce(c, canvas.surface);
    const int64_t allocations =
        zun::testing_support::CountHeapAllocations([&] { DrawOnce(c, canvas.surface); });
    for (auto _ : state) {
        DrawOnce(c, canvas.surface);
        benchmark::DoNotOptimize(canvas.surface.GetPixels());
        benchmark::ClobberMemory();
    }
    c.client->GetInterfaceDraw().m_pSurface = nullptr;
    state.counters["allocs/frame"] = double(allocations);
}

void DrawTreeMemcpy(benchmark::State& state)
{
    const size_t count = size_t(state.range(0)) * size_t(state.range(1));
    std::vector<uint32_t> prepared(count, 0x203040);
    std::vector<uint32_t> target(count);
    for (auto _ : state) {
        std::memcpy(target.data(), prepared.data(), count * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(DrawTreeOurs)->Name("InterfaceTree/ours")->Args({765, 503})->Args({1024, 768})->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawTreeMemcpy)
    ->Name("InterfaceTree/base:memcpy")
    ->Args({765, 503})
    ->Args({1024, 768})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
