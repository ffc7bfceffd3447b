// The world view's overlay pass on the client's software canvas: a fixed
// camera looking north at entities 512 fine units ahead (half scale), so
// every anchor is known; the picture of names, bars, icons, hints, texts and
// an attached component; hitmarks of sprites as they rise and fade, the
// scrolling overhead text and the flashing hints; and the rules of order, overhead texts, head-bar
// updates and projection.

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace zun {
namespace {

using tidemark::TypeCode;

constexpr int32_t VIEW_WIDTH = 200;
constexpr int32_t VIEW_HEIGHT = 200;
// Entities stand on this row; the camera is 512 fine units south of it.
constexpr int32_t ROW_Z = 64 * 128 + 64;
constexpr int32_t CENTRE_X = 50 * 128 + 64;

vmk::shared_ptr<tidemark::Sprite32> Square(int32_t size, uint32_t colour)
{
    auto pSprite = vmk::make_shared<tidemark::Sprite32>(size, size);
    for (int32_t i = 0; i < size * size; ++i) {
        pSprite->GetPixels()[i] = colour;
    }
    return pSprite;
}

golden::Image OverlayCanvasImage(const tidemark::Pix2D& surface)
{
    golden::Image image;
    image.m_width = uint32_t(surface.GetWidth());
    image.m_height = uint32_t(surface.GetHeight());
    const uint64_t count = uint64_t(image.m_width) * image.m_height;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t rgb = surface.GetPixels()[i];
        image.m_rgba.push_back(uint8_t(rgb >> 16));
        image.m_rgba.push_back(uint8_t(rgb >> 8));
        image.m_rgba.push_back(uint8_t(rgb));
        image.m_rgba.push_back(255);
    }
    return image;
}

class EntityOverlayDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        tidemark::Trig::InitTables();
        m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        auto pFont = vmk::make_shared<tidemark::PixFont>();
        SpriteSheet sheet;
        ASSERT_TRUE(pFont->DecodeMetrics(testcontent::TestFontMetrics()) &&
                    sheet.Decode(testcontent::TestFontSheet()) && pFont->SetGlyphs(sheet));
        for (int32_t i = 0; i < 3; ++i) {
            m_pClient->GetDrawing().SetFont(i, pFont);
        }
        m_pixels = tidemark::MakeSharedPixels(uint64_t(VIEW_WIDTH) * VIEW_HEIGHT);
        for (uint32_t& pixel : *m_pixels) {
            pixel = 0x203040;
        }
        m_canvas.SetBuffer(m_pixels, VIEW_WIDTH, VIEW_HEIGHT);
        m_pClient->GetInterfaceDraw().m_pSurface = &m_canvas;
        // Head icons A (red), B (blue), hint icons (yellow, magenta).
        m_pClient->SetDefaultsSprite(3, {Square(8, 0xe02020)});
        m_pClient->SetDefaultsSprite(4, {Square(8, 0x2040e0)});
        m_pClient->SetDefaultsSprite(5, {Square(10, 0xffff00), Square(10, 0xff00ff)});
        WorldViewState& view = m_pClient->GetWorldView();
        view.m_viewportX = 0;
        view.m_viewportY = 0;
        view.m_viewportWidth = VIEW_WIDTH;
        view.m_viewportHeight = VIEW_HEIGHT;
        view.m_viewportZoom = 256;
        m_pClient->GetCamera().SetDrawnX(CENTRE_X);
        m_pClient->GetCamera().SetDrawnZ(ROW_Z - 512);
        m_pClient->GetCamera().SetDrawnY(-135);
        m_pClient->GetCamera().SetDrawnPitch(0);
        m_pClient->GetCamera().SetDrawnYaw(0);
        m_pClient->SetCycle(100);
    }

    // A player placed in the scene this cycle, listed, `dx` fine units from
    // the centre; its model 200 high, so its top anchor is at y 60, its
    // middle at 117, its bottom at 175, and x = 100 + dx / 2.
    Player& AddPlayer(int32_t index, int32_t dx)
    {
        vmk::shared_ptr<Player> pPlayer = m_pClient->GetEntities().CreatePlayer(index);
        pPlayer->m_index = index;
        pPlayer->m_fineX = CENTRE_X + dx;
        pPlayer->m_fineZ = ROW_Z;
        pPlayer->m_modelHeight = 200;
        pPlayer->m_lastPlacedCycle = m_pClient->GetCycle();
        m_pClient->GetPlayerPositions().ListHighResolution(index);
        m_drawn.push_back(TypeCode::Make(pPlayer->m_fineX >> 7, ROW_Z >> 7, 0, TypeCode::KIND_PLAYER, false, index));
        return *pPlayer;
    }

    NPC& AddNpc(int32_t index, int32_t dx, bool drawn)
    {
        auto pNpc = vmk::make_shared<NPC>(index);
        pNpc->m_type = vmk::make_shared<tidemark::NpcType>(1);
        pNpc->m_fineX = CENTRE_X + dx;
        pNpc->m_fineZ = ROW_Z;
        pNpc->m_modelHeight = 200;
        m_pClient->GetEntities().SetNpc(index, pNpc);
        m_pClient->GetEntities().ListNpc(index);
        if (drawn) {
            m_drawn.push_back(TypeCode::Make(pNpc->m_fineX >> 7, ROW_Z >> 7, 0, TypeCode::KIND_NPC, false, index));
        }
        return *pNpc;
    }

    // A plain 30-pixel bar of the default type, fill value `value` of 30,
    // set ten cycles ago.
    static void AddBar(ClientEntity& entity, int32_t value)
    {
        auto pBar = vmk::make_shared<HeadBar>(vmk::make_shared<tidemark::HeadbarType>(0));
        pBar->AddUpdate(90, value, value, 0);
        entity.m_headBars.push_back(pBar);
    }

    // An overlay slot whose root is a filled rectangle, attached to the
    // entity with the anchor mode.
    int32_t Attach(ClientEntity& entity, int32_t mode, uint32_t colour, int32_t width, int32_t height)
    {
        EntityOverlays& overlays = m_pClient->GetEntityOverlays();
        const int32_t slot = overlays.AllocateSlot();
        vmk::shared_ptr<tidemark::IfType> pRoot = overlays.GetComponent(slot);
        pRoot->m_isNewFormat = true;
        pRoot->m_type = tidemark::IfTypes::RECTANGLE;
        pRoot->m_filled = true;
        pRoot->m_colour = int32_t(colour);
        pRoot->m_width = width;
        pRoot->m_height = height;
        pRoot->m_overlayAnchorMode = mode;
        entity.m_overlays.insert(slot);
        return slot;
    }

    void Draw() { m_pClient->DrawEntityOverlaysFor(m_drawn, 0, 0, VIEW_WIDTH, VIEW_HEIGHT, -1); }

    std::unique_ptr<Client> m_pClient;
    tidemark::SharedPixels m_pixels;
    tidemark::Pix2D m_canvas;
    vmk::vector<uint64_t> m_drawn;
};

