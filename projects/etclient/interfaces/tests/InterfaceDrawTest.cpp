// The interface draw on the client's software canvas: each family of
// component drawn from a small tree and compared with its reference
// picture, and the rules around the pixels (component rectangles, the
// redraw gate, hidden components, the drag layer, trees that reach
// themselves again).

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientStages.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/titlescreen/TitleFlames.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/ModelWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zun {
namespace {

using tidemark::IfType;
using tidemark::IfTypes;
using Ptr = vmk::shared_ptr<IfType>;

constexpr uint32_t BACKGROUND = 0x203040;
constexpr int32_t FONT = 0;
// Sprites: a 8 x 8 two-colour square with a clear corner, a 16 x 16 target
// drawn over a 20 x 20 frame, and the scroll bar's arrows.
constexpr int32_t SQUARE = 1;
constexpr int32_t TARGET = 2;
constexpr int32_t ABSENT = 40;
constexpr int32_t GROUP = 5;
constexpr int32_t MOUNTED = 6;
// Models: a four-coloured pyramid.
constexpr int32_t PYRAMID = 3;

testcontent::Bytes Pyramid()
{
    testcontent::ModelDesc desc;
    desc.vertices = {{-40, 0, -40}, {40, 0, -40}, {40, 0, 40}, {-40, 0, 40}, {0, -80, 0}};
    // Red, yellow, green and blue sides (16-bit HSL), the base dark.
    desc.faces = {{0, 4, 1, 960}, {1, 4, 2, 11200}, {2, 4, 3, 22464}, {3, 4, 0, 44992}, {0, 1, 2, 20},
                  {0, 2, 3, 20}};
    return testcontent::WriteModel(desc, testcontent::ModelFileFormat::BASIC);
}

std::vector<uint32_t> SquarePixels()
{
    std::vector<uint32_t> pixels(64);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            pixels[size_t(y * 8 + x)] = (x + y < 3) ? 0 : ((x / 4 + y / 4) % 2 == 0 ? 0xFFE04040 : 0xFF40E040);
        }
    }
    return pixels;
}

std::vector<uint32_t> TargetPixels()
{
    std::vector<uint32_t> pixels(256);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t dx = x * 2 - 15;
            const int32_t dy = y * 2 - 15;
            const int32_t d = dx * dx + dy * dy;
            pixels[size_t(y * 16 + x)] = d < 60 ? 0xFFFFFF00 : d < 160 ? 0xFF2060FF : d < 225 ? 0xFFFFFFFF : 0;
        }
    }
    return pixels;
}

testcontent::Bytes Sheet(uint32_t fullWidth, uint32_t fullHeight, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height, const std::vector<uint32_t>& argb)
{
    testcontent::SheetLayout layout;
    layout.fullWidth = fullWidth;
    layout.fullHeight = fullHeight;
    testcontent::SheetSprite sprite = testcontent::SpriteFromArgb(layout.palette, width, height, argb, false);
    sprite.x = x;
    sprite.y = y;
    layout.sprites.push_back(std::move(sprite));
    return testcontent::WriteSpriteSheet(layout);
}

golden::Image CanvasImage(const tidemark::Pix2D& surface)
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

// Device options holding only "DisplayFps".
class FrameRateOption final : public OptionStoreService {
public:
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        return name == "DisplayFps" ? m_displayFps : defaultValue;
    }
    bool SetValue(std::string_view name, int32_t value) override
    {
        if (name != "DisplayFps") {
            return false;
        }
        m_displayFps = value;
        return true;
    }

private:
    int32_t m_displayFps = 0;
};

class InterfaceDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        IfType::ClearResourceCaches();
        testcontent::ArchiveBuilder sprites;
        sprites.AddFile(FONT, 0, testcontent::TestFontSheet());
        sprites.AddFile(SQUARE, 0, Sheet(8, 8, 0, 0, 8, 8, SquarePixels()));
        sprites.AddFile(TARGET, 0, Sheet(20, 20, 2, 2, 16, 16, TargetPixels()));
        testcontent::ArchiveBuilder fonts;
        fonts.AddFile(FONT, 0, testcontent::TestFontMetrics());
        testcontent::ArchiveBuilder interfaces;
        testcontent::IfNewerFields layer;
        layer.type = 0;
        interfaces.AddFile(GROUP, 0, testcontent::WriteIfNewer(layer));
        interfaces.AddFile(MOUNTED, 0, testcontent::WriteIfNewer(layer));
        m_loader.AddArchive(3, interfaces);
        m_loader.AddArchive(8, sprites);
        m_loader.AddArchive(13, fonts);
        testcontent::ArchiveBuilder models;
        models.AddFile(PYRAMID, 0, Pyramid());
        m_loader.AddArchive(7, models);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<tidemark::Xr4>* pInterfaces = m_loader.OpenArchive(3, false, false, false, &error);
        vmk::shared_ptr<tidemark::Xr4>* pSprites = m_loader.OpenArchive(8, false, false, false, &error);
        vmk::shared_ptr<tidemark::Xr4>* pFonts = m_loader.OpenArchive(13, false, false, false, &error);
        ASSERT_NE(pInterfaces, nullptr);
        ASSERT_NE(pSprites, nullptr);
        ASSERT_NE(pFonts, nullptr);
        vmk::shared_ptr<tidemark::Xr4>* pModels = m_loader.OpenArchive(7, false, false, false, &error);
        ASSERT_NE(pModels, nullptr);
        for (int i = 0; i < 3 && !((*pSprites)->HasIndex() && (*pFonts)->HasIndex() && (*pInterfaces)->HasIndex() &&
                                   (*pModels)->HasIndex());
             ++i) {
            m_loader.Update();
        }
        IfType::SetArchives(*pInterfaces, *pModels, *pSprites, *pFonts);

        ClientServices services;
        services.m_pDeviceOptions = vmk::make_unique<FrameRateOption>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        auto pFont = vmk::make_shared<tidemark::PixFont>();
        SpriteSheet sheet;
        ASSERT_TRUE(pFont->DecodeMetrics(testcontent::TestFontMetrics()) &&
                    sheet.Decode(testcontent::TestFontSheet()) && pFont->SetGlyphs(sheet));
        m_pClient->GetDrawing().SetFont(1, pFont);
        m_pClient->GetDrawing().SetFont(3, pFont);
        m_pClient->GetInterfaceDraw().m_pSurface = &m_canvas;
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        IfType::ClearResourceCaches();
        IfType::DropArchives();
    }

    void MakeCanvas(int32_t width, int32_t height)
    {
        m_pixels = tidemark::MakeSharedPixels(uint64_t(width) * uint64_t(height));
        for (uint32_t& pixel : *m_pixels) {
            pixel = BACKGROUND;
        }
        m_canvas.SetBuffer(m_pixels, width, height);
    }

    // A newer-format component of the list, placed.
    Ptr Add(int32_t type, int32_t parent, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        auto pComponent = vmk::make_shared<IfType>(int32_t(GROUP << 16 | int32_t(m_list.size())));
        pComponent->m_isNewFormat = true;
        pComponent->m_type = type;
        pComponent->m_layer = parent;
        pComponent->m_resolvedX = x;
        pComponent->m_resolvedY = y;
        pComponent->m_resolvedWidth = width;
        pComponent->m_resolvedHeight = height;
        pComponent->m_width = width;
        pComponent->m_height = height;
        m_list.push_back(pComponent);
        return pComponent;
    }

    void Draw()
    {
        m_pClient->GetScreenRects().m_count = 0;
        m_pClient->DrawInterface(m_list, -1, 0, 0, m_canvas.GetWidth(), m_canvas.GetHeight(), 0, 0, -1);
    }

    testcontent::MemoryLoader m_loader;
    std::unique_ptr<Client> m_pClient;
    tidemark::SharedPixels m_pixels;
    tidemark::Pix2D m_canvas;
    Client::ComponentList m_list;
};

