// The title screen's frame in software at 1024 x 768: the login box with
// its texts, buttons, boxes, footer and a title picture that fills the
// width, against the baseline a frame needs anyway (clearing the canvas).
// A 60 fps frame is 16.7 ms; the title's drawing should take under a
// quarter of it. The composite and present of the render bridge are
// bench/bridge's.

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using zun::TitleScreen;
using zun::tidemark::IndexedSprite;

constexpr int32_t WIDTH = 1024;
constexpr int32_t HEIGHT = 768;

vmk::shared_ptr<zun::tidemark::PixFont> BenchFont()
{
    auto pFont = vmk::make_shared<zun::tidemark::PixFont>();
    zun::SpriteSheet sheet;
    if (!pFont->DecodeMetrics(zun::testcontent::TestFontMetrics()) || !sheet.Decode(zun::testcontent::TestFontSheet()) ||
        !pFont->SetGlyphs(sheet)) {
        abort();
    }
    return pFont;
}

// A sprite of that size in three colours.
vmk::shared_ptr<IndexedSprite> BenchSprite(uint32_t width, uint32_t height)
{
    zun::testcontent::SheetLayout layout;
    layout.fullWidth = width;
    layout.fullHeight = height;
    layout.palette = {0x304050u, 0xC0A060u, 0x40B0E0u};
    zun::testcontent::SheetSprite sprite;
    sprite.width = width;
    sprite.height = height;
    sprite.indexes.resize(size_t(width) * height);
    for (size_t p = 0; p < sprite.indexes.size(); ++p) {
        sprite.indexes[p] = uint8_t(p % 4);
    }
    layout.sprites.push_back(std::move(sprite));
    zun::SpriteSheet sheet;
    if (!sheet.Decode(zun::testcontent::WriteSpriteSheet(layout))) {
        abort();
    }
    return IndexedSprite::FromSheet(sheet, 0, IndexedSprite::PaletteOf(sheet));
}

void SetUpTitle()
{
    TitleScreen::ResetState();
    auto pPicture = vmk::make_shared<zun::tidemark::Sprite32>(WIDTH, 503);
    for (uint64_t i = 0; i < pPicture->GetPixelCount(); ++i) {
        pPicture->GetPixels()[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    }
    TitleScreen::m_titleImage = pPicture;
    TitleScreen::m_titleBox = BenchSprite(360, 200);
    TitleScreen::m_titleButton = BenchSprite(147, 41);
    TitleScreen::m_titleButtonWide = BenchSprite(286, 40);
    TitleScreen::m_logo = BenchSprite(300, 150);
    for (auto& pRadio : TitleScreen::m_radioButtons) {
        pRadio = BenchSprite(15, 15);
    }
    TitleScreen::m_loginIcons = {BenchSprite(32, 32), BenchSprite(32, 32)};
    TitleScreen::m_titleMute = {BenchSprite(32, 32), BenchSprite(32, 32)};
    TitleScreen::m_volumeSlider = {BenchSprite(10, 20), BenchSprite(26, 20), BenchSprite(26, 20), BenchSprite(26, 20)};
    TitleScreen::m_worldButton = BenchSprite(100, 35);
    TitleScreen::m_assetsLoaded = true;
    TitleScreen::m_revealStart = 0;
    TitleScreen::m_revealEnd = 0;
    TitleScreen::m_mode = zun::TitleScreenMode::LOGIN_BOX;
    TitleScreen::m_username = "player@example.com";
    TitleScreen::m_password = "password";
    TitleScreen::m_focusField = 1;
    TitleScreen::SetMessages("", "Enter your Elder Tide Stoneveil login details.", "");
}

void BM_TitleLoginBoxFrame(benchmark::State& state)
{
    SetUpTitle();
    const vmk::shared_ptr<zun::tidemark::PixFont> pFont = BenchFont();
    zun::tidemark::SharedPixels pixels = zun::tidemark::MakeSharedPixels(uint64_t(WIDTH) * HEIGHT);
    zun::tidemark::Pix2D surface;
    surface.SetBuffer(pixels, WIDTH, HEIGHT);
    TitleScreen::FrameContext frame;
    frame.m_canvasWidth = WIDTH;
    frame.m_canvasHeight = HEIGHT;
    frame.m_safeHeight = HEIGHT;
    frame.m_nowMs = 10000;
    frame.m_pTitleFont = pFont.get();
    frame.m_pSmallFont = pFont.get();
    for (auto _ : state) {
        frame.m_tick++;
        TitleScreen::DrawFrame(frame, surface);
        benchmark::DoNotOptimize(surface.GetPixels()[WIDTH * 300 + 500]);
    }
    TitleScreen::ResetState();
}
BENCHMARK(BM_TitleLoginBoxFrame)->Unit(benchmark::kMillisecond);

// The baseline: the clear every frame does.
void BM_ClearOnlyFrame(benchmark::State& state)
{
    zun::tidemark::SharedPixels pixels = zun::tidemark::MakeSharedPixels(uint64_t(WIDTH) * HEIGHT);
    zun::tidemark::Pix2D surface;
    surface.SetBuffer(pixels, WIDTH, HEIGHT);
    for (auto _ : state) {
        surface.Clear();
        benchmark::DoNotOptimize(surface.GetPixels()[WIDTH * 300 + 500]);
    }
}
BENCHMARK(BM_ClearOnlyFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