TEST_F(EntityOverlayDrawTest, NamesBarsIconsHintsTextsAndComponentsMatchTheirPicture)
{
    m_pClient->GetSwitches().m_playerMarks = ClientSwitches::MARK_OTHERS;
    // Left: a name, a bar at half, a bar at 1 of 30 (one pixel) and a
    // component under the feet.
    Player& left = AddPlayer(1, -120);
    left.m_displayName = "Ann";
    left.m_hasName = true;
    AddBar(left, 15);
    AddBar(left, 1);
    Attach(left, 2, 0x40c040, 16, 6);
    // Middle: both head icons and the player hint, a text in red.
    Player& middle = AddPlayer(2, 0);
    middle.m_skullIcon = 0;
    middle.m_prayerIcon = 0;
    middle.m_overheadText = "Hi";
    middle.m_overheadTextCycles = 150;
    middle.m_chatColour = 1;
    m_pClient->GetHintArrow().m_type = HintArrowState::PLAYER;
    m_pClient->GetHintArrow().m_playerIndex = 2;
    // Right: an NPC with a centred and a top component.
    NPC& npc = AddNpc(5, 120, true);
    Attach(npc, 0, 0xc0c0c0, 10, 10);
    Attach(npc, 1, 0xc04080, 20, 4);

    Draw();
    EXPECT_TRUE(golden::MatchesGolden("overlays/entity_overheads", OverlayCanvasImage(m_canvas)));
}