TEST_F(InterfaceDrawTest, EachFamilyOfComponentMatchesItsPicture)
{
    MakeCanvas(200, 150);
    // Rectangles: flat, the two gradients, an outline at half opacity.
    Ptr flat = Add(IfTypes::RECTANGLE, -1, 4, 4, 30, 20);
    flat->m_filled = true;
    flat->m_colour = 0xC04040;
    Ptr gradient = Add(IfTypes::RECTANGLE, -1, 38, 4, 30, 20);
    gradient->m_filled = true;
    gradient->m_fillMode = 1;
    gradient->m_colour = 0xFFFFFF;
    gradient->m_secondColour = 0x0000FF;
    Ptr fading = Add(IfTypes::RECTANGLE, -1, 72, 4, 30, 20);
    fading->m_filled = true;
    fading->m_fillMode = 2;
    fading->m_colour = 0xFFFF00;
    fading->m_secondColour = 0xFF0000;
    fading->m_transparency = 0;
    fading->m_secondTransparency = 200;
    Ptr outline = Add(IfTypes::RECTANGLE, -1, 106, 4, 30, 20);
    outline->m_colour = 0xFFFFFF;
    outline->m_transparency = 128;
    // Text, shadowed and centred.
    Ptr text = Add(IfTypes::TEXT, -1, 140, 4, 56, 20);
    text->m_font = FONT;
    text->m_text = "Hi<br>there";
    text->m_colour = 0xFFFF00;
    text->m_textShadow = true;
    text->m_xAlignment = 1;
    text->m_yAlignment = 1;
    // Graphics: plain, tiled over a clip, scaled, rotated, outlined.
    Ptr plain = Add(IfTypes::GRAPHIC, -1, 4, 30, 8, 8);
    plain->m_graphic = SQUARE;
    Ptr tiled = Add(IfTypes::GRAPHIC, -1, 16, 30, 21, 13);
    tiled->m_graphic = SQUARE;
    tiled->m_tiling = true;
    Ptr scaled = Add(IfTypes::GRAPHIC, -1, 42, 30, 30, 20);
    scaled->m_graphic = TARGET;
    Ptr rotated = Add(IfTypes::GRAPHIC, -1, 76, 30, 20, 20);
    rotated->m_graphic = SQUARE;
    rotated->m_graphicAngle = 8192;
    Ptr outlined = Add(IfTypes::GRAPHIC, -1, 100, 30, 20, 20);
    outlined->m_graphic = TARGET;
    outlined->m_outline = 2;
    outlined->m_shadowColour = 0x101010;
    Ptr faded = Add(IfTypes::GRAPHIC, -1, 124, 30, 20, 20);
    faded->m_graphic = TARGET;
    faded->m_transparency = 128;
    // Lines: thin both ways, thick.
    Ptr down = Add(IfTypes::LINE, -1, 4, 60, 40, 20);
    down->m_colour = 0x00FF00;
    Ptr up = Add(IfTypes::LINE, -1, 4, 60, 40, 20);
    up->m_colour = 0xFF00FF;
    up->m_lineDirection = true;
    Ptr thick = Add(IfTypes::LINE, -1, 50, 60, 40, 20);
    thick->m_colour = 0xFFFFFF;
    thick->m_lineWidth = 5;
    // Shapes: a disc, a pie, a ring, a ring arc at half opacity.
    Ptr disc = Add(IfTypes::SHAPE, -1, 100, 60, 21, 21);
    disc->m_filled = true;
    disc->m_colour = 0xFF8000;
    Ptr pie = Add(IfTypes::SHAPE, -1, 124, 60, 21, 21);
    pie->m_filled = true;
    pie->m_colour = 0x80FF80;
    pie->m_arcStart = 0;
    pie->m_arcEnd = 16384;
    Ptr ring = Add(IfTypes::SHAPE, -1, 148, 60, 21, 21);
    ring->m_colour = 0x8080FF;
    ring->m_lineWidth = 3;
    Ptr arc = Add(IfTypes::SHAPE, -1, 172, 60, 21, 21);
    arc->m_colour = 0xFFFFFF;
    arc->m_lineWidth = 4;
    arc->m_arcStart = 49152;
    arc->m_arcEnd = 16384;
    arc->m_transparency = 100;
    // A layer that clips its child and scrolls it.
    Ptr layer = Add(IfTypes::LAYER, -1, 4, 90, 60, 30);
    layer->m_scrollY = 10;
    Ptr inside = Add(IfTypes::RECTANGLE, layer->m_id, 10, 0, 80, 30);
    inside->m_filled = true;
    inside->m_colour = 0x40C0C0;
    // A tooltip near the bottom right corner is moved inside the canvas.
    Ptr tip = Add(IfTypes::TOOLTIP, -1, 150, 120, 40, 20);
    tip->m_text = "Wide tooltip<br>2";
    InterfaceDrawState& state = m_pClient->GetInterfaceDraw();
    state.m_pTooltip = tip.get();
    state.m_tooltipHoverCycle = state.m_tooltipShownCycle = 3;

    Draw();
    EXPECT_TRUE(golden::MatchesGolden("interfaces/component_families", CanvasImage(m_canvas)));
}

