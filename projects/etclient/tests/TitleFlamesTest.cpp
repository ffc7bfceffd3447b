// The title flames: a seeded run drawn against a reviewed picture, the
// rune imprint clipped to the cooling map, a short rune set, the callers'
// tick rule and the palette fades.

#include "libs/image/SpriteSheet.h"
#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "projects/etclient/titlescreen/TitleFlames.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using zun::TitleFlames;

// Sprites of `count` solid rectangles, each at (x, y) of a 400 x 400 frame.
vmk::vector<vmk::shared_ptr<zun::tidemark::IndexedSprite>> MakeRunes(
    const std::vector<std::array<uint32_t, 4>>& rects)
{
    zun::testcontent::SheetLayout layout;
    layout.fullWidth = 400;
    layout.fullHeight = 400;
    layout.palette = {0xFFFFFF};
    for (const auto& r : rects) {
        zun::testcontent::SheetSprite sprite;
        sprite.x = r[0];
        sprite.y = r[1];
        sprite.width = r[2];
        sprite.height = r[3];
        sprite.indexes.assign(size_t(r[2]) * r[3], 1);
        layout.sprites.push_back(sprite);
    }
    const zun::testcontent::Bytes bytes = zun::testcontent::WriteSpriteSheet(layout);
    zun::SpriteSheet sheet;
    EXPECT_TRUE(sheet.Decode(std::span<const uint8_t>(bytes.data(), bytes.size())));
    const auto palette = zun::tidemark::IndexedSprite::PaletteOf(sheet);
    vmk::vector<vmk::shared_ptr<zun::tidemark::IndexedSprite>> sprites;
    for (uint32_t i = 0; i < sheet.GetCount(); ++i) {
        sprites.push_back(zun::tidemark::IndexedSprite::FromSheet(sheet, i, palette));
    }
    return sprites;
}

std::unique_ptr<TitleFlames> SeededFlames(uint32_t seed)
{
    zun::Random::SetState(seed);
    auto pFlames = std::make_unique<TitleFlames>();
    pFlames->Init();
    return pFlames;
}

class TitleFlamesTest : public testing::Test {
protected:
    void SetUp() override { m_savedState = zun::Random::GetState(); }
    void TearDown() override { zun::Random::SetState(m_savedState); }

    uint32_t m_savedState = 0;
};

TEST_F(TitleFlamesTest, ASeededFireMatchesItsReviewedPicture)
{
    auto pFlames = SeededFlames(4242);
    pFlames->SetRunes(MakeRunes({{40, 60, 30, 80}}));
    pFlames->BuildCooling(0);
    zun::tidemark::Pix2D surface;
    zun::tidemark::SharedPixels pixels = zun::tidemark::MakeSharedPixels(size_t(340) * 280);
    surface.SetBuffer(pixels, 340, 280);
    uint32_t* pBegin = surface.GetPixels();
    uint32_t* pEnd = pBegin + size_t(340) * 280;
    // Uneven steps, as frames come: 1 (no blur on an even tick), 2, 3, 7.
    int32_t tick = 100;
    for (int32_t round = 0; round < 40; ++round) {
        for (const int32_t step : {1, 2, 3, 7}) {
            tick += step;
            pFlames->AdvanceAndDraw(tick, 20, surface);
        }
    }
    std::fill(pBegin, pEnd, 0xFF101830u);
    // The plain fire colours for the picture (this seed is mid-way in a
    // green fade here).
    pFlames->SetFades(0, 0);
    pFlames->AdvanceAndDraw(tick + 2, 20, surface);
    pFlames->AdvanceAndDraw(tick + 2, 180, surface);
    zun::golden::Image image;
    image.m_width = 340;
    image.m_height = 280;
    for (const uint32_t* pPixel = pBegin; pPixel != pEnd; ++pPixel) {
        const uint32_t p = *pPixel;
        image.m_rgba.push_back(uint8_t(p >> 16));
        image.m_rgba.push_back(uint8_t(p >> 8));
        image.m_rgba.push_back(uint8_t(p));
        image.m_rgba.push_back(uint8_t(p >> 24));
    }
    EXPECT_TRUE(zun::golden::MatchesGolden("title/flames", image, 0));
}

TEST_F(TitleFlamesTest, RunePixelsOutsideTheCoolingMapAreClippedAndMissingRunesLeftOut)
{
    // Rune 0 reaches past the right and bottom edges (offset + 16 each way).
    auto pFlames = SeededFlames(7);
    pFlames->SetRunes(MakeRunes({{100, 230, 40, 40}}));
    pFlames->BuildCooling(0);
    const auto& cooling = pFlames->GetCooling();
    for (int32_t y = 246; y < 256; ++y) {
        for (int32_t x = 116; x < 128; ++x) {
            EXPECT_EQ(cooling[size_t(y * 128 + x)], 0) << x << "," << y;
        }
    }
    // A set of one: rune 11 is missing and imprints nothing, the same map
    // as no rune from the same generator state.
    zun::Random::SetState(99);
    pFlames->BuildCooling(11);
    const std::vector<int32_t> missing(pFlames->GetCooling().begin(), pFlames->GetCooling().end());
    zun::Random::SetState(99);
    pFlames->BuildCooling(-1);
    EXPECT_TRUE(std::equal(missing.begin(), missing.end(), pFlames->GetCooling().begin()));
}

TEST_F(TitleFlamesTest, CallersAdvanceByTheTicksGoneAndSkipALongGap)
{
    auto pFlames = SeededFlames(1);
    zun::tidemark::Pix2D surface;
    surface.SetBuffer(zun::tidemark::MakeSharedPixels(size_t(16) * 16), 16, 16);
    const auto lit = [&] {
        const auto& fire = pFlames->GetFire();
        return std::count_if(fire.begin(), fire.end(), [](int32_t e) { return e > 0; });
    };
    pFlames->AdvanceAndDraw(500, 0, surface);
    EXPECT_EQ(lit(), 0) << "the first call only takes the tick";
    pFlames->AdvanceAndDraw(500 + 256, 0, surface);
    EXPECT_EQ(lit(), 0) << "a gap of 256 ticks resumes without catching up";
    pFlames->AdvanceAndDraw(500 + 257, 0, surface);
    EXPECT_GT(lit(), 0);
}

TEST_F(TitleFlamesTest, ThePaletteFadesToGreenAndBack)
{
    auto pFlames = SeededFlames(3);
    zun::tidemark::Pix2D surface;
    surface.SetBuffer(zun::tidemark::MakeSharedPixels(size_t(4) * 4), 4, 4);
    struct Case {
        int32_t m_green;
        int32_t m_blue;
        uint32_t m_entry100;
    };
    // Entry 100: fire 0xFF9000, green 0x00FF90, blue 0x9000FF.
    const Case cases[] = {
        {0, 0, 0xFF9000},    {1024, 0, 0xFF9000}, {896, 0, 0x7FC748}, {512, 0, 0x00FF90},
        {128, 0, 0x7FC748},  {0, 512, 0x9000FF},  {0, 128, 0xC7487F},
    };
    for (const Case& c : cases) {
        pFlames->SetFades(c.m_green, c.m_blue);
        pFlames->Draw(0, surface);
        EXPECT_EQ(pFlames->GetPalette()[100], c.m_entry100) << c.m_green << " " << c.m_blue;
    }
}

} // namespace