// A hitmark record of sprites served from a sprite archive in memory: an
// icon, a left and right edge and a middle run under the number.
class HitmarkDrawTest : public EntityOverlayDrawTest {
protected:
    static constexpr int32_t SPRITE_ARCHIVE = 8;
    static constexpr int32_t MARK = 1;
    static constexpr int32_t ICON = 10;
    static constexpr int32_t LEFT = 11;
    static constexpr int32_t MIDDLE = 12;
    static constexpr int32_t RIGHT = 13;

    static testcontent::Bytes OneColourSheet(uint32_t width, uint32_t height, uint32_t colour)
    {
        testcontent::SheetLayout layout;
        layout.fullWidth = width;
        layout.fullHeight = height;
        layout.palette = {colour};
        testcontent::SheetSprite sprite;
        sprite.width = width;
        sprite.height = height;
        sprite.indexes.assign(size_t(width) * height, 1);
        layout.sprites.push_back(sprite);
        return testcontent::WriteSpriteSheet(layout);
    }

    void SetUp() override
    {
        EntityOverlayDrawTest::SetUp();
        // Shows 40 cycles, rising 20 pixels, fading over its last 20.
        testcontent::HitmarkFields mark;
        mark.iconSpriteId = ICON;
        mark.leftSpriteId = LEFT;
        mark.middleSpriteId = MIDDLE;
        mark.rightSpriteId = RIGHT;
        mark.textColour = 0xffffff;
        mark.textFormat = "%1";
        mark.duration = 40;
        mark.scrollY = 20;
        mark.fadeStart = 20;
        m_config.Add(tidemark::ConfigGroups::HITMARK, MARK, testcontent::ConfigRecord(mark));
        m_sprites.AddFile(ICON, 0, OneColourSheet(6, 6, 0x20e0e0));
        m_sprites.AddFile(LEFT, 0, OneColourSheet(2, 16, 0xe0e0e0));
        m_sprites.AddFile(MIDDLE, 0, OneColourSheet(4, 16, 0x901010));
        m_sprites.AddFile(RIGHT, 0, OneColourSheet(2, 16, 0xe0e0e0));
        testcontent::MemoryLoader& loader = m_config.Loader();
        loader.AddArchive(SPRITE_ARCHIVE, m_sprites);
        int32_t error = 0;
        vmk::shared_ptr<tidemark::Xr4>* pSprites = loader.OpenArchive(SPRITE_ARCHIVE, false, false, false, &error);
        ASSERT_TRUE(pSprites != nullptr && *pSprites != nullptr);
        const vmk::shared_ptr<tidemark::Xr4> pConfig = m_config.OpenLoaded();
        for (int32_t i = 0; i < 3 && !(*pSprites)->HasIndex(); ++i) {
            loader.Update();
        }
        ASSERT_TRUE((*pSprites)->HasIndex());
        tidemark::HitmarkType::SetProvider(pConfig, *pSprites, nullptr);
        const vmk::shared_ptr<tidemark::HitmarkType> pMark = tidemark::HitmarkType::Get(MARK);
        ASSERT_TRUE(pMark->GetIconSprite() != nullptr && pMark->GetLeftSprite() != nullptr &&
                    pMark->GetMiddleSprite() != nullptr && pMark->GetRightSprite() != nullptr);
    }

    void TearDown() override { tidemark::HitmarkType::SetProvider(nullptr, nullptr, nullptr); }

    testcontent::ConfigArchive m_config;
    testcontent::ArchiveBuilder m_sprites;
};

TEST_F(HitmarkDrawTest, SpriteHitmarksRiseAndFadeOverTheirTime)
{
    // Left: just added (40 cycles left, at its lowest); middle: 25 left,
    // risen, still opaque, with a second mark waiting on a delay; right: 5
    // left, near the top and a quarter faded in.
    struct Mark {
        int32_t dx;
        int32_t value;
        int32_t age;
    };
    const Mark marks[] = {{-120, 7, 0}, {0, 42, 15}, {120, 100, 35}};
    int32_t index = 1;
    for (const Mark& m : marks) {
        Player& player = AddPlayer(index++, m.dx);
        ASSERT_TRUE(player.AddHitmark(MARK, m.value, -1, 0, m_pClient->GetCycle() - m.age, 0));
    }
    Player& middle = *m_pClient->GetEntities().GetPlayer(2);
    ASSERT_TRUE(middle.AddHitmark(MARK, 5, -1, 0, m_pClient->GetCycle(), 10));

    Draw();
    EXPECT_TRUE(golden::MatchesGolden("overlays/hitmark_sprites", OverlayCanvasImage(m_canvas)));
}