TEST_F(InterfaceDrawTest, OlderLayersDrawTheirScrollBar)
{
    MakeCanvas(60, 80);
    auto arrow = [](uint32_t colour) {
        auto pSprite = vmk::make_shared<tidemark::Sprite32>(16, 16);
        for (int32_t i = 0; i < 256; ++i) {
            pSprite->GetPixels()[i] = (i % 16 + i / 16) % 3 == 0 ? colour : 0;
        }
        return pSprite;
    };
    m_pClient->GetDrawing().SetScrollbarArrow(0, arrow(0xFFFF8000));
    m_pClient->GetDrawing().SetScrollbarArrow(1, arrow(0xFF00FF80));
    struct Case {
        int32_t x;
        int32_t scrollY;
        int32_t scrollHeight;
    };
    // Half way down a long list; a list so long that the thumb would be
    // shorter than 8 pixels; scrolled past its end (clamped).
    for (const Case c : {Case{2, 100, 300}, Case{20, 0, 30000}, Case{38, 900, 200}}) {
        Ptr list = Add(IfTypes::LAYER, -1, c.x, 4, 0, 72);
        list->m_isNewFormat = false;
        list->m_scrollY = c.scrollY;
        list->m_scrollHeight = c.scrollHeight;
    }
    Draw();
    EXPECT_EQ(m_list[2]->m_scrollY, 200 - 72);
    EXPECT_TRUE(golden::MatchesGolden("interfaces/scroll_bars", CanvasImage(m_canvas)));
}

