// The open menu and the click feedback drawn into a canvas, compared with
// reference pictures.

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/minimenu/tests/MinimenuTestSupport.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace zun {
namespace {

using minimenutest::FakeMinimenuHost;
using Touch = tidemark::TouchInputController;

golden::Image MenuCanvasImage(const tidemark::Pix2D& surface)
{
    golden::Image image;
    image.m_width = uint32_t(surface.GetWidth());
    image.m_height = uint32_t(surface.GetHeight());
    const uint64_t count = uint64_t(image.m_width) * image.m_height;
    image.m_rgba.reserve(count * 4);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t rgb = surface.GetPixels()[i];
        image.m_rgba.push_back(uint8_t(rgb >> 16));
        image.m_rgba.push_back(uint8_t(rgb >> 8));
        image.m_rgba.push_back(uint8_t(rgb));
        image.m_rgba.push_back(255);
    }
    return image;
}

// Eight 9 x 9 crosses: the first four yellow, the last four red, each a
// little smaller than the one before.
vmk::shared_ptr<Minimenu::SpriteSet> MakeCrosses()
{
    auto pSet = vmk::make_shared<Minimenu::SpriteSet>();
    for (int32_t i = 0; i < 8; ++i) {
        auto pSprite = vmk::make_shared<tidemark::Sprite32>(9, 9);
        const uint32_t colour = i < 4 ? 0xFFFFFF00u : 0xFFFF0000u;
        const int32_t arm = 4 - (i % 4);
        for (int32_t d = -arm; d <= arm; ++d) {
            pSprite->GetPixels()[(4 + d) * 9 + (4 + d)] = colour;
            pSprite->GetPixels()[(4 + d) * 9 + (4 - d)] = colour;
        }
        pSet->push_back(pSprite);
    }
    return pSet;
}

class MinimenuDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pFont = vmk::make_shared<tidemark::PixFont>();
        SpriteSheet sheet;
        ASSERT_TRUE(m_pFont->DecodeMetrics(testcontent::TestFontMetrics()) &&
                    sheet.Decode(testcontent::TestFontSheet()) && m_pFont->SetGlyphs(sheet));
        m_pixels = tidemark::MakeSharedPixels(uint64_t(WIDTH) * HEIGHT);
        m_canvas.SetBuffer(m_pixels, WIDTH, HEIGHT);
        m_canvas.FillRect(0, 0, WIDTH, HEIGHT, 0x000000);
        m_host.m_view = {0, 0, WIDTH, HEIGHT};
    }

    static constexpr int32_t WIDTH = 200;
    static constexpr int32_t HEIGHT = 120;
    FakeMinimenuHost m_host;
    vmk::shared_ptr<tidemark::PixFont> m_pFont;
    tidemark::SharedPixels m_pixels;
    tidemark::Pix2D m_canvas;
};

TEST_F(MinimenuDrawTest, AnOpenMenuWithRowBackgroundsAndAHoveredRow)
{
    m_host.m_touch.m_largeLayout = 1;
    m_host.m_touch.m_activeTouches = 1;
    Minimenu menu(m_host, m_pFont, MakeCrosses(), true);
    menu.Reset();
    MinimenuSubject npc;
    npc.m_kind = MinimenuSubject::KIND_NPC;
    npc.m_target = "<col=ffff00>Guard";
    ASSERT_TRUE(menu.AddEntry("Examine", npc, 0, 0, 1003, 1, 0));
    ASSERT_TRUE(menu.AddEntry("Pickpocket", npc, 0, 0, 10, 1, MinimenuEntry::FLAG_EXTRA_OPTION));
    ASSERT_TRUE(menu.AddEntry("Talk-to", npc, 0, 0, 9, 1, 0));
    m_host.m_pointerX = 60;
    m_host.m_pointerY = 20;
    m_host.m_touch.m_state = Touch::STATE_MENU_HELD;
    menu.Update();
    ASSERT_TRUE(menu.IsOpen());
    // Finger lifted over the second row from the top; not yet released.
    m_host.m_touch.m_state = Touch::STATE_MENU_RELEASED;
    m_host.m_pointerY = menu.GetRowTop(2) + 1;
    menu.Draw(m_canvas);
    EXPECT_EQ(menu.GetHovered(), 2);
    EXPECT_EQ(m_host.m_markedRects, 1);
    EXPECT_TRUE(golden::MatchesGolden("minimenu/open_menu", MenuCanvasImage(m_canvas)));
}

TEST_F(MinimenuDrawTest, TheRedCrossAndTheActionTextOnEitherSide)
{
    Minimenu menu(m_host, m_pFont, MakeCrosses(), false);
    menu.SetShowActionText(true);
    menu.ShowClickCrossWithText(40, 40, true, "<col=ffff00>Guard", "Attack");
    menu.Update(); // frame 1: the first red sprite
    menu.DrawClickFeedback(m_canvas);
    menu.ShowClickCrossWithText(170, 90, false, "", "Walk here");
    for (int32_t i = 0; i < 10; ++i) {
        menu.Update(); // frame 10: the third yellow sprite
    }
    menu.DrawClickFeedback(m_canvas);
    EXPECT_TRUE(golden::MatchesGolden("minimenu/click_feedback", MenuCanvasImage(m_canvas)));
}

TEST_F(MinimenuDrawTest, TheFeedbackFadesInItsSecondHalfAndThenEnds)
{
    Minimenu menu(m_host, m_pFont, MakeCrosses(), false);
    menu.SetShowActionText(true);
    menu.SetClickCrossSprites(-1, true);
    menu.ShowClickCrossWithText(40, 40, true, "", "Take");
    for (int32_t i = 0; i < 30; ++i) {
        menu.Update();
    }
    menu.DrawClickFeedback(m_canvas);
    // Text box at half strength: the grey fill is mixed with the black canvas.
    const int32_t left = 40 + 9 + 8;
    const uint32_t fill = m_canvas.GetPixel(left - 2, 40 - 5) & 0xFFFFFF;
    EXPECT_GT(fill & 0xFF, 0x20u);
    EXPECT_LT(fill & 0xFF, 0x66u);
    for (int32_t i = 0; i < 10; ++i) {
        menu.Update();
    }
    m_canvas.FillRect(0, 0, WIDTH, HEIGHT, 0x000000);
    menu.DrawClickFeedback(m_canvas);
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            ASSERT_EQ(m_canvas.GetPixel(x, y) & 0xFFFFFF, 0u);
        }
    }
}

} // namespace
} // namespace zun