TEST_F(EntityOverlayDrawTest, ScrollingTextsCrossTheirWindowOverTheirTime)
{
    // Effect 4 slides the text from the right edge of a 100-pixel window
    // round its anchor to beyond the left edge as its 150 cycles run out:
    // three players on one spot, of heights that stack their texts 40
    // pixels apart, with 130, 75 and 10 cycles left.
    struct Text {
        int32_t height;
        int32_t remaining;
    };
    const Text texts[] = {{250, 130}, {170, 75}, {90, 10}};
    int32_t index = 1;
    for (const Text& t : texts) {
        Player& player = AddPlayer(index++, 0);
        player.m_modelHeight = t.height;
        player.m_overheadText = "Scrolling";
        player.m_overheadTextCycles = t.remaining;
        player.m_chatColour = 2;
        player.m_chatEffect = 4;
    }
    Draw();
    ASSERT_EQ(m_pClient->GetOverlayDrawState().m_textCount, 3);
    EXPECT_TRUE(golden::MatchesGolden("overlays/overhead_scroll", OverlayCanvasImage(m_canvas)));
}

TEST_F(EntityOverlayDrawTest, NpcAndTileHintsFlashTenCyclesInTwenty)
{
    AddNpc(3, -60, true);
    HintArrowState& hint = m_pClient->GetHintArrow();
    // The tile hint stands 60 fine units right of the centre, on the row.
    const auto drawBoth = [&] {
        hint.m_type = HintArrowState::NPC;
        hint.m_npcIndex = 3;
        Draw();
        hint.m_type = HintArrowState::TILE;
        hint.m_tileX = (CENTRE_X + 60) >> 7;
        hint.m_tileZ = ROW_Z >> 7;
        hint.m_offsetX = (CENTRE_X + 60) & 127;
        hint.m_offsetZ = ROW_Z & 127;
        hint.m_height = 0;
        m_pClient->DrawTileHintArrow(0, 0);
    };
    struct Case {
        int32_t cycle;
        bool shown;
    };
    const Case cases[] = {{100, true}, {109, true}, {110, false}, {119, false}, {120, true}};
    for (const Case& c : cases) {
        for (uint32_t& pixel : *m_pixels) {
            pixel = 0x203040;
        }
        m_pClient->SetCycle(c.cycle);
        drawBoth();
        int32_t changed = 0;
        for (const uint32_t pixel : *m_pixels) {
            changed += pixel != 0x203040 ? 1 : 0;
        }
        // Both 10 x 10 icons, or nothing.
        EXPECT_EQ(changed, c.shown ? 200 : 0) << "cycle " << c.cycle;
    }
    m_pClient->SetCycle(100);
    for (uint32_t& pixel : *m_pixels) {
        pixel = 0x203040;
    }
    drawBoth();
    EXPECT_TRUE(golden::MatchesGolden("overlays/flashing_hints", OverlayCanvasImage(m_canvas)));
}

TEST_F(EntityOverlayDrawTest, HiddenEntitiesComeBeforeTheirOwnerAndTheLocalPlayerLast)
{
    Player& local = AddPlayer(7, -60);
    m_pClient->GetEntities().SetLocalPlayerIndex(7);
    const int32_t localSlot = Attach(local, 0, 0xffffff, 4, 4);
    NPC& owner = AddNpc(3, 0, true);
    const int32_t ownerSlot = Attach(owner, 0, 0xffffff, 4, 4);
    // Not placed itself: it stands behind NPC 3.
    NPC& hidden = AddNpc(4, 0, false);
    hidden.m_sharedTileCode = 3 << 16;
    const int32_t hiddenSlot = Attach(hidden, 0, 0xffffff, 4, 4);
    Player& other = AddPlayer(8, 60);
    const int32_t otherSlot = Attach(other, 0, 0xffffff, 4, 4);
    // A hidden player behind player 8.
    Player& behind = AddPlayer(9, 60);
    m_drawn.pop_back();
    behind.m_sharedTileCode = 8 << 16 | 1;
    const int32_t behindSlot = Attach(behind, 0, 0xffffff, 4, 4);

    Draw();
    EXPECT_EQ(m_pClient->GetDrawing().GetOverlayDrawOrder(),
              (vmk::vector<int32_t>{hiddenSlot, ownerSlot, behindSlot, otherSlot, localSlot}));
}