TEST_F(InterfaceDrawTest, TheDraggedComponentDrawsLastAtHalfOpacityAtTheClampedPointer)
{
    MakeCanvas(80, 60);
    Ptr area = Add(IfTypes::RECTANGLE, -1, 10, 10, 60, 40);
    area->m_filled = true;
    area->m_colour = 0x404040;
    Ptr dragged = Add(IfTypes::RECTANGLE, -1, 12, 12, 16, 16);
    dragged->m_filled = true;
    dragged->m_colour = 0xFFFFFF;
    // Drawn after the dragged one in the list, but below it on the canvas.
    Ptr above = Add(IfTypes::RECTANGLE, -1, 40, 20, 20, 20);
    above->m_filled = true;
    above->m_colour = 0x0000FF;
    InterfaceDrawState& state = m_pClient->GetInterfaceDraw();
    state.m_pDragged = dragged.get();
    state.m_dragging = true;
    state.m_dragMoved = true;
    state.m_dragAreaX = 10;
    state.m_dragAreaY = 10;
    state.m_dragParentWidth = 60;
    state.m_dragParentHeight = 40;
    state.m_grabOffsetX = 4;
    state.m_grabOffsetY = 4;
    // Far to the right and below: the component stops at the area's edge.
    state.m_pointerX = 200;
    state.m_pointerY = 30;

    m_pClient->GetScreenRects().m_count = 0;
    m_pClient->DrawComponentTree(m_list, 0, 0, 80, 60, 0, 0, -1);
    EXPECT_TRUE(golden::MatchesGolden("interfaces/drag_layer", CanvasImage(m_canvas)));
    // Half white over the blue of the later component.
    EXPECT_EQ(m_canvas.GetPixel(55, 30) & 0xFFFFFF, 0x7F7FFFu);

    // In place (a scroll bar thumb): drawn in its list order, opaque, still
    // following the pointer.
    dragged->m_dragInPlace = true;
    MakeCanvas(80, 60);
    m_pClient->GetScreenRects().m_count = 0;
    m_pClient->DrawComponentTree(m_list, 0, 0, 80, 60, 0, 0, -1);
    EXPECT_EQ(m_canvas.GetPixel(66, 30) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(m_canvas.GetPixel(55, 30) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(m_canvas.GetPixel(13, 13) & 0xFFFFFF, 0x404040u);
}

TEST_F(InterfaceDrawTest, TopLevelComponentsRecordTheirRectanglesUpToTheTableSize)
{
    MakeCanvas(40, 40);
    // Outside the clip, still counted; then more than the table holds.
    Add(IfTypes::RECTANGLE, -1, 100, 100, 5, 5);
    for (int32_t i = 0; i < Client::MAX_SCREEN_RECTS + 5; ++i) {
        Ptr rect = Add(IfTypes::RECTANGLE, -1, i % 40, 0, 1, 1);
        rect->m_filled = true;
        rect->m_colour = 0xFFFFFF;
    }
    Ptr child = Add(IfTypes::RECTANGLE, m_list[1]->m_id, 0, 0, 1, 1);
    Draw();
    const Client::ScreenRects& rects = m_pClient->GetScreenRects();
    EXPECT_EQ(rects.m_count, Client::MAX_SCREEN_RECTS);
    EXPECT_EQ(rects.m_x[0], 100);
    EXPECT_EQ(m_list[0]->m_rectangleIndex, 0);
    EXPECT_EQ(m_list[1]->m_rectangleIndex, 1);
    // Past the table: no rectangle, drawn in full.
    EXPECT_EQ(m_list[Client::MAX_SCREEN_RECTS + 2]->m_rectangleIndex, -1);
    EXPECT_EQ(m_canvas.GetPixel((Client::MAX_SCREEN_RECTS + 1) % 40, 0) & 0xFFFFFF, 0xFFFFFFu);
    (void)child;
}

TEST_F(InterfaceDrawTest, TheRedrawGateDrawsOnlyFlaggedRectanglesButLayersStillWalkTheirChildren)
{
    MakeCanvas(40, 20);
    Ptr layer = Add(IfTypes::LAYER, -1, 0, 0, 20, 20);
    Ptr child = Add(IfTypes::RECTANGLE, layer->m_id, 0, 0, 10, 10);
    child->m_filled = true;
    child->m_colour = 0xFF0000;
    Ptr other = Add(IfTypes::RECTANGLE, -1, 20, 0, 20, 20);
    other->m_filled = true;
    other->m_colour = 0x00FF00;
    InterfaceDrawState& state = m_pClient->GetInterfaceDraw();
    state.m_drawEverything = false;
    Client::ScreenRects& rects = m_pClient->GetScreenRects();
    struct Case {
        uint8_t firstFlag;
        uint8_t secondFlag;
        int32_t mode;
        uint32_t childPixel;
        uint32_t otherPixel;
    };
    for (const Case c : {Case{0, 0, 0, BACKGROUND, BACKGROUND}, Case{1, 0, 0, 0xFF0000, BACKGROUND},
                         Case{0, 1, 1, BACKGROUND, 0x00FF00}, Case{0, 0, 2, 0xFF0000, 0x00FF00}}) {
        MakeCanvas(40, 20);
        rects.m_drawnThisFrame[0] = c.firstFlag;
        rects.m_drawnThisFrame[1] = c.secondFlag;
        state.m_drawingMode = c.mode;
        Draw();
        EXPECT_EQ(m_canvas.GetPixel(5, 5) & 0xFFFFFF, c.childPixel) << int(c.firstFlag) << c.mode;
        EXPECT_EQ(m_canvas.GetPixel(30, 5) & 0xFFFFFF, c.otherPixel) << int(c.secondFlag) << c.mode;
        // The child was walked (and stamped) in every case.
        EXPECT_EQ(child->m_rectangleIndex, 0);
    }
}

TEST_F(InterfaceDrawTest, HiddenComponentsShowWhileTheInteractiveOverrideHasFlagsForThem)
{
    MakeCanvas(30, 10);
    Ptr plain = Add(IfTypes::RECTANGLE, -1, 0, 0, 10, 10);
    Ptr flagged = Add(IfTypes::RECTANGLE, -1, 10, 0, 10, 10);
    Ptr serverFlagged = Add(IfTypes::RECTANGLE, -1, 20, 0, 10, 10);
    for (const Ptr& p : m_list) {
        p->m_hidden = true;
        p->m_filled = true;
        p->m_colour = 0xFFFFFF;
    }
    flagged->m_flags = 1;
    m_pClient->GetInterfaceMounts().m_componentEvents.Set(serverFlagged->m_id, -1, -1, 4);
    struct Case {
        bool override;
        uint32_t pixels[3];
    };
    for (const Case& c : {Case{false, {BACKGROUND, BACKGROUND, BACKGROUND}},
                          Case{true, {BACKGROUND, 0xFFFFFF, 0xFFFFFF}}}) {
        MakeCanvas(30, 10);
        m_pClient->GetInterfaceDraw().m_showInteractive = c.override;
        Draw();
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(m_canvas.GetPixel(i * 10 + 5, 5) & 0xFFFFFF, c.pixels[i]) << c.override << i;
        }
    }
}

TEST_F(InterfaceDrawTest, TreesThatReachThemselvesAgainDrawOnce)
{
    MakeCanvas(20, 20);
    // A script-made layer carries its parent's id: found again in its own
    // dynamic list it would recurse for ever.
    Ptr layer = Add(IfTypes::LAYER, -1, 0, 0, 20, 20);
    auto pMade = vmk::make_shared<IfType>(layer->m_id);
    pMade->m_isNewFormat = true;
    pMade->m_type = IfTypes::LAYER;
    pMade->m_layer = layer->m_id;
    pMade->m_subId = 0;
    pMade->m_resolvedWidth = 20;
    pMade->m_resolvedHeight = 20;
    pMade->m_dynamicChildren.push_back(pMade);
    layer->m_dynamicChildren.push_back(pMade);
    Draw();
    pMade->m_dynamicChildren.clear();

    // A group mounted in its own layer, and two groups mounted in each
    // other.
    for (const auto& [from, to] : {std::pair{GROUP, GROUP}, std::pair{GROUP, MOUNTED}}) {
        m_pClient->GetInterfaceMounts().m_openSubInterfaces.clear();
        m_pClient->GetInterfaceMounts().m_openSubInterfaces[from << 16] = {to, 0, false};
        m_pClient->GetInterfaceMounts().m_openSubInterfaces[to << 16] = {from, 0, false};
        const IfType::Ptr pRoot = IfType::Get(GROUP << 16);
        ASSERT_NE(pRoot, nullptr);
        pRoot->m_resolvedWidth = 20;
        pRoot->m_resolvedHeight = 20;
        if (const IfType::Ptr pOther = IfType::Get(MOUNTED << 16)) {
            pOther->m_resolvedWidth = 20;
            pOther->m_resolvedHeight = 20;
        }
        m_pClient->GetScreenRects().m_count = 0;
        m_pClient->DrawInterfaceGroup(GROUP, 0, 0, 20, 20, 0, 0, -1);
        EXPECT_EQ(m_pClient->GetScreenRects().m_count, 1);
    }
}

TEST_F(InterfaceDrawTest, ResourcesNotReadyAskForARedrawAndMissingOnesDoNot)
{
    MakeCanvas(20, 20);
    Ptr missing = Add(IfTypes::GRAPHIC, -1, 0, 0, 8, 8);
    missing->m_graphic = -1;
    Ptr absent = Add(IfTypes::GRAPHIC, -1, 8, 0, 8, 8);
    absent->m_graphic = ABSENT;
    Ptr noFont = Add(IfTypes::TEXT, -1, 0, 8, 8, 8);
    noFont->m_font = -1;
    noFont->m_text = "x";
    Client::ScreenRects& rects = m_pClient->GetScreenRects();
    std::fill(std::begin(rects.m_redrawRequested), std::end(rects.m_redrawRequested), 0);
    Draw();
    // Neither names a resource the archive has.
    EXPECT_EQ(rects.m_redrawRequested[0], 0);
    EXPECT_EQ(rects.m_redrawRequested[1], 0);
    EXPECT_EQ(rects.m_redrawRequested[2], 0);

    // A graphic whose group is listed but not delivered yet is not ready.
    m_loader.SetImmediate(false);
    IfType::ClearResourceCaches();
    Ptr waiting = Add(IfTypes::GRAPHIC, -1, 0, 0, 8, 8);
    waiting->m_graphic = SQUARE;
    m_loader.RemoveContainer(8, SQUARE);
    Draw();
    EXPECT_EQ(rects.m_redrawRequested[3], 1);
}

TEST_F(InterfaceDrawTest, ModelComponentsDrawInPerspectiveOrthographicOlderAndTransparent)
{
    MakeCanvas(200, 60);
    struct Case {
        bool newer;
        bool orthographic;
        bool transparent;
        int32_t yAngle;
    };
    int32_t x = 0;
    for (const Case c : {Case{true, false, false, 200}, Case{true, true, false, 200}, Case{false, false, false, 600},
                         Case{true, false, true, 200}}) {
        Ptr model = Add(IfTypes::MODEL, -1, x, 5, 50, 50);
        model->m_isNewFormat = c.newer;
        model->m_modelType = 1;
        model->m_modelId = PYRAMID;
        model->m_xAngle = 100;
        model->m_yAngle = c.yAngle;
        // Perspective: the distance; orthographic: 512ths of a pixel a unit.
        model->m_zoom = c.orthographic ? 150 : 1800;
        model->m_orthographic = c.orthographic;
        model->m_modelTransparency = c.transparent;
        x += 50;
    }
    Draw();
    EXPECT_TRUE(golden::MatchesGolden("interfaces/model_components", CanvasImage(m_canvas)));
    // Something was drawn inside each component, nothing outside the row.
    for (int32_t column = 0; column < 4; ++column) {
        int32_t drawn = 0;
        for (int32_t yy = 5; yy < 55; ++yy) {
            for (int32_t xx = column * 50; xx < column * 50 + 50; ++xx) {
                drawn += m_canvas.GetPixels()[yy * 200 + xx] != BACKGROUND ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 50) << column;
    }
}

TEST_F(InterfaceDrawTest, ModelsNotReadyAskForARedrawAndMissingOnesDoNot)
{
    MakeCanvas(20, 20);
    Ptr absent = Add(IfTypes::MODEL, -1, 0, 0, 10, 10);
    absent->m_modelId = 77;
    Ptr none = Add(IfTypes::MODEL, -1, 10, 0, 10, 10);
    none->m_modelType = 0;
    // The local player's model before there is a local player: a redraw.
    Ptr player = Add(IfTypes::MODEL, -1, 0, 10, 10, 10);
    player->m_modelType = 5;
    player->m_modelId = 1;
    Client::ScreenRects& rects = m_pClient->GetScreenRects();
    std::fill(std::begin(rects.m_redrawRequested), std::end(rects.m_redrawRequested), 0);
    Draw();
    EXPECT_EQ(rects.m_redrawRequested[0], 0);
    EXPECT_EQ(rects.m_redrawRequested[1], 0);
    EXPECT_EQ(rects.m_redrawRequested[2], 1);
}

TEST_F(InterfaceDrawTest, TheDebugOverlayDrawsItsLinesOnlyWhileTheFrameRateIsShown)
{
    MakeCanvas(200, 170);
    Ptr overlay = Add(IfTypes::RECTANGLE, -1, 0, 0, 190, 160);
    overlay->m_contentType = Client::CONTENT_DEBUG_OVERLAY;
    overlay->m_filled = true;
    overlay->m_colour = 0xFF0000;
    DebugStatistics& stats = m_pClient->GetInterfaceDraw().m_debugStatistics;
    stats.m_framesPerSecond = 49.96f;
    stats.m_rendererMemoryBytes = 5 << 20;
    Draw();
    // Off: nothing at all, not even the component's own rectangle.
    EXPECT_TRUE(std::all_of(m_pixels->begin(), m_pixels->end(), [](uint32_t p) { return p == BACKGROUND; }));

    m_pClient->GetServices().m_pDeviceOptions->SetValue("DisplayFps", 1);
    Draw();
    EXPECT_TRUE(golden::MatchesGolden("interfaces/debug_overlay_short", CanvasImage(m_canvas)));

    MakeCanvas(200, 170);
    stats.m_extended = true;
    stats.m_logicMicroseconds = 1200;
    stats.m_drawMicroseconds = 5000;
    stats.m_presentMicroseconds = 800;
    stats.m_pressX = 12;
    stats.m_pressY = 34;
    Draw();
    EXPECT_TRUE(golden::MatchesGolden("interfaces/debug_overlay_extended", CanvasImage(m_canvas)));
}

TEST_F(InterfaceDrawTest, AComponentOfTheTitleFlamesContentDrawsTheFlamesAtItsXAndThenAsItsType)
{
    MakeCanvas(300, 280);
    Ptr flames = Add(IfTypes::RECTANGLE, -1, 40, 30, 20, 10);
    flames->m_contentType = TitleScreen::FLAMES_CONTENT_TYPE;
    flames->m_filled = true;
    flames->m_colour = 0x00FF00;
    const auto changedOutside = [this] {
        int32_t changed = 0;
        for (int32_t y = 0; y < m_canvas.GetHeight(); ++y) {
            for (int32_t x = 0; x < m_canvas.GetWidth(); ++x) {
                const bool own = x >= 40 && x < 60 && y >= 30 && y < 40;
                changed += !own && m_canvas.GetPixel(x, y) != BACKGROUND ? 1 : 0;
            }
        }
        return changed;
    };

    // No flames yet (the title's assets were never loaded): only the
    // rectangle.
    TitleScreen::m_pFlames = nullptr;
    m_pClient->SetCycle(100);
    Draw();
    EXPECT_EQ(m_canvas.GetPixel(45, 35) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(changedOutside(), 0);

    TitleScreen::m_pFlames = vmk::make_unique<TitleFlames>();
    TitleScreen::m_pFlames->Init();
    // The first use only notes the cycle; a gap above 255 cycles advances
    // nothing; 60 cycles later the fire has risen.
    Draw();
    m_pClient->SetCycle(400);
    Draw();
    EXPECT_EQ(changedOutside(), 0);
    m_pClient->SetCycle(460);
    Draw();
    EXPECT_GT(changedOutside(), 0);
    // Within the fire's 128 columns from the component's x (give or take
    // its sway), from its first row down.
    for (int32_t y = 0; y < m_canvas.GetHeight(); ++y) {
        for (int32_t x = 0; x < m_canvas.GetWidth(); ++x) {
            const bool own = x >= 40 && x < 60 && y >= 30 && y < 40;
            if (!own && m_canvas.GetPixel(x, y) != BACKGROUND) {
                ASSERT_GE(x, 40 - 48) << y;
                ASSERT_LT(x, 40 + TitleFlames::WIDTH + 48) << y;
                ASSERT_GE(y, 8);
            }
        }
    }
    EXPECT_EQ(m_canvas.GetPixel(45, 35) & 0xFFFFFFu, 0x00FF00u) << "the component draws over the flames";
    TitleScreen::m_pFlames = nullptr;
}

TEST_F(InterfaceDrawTest, AClientInTheGameStateDrawsItsRootInterfaceThroughItsStages)
{
    MakeCanvas(20, 20);
    const IfType::Ptr pRoot = IfType::Get(GROUP << 16);
    ASSERT_NE(pRoot, nullptr);
    pRoot->m_type = IfTypes::RECTANGLE;
    pRoot->m_filled = true;
    pRoot->m_colour = 0x123456;
    pRoot->m_width = 10;
    pRoot->m_height = 10;
    m_pClient->GetInterfaceMounts().OpenTopInterface(GROUP);
    m_pClient->GetInterfaceDraw().m_pSurface = nullptr;
    m_pClient->GetServices().m_pStages->DrawGame(*m_pClient, m_canvas);
    EXPECT_EQ(m_canvas.GetPixel(5, 5) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(m_canvas.GetPixel(15, 15) & 0xFFFFFF, BACKGROUND);
    EXPECT_EQ(m_pClient->GetScreenRects().m_count, 1);
}

} // namespace
} // namespace zun
