#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/sv2lib/worldmap/MapElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/tests/WorldMapPaintTestSupport.h"

namespace {

using namespace zun::tidemark;
using namespace zun::tidemark::worldmap_test;
using zun::game::Coord;

class MapElementDrawTest : public WorldMapPaintTest {
protected:
    // A square (3, 4) with the shop location at tile (0, 0), or at tiles
    // (1, 0) and (63, 0), painted so that its location elements exist.
    void MakeShopSquare(bool edges = false)
    {
        if (edges) {
            PaintTiles(Tiles({{64, LocTile(SHOP, 10, 0)}, {63 * 64, LocTile(SHOP, 10, 0)}}), 1);
        } else {
            PaintTiles(Tiles({{0, LocTile(SHOP, 10, 0)}}), 1);
        }
        ASSERT_FALSE(m_pSquare->GetLocElements().empty());
        m_pShop = m_pSquare->GetLocElements().begin()->second;
    }
    // Pixels that are neither empty nor the icon: the label's.
    int32_t LabelPixels() const
    {
        return m_pTarget->GetPixelCount() - Count(0) - Count(ICON);
    }
    void Target(int32_t width, int32_t height)
    {
        m_pTarget = vmk::make_shared<Sprite32>(width, height);
        m_pix.SetBuffer(m_pTarget->GetSharedPixels(), width, height);
    }
    int32_t Count(uint32_t colour) const
    {
        int32_t count = 0;
        for (uint64_t i = 0; i < m_pTarget->GetPixelCount(); ++i) {
            count += m_pTarget->GetPixels()[i] == colour ? 1 : 0;
        }
        return count;
    }
    uint32_t At(int32_t x, int32_t y) const { return m_pix.GetPixel(x, y); }

    vmk::shared_ptr<MapElement> m_pShop;
    vmk::shared_ptr<Sprite32> m_pTarget;
    Pix2D m_pix;
    const MapElementIdSet m_none{};
};

TEST_F(MapElementDrawTest, AnchorsFollowTheSquaresRectangle)
{
    MakeShopSquare();
    EXPECT_EQ(m_pShop->m_anchorX, INT32_MIN); // not drawn yet: off every screen
    Target(400, 400);
    m_pSquare->DrawLocElements(100, 50, m_none, 256, m_pix);
    EXPECT_EQ(m_pShop->m_anchorX, 98);
    EXPECT_EQ(m_pShop->m_anchorY, 304);
    // The centred 4 x 4 icon around the anchor.
    EXPECT_EQ(At(96, 302), ICON);
    EXPECT_EQ(At(99, 305), ICON);
    EXPECT_EQ(At(95, 302), 0u);

    // An icon at map (130, 70) lies in square (2, 1).
    RenderedMapSquare square(2, 1, BACKGROUND, m_pFonts);
    const Coord at{0, 130, 70};
    square.SetZoneData({}, {vmk::make_shared<MapIconElement>(at, at, 0, nullptr)});
    ASSERT_EQ(square.GetIconElements().size(), 1u);
    square.DrawIconElements(0, 0, m_none, 128, m_pix);
    EXPECT_EQ(square.GetIconElements()[0]->m_anchorX, 4);
    EXPECT_EQ(square.GetIconElements()[0]->m_anchorY, 114);
}

TEST_F(MapElementDrawTest, SmallLabelsShowFromFourPixelsPerTile)
{
    MakeShopSquare();
    ASSERT_TRUE(m_pShop->HasLabel());
    for (const int32_t d : {255, 256}) {
        Target(400, 400);
        m_pSquare->DrawLocElements(100, 0, m_none, d, m_pix);
        EXPECT_EQ(LabelPixels() > 0, d == 256) << d;
        EXPECT_EQ(Count(ICON), 16) << d;
    }
}

TEST_F(MapElementDrawTest, TheFlashBlinksInTheFirstHalfOfItsPeriod)
{
    MakeShopSquare();
    Target(200, 200);
    m_pSquare->DrawLocElements(100, 0, m_none, 64, m_pix);
    const MapElementIdSet flash{0};
    const int32_t x = m_pShop->m_anchorX;
    const int32_t y = m_pShop->m_anchorY;
    for (const auto& [counter, disks] : {std::pair{24, true}, std::pair{25, false}}) {
        Target(200, 200);
        m_pSquare->DrawFlashingElements(flash, counter, 50, m_pix);
        EXPECT_EQ(At(x, y) == 0xffffffffu, disks) << counter;
        EXPECT_EQ(At(x + 12, y) != 0, disks) << counter; // the outer disk
        EXPECT_EQ(At(x - 1, y - 2), disks ? 0xffffffffu : ICON) << counter;
    }
    // Not in the set: nothing.
    Target(200, 200);
    m_pSquare->DrawFlashingElements(MapElementIdSet{7}, 24, 50, m_pix);
    EXPECT_EQ(Count(0), 200 * 200);
}

TEST_F(MapElementDrawTest, ElementsAreFoundByTheirDrawnBoxAndLabelInsideTheSquare)
{
    MakeShopSquare(true);
    ASSERT_EQ(m_pSquare->GetLocElements().size(), 2u);
    Target(400, 400);
    // Hidden: positioned, not drawn, still found. The shop at tile (1, 0)
    // has its anchor at (102, 304), its icon over 100..103 x 302..305.
    m_pSquare->DrawLocElements(100, 50, MapElementIdSet{0}, 256, m_pix);
    EXPECT_EQ(Count(ICON), 0);
    EXPECT_EQ(m_pShop->m_anchorX, 102);
    EXPECT_EQ(m_pSquare->GetElementsAt(100, 50, 256, 100, 302).size(), 1u);
    EXPECT_EQ(m_pSquare->GetElementsAt(100, 50, 256, 103, 303).size(), 1u);
    EXPECT_EQ(m_pSquare->GetElementsAt(100, 50, 256, 102, 301).size(), 0u);
    // Beside the icon, on the label.
    const MapLabel* pLabel = m_pShop->GetLabel();
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(m_pSquare->GetElementsAt(100, 50, 256, 102 + pLabel->width / 2, 305).size(), 1u);
    EXPECT_EQ(m_pSquare->GetElementsAt(100, 50, 256, 102 + pLabel->width / 2 + 1, 305).size(), 0u);
    // The shop at tile (63, 0), anchored at x 350: its label reaches past
    // the square's right edge (355), where nothing is found.
    ASSERT_GT(pLabel->width / 2, 6);
    EXPECT_EQ(m_pSquare->GetElementsAt(100, 50, 256, 355, 305).size(), 1u);
    EXPECT_EQ(m_pSquare->GetElementsAt(100, 50, 256, 356, 305).size(), 0u);
    EXPECT_EQ(m_pSquare->GetElements().size(), 2u);
}

} // namespace