TEST_F(EntityOverlayDrawTest, OverheadTextsStackAboveEarlierOnesAndStopAtFifty)
{
    for (int32_t i = 0; i < 52; ++i) {
        NPC& npc = AddNpc(i, 0, true);
        npc.m_overheadText = "Same place";
        npc.m_overheadTextCycles = 100;
    }
    Draw();
    const EntityOverlayState& state = m_pClient->GetOverlayDrawState();
    ASSERT_EQ(state.m_textCount, EntityOverlayState::MAX_OVERHEAD_TEXTS);
    const int32_t line = state.m_texts[0].m_lineHeight;
    ASSERT_GT(line, 0);
    // Each later text sits one line above the one before it.
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(state.m_texts[size_t(i)].m_y, state.m_texts[0].m_y - i * line) << i;
    }
}

TEST_F(EntityOverlayDrawTest, PublicChatModesDecideWhoseTextShows)
{
    struct Case {
        int32_t mode;
        bool filtered;
        bool shown;
    };
    const Case cases[] = {{0, false, true}, {2, false, false}, {3, false, true}, {0, true, false}, {4, true, true}};
    for (const Case& c : cases) {
        m_drawn.clear();
        Player& player = AddPlayer(1, 0);
        player.m_overheadText = "Hello";
        player.m_chatFiltered = c.filtered;
        m_pClient->SetChatFilter(0, c.mode);
        Draw();
        EXPECT_EQ(m_pClient->GetOverlayDrawState().m_textCount, c.shown ? 1 : 0)
            << "mode " << c.mode << " filtered " << c.filtered;
    }
}

TEST_F(EntityOverlayDrawTest, ProjectionRefusesPointsOutsideTheAreaOrTooNear)
{
    struct Case {
        int32_t fineX;
        int32_t fineZ;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        // Straight ahead at the camera's height: the view's centre.
        {CENTRE_X, ROW_Z, 100, 100},
        // 60 fine units to the right at half scale.
        {CENTRE_X + 60, ROW_Z, 130, 100},
        {127, ROW_Z, -1, -1},
        {CENTRE_X, 13057, -1, -1},
        // 49 units ahead: too near; 50: drawn.
        {CENTRE_X, ROW_Z - 512 + 49, -1, -1},
        {CENTRE_X + 50, ROW_Z - 512 + 50, 356, 100},
    };
    m_pClient->GetCamera().SetDrawnY(0);
    for (const Case& c : cases) {
        m_pClient->ProjectToView(0, c.fineX, c.fineZ, 0);
        const EntityOverlayState& state = m_pClient->GetOverlayDrawState();
        EXPECT_EQ(state.m_projectedX, c.x) << c.fineX << ", " << c.fineZ;
        EXPECT_EQ(state.m_projectedY, c.y) << c.fineX << ", " << c.fineZ;
    }
}

TEST(HeadBarUpdates, TheLatestStartedUpdateShowsUntilItsDisplayEnds)
{
    HeadBar bar(vmk::make_shared<tidemark::HeadbarType>(0));
    bar.AddUpdate(10, 0, 10, 5);
    bar.AddUpdate(20, 10, 20, 5);
    // Display time 70: the second shows until 20 + 5 + 70.
    struct Case {
        int32_t cycle;
        int32_t start;
        size_t left;
    };
    const Case cases[] = {{5, -1, 2}, {15, 10, 2}, {20, 20, 1}, {95, 20, 1}, {96, -1, 0}};
    for (const Case& c : cases) {
        const HeadBarUpdate* pUpdate = bar.GetCurrentUpdate(c.cycle);
        EXPECT_EQ(pUpdate != nullptr ? pUpdate->m_startCycle : -1, c.start) << c.cycle;
        EXPECT_EQ(bar.GetUpdates().size(), c.left) << c.cycle;
    }
}

} // namespace
} // namespace zun
