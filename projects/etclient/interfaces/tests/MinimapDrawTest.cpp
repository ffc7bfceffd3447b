// The minimap and compass on the client's software canvas, drawn through
// the interface draw from components whose round graphics give their
// outline: a synthetic map image (a red road running north of the local
// player), highlights, a map function, dots of every kind, the hint, the
// flag, at two yaws and two scales; the blackout states; the distance
// bands of markers and the edge arrow; the highlight squares and their
// cache.

#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zun {
namespace {

using tidemark::HighlightRecord;
using tidemark::IfType;
using tidemark::IfTypes;

constexpr uint32_t MINIMAP_TEST_BACKGROUND = 0x203040;
constexpr uint32_t FRAME = 0xFF404040;
// Sprite groups: the minimap's and the compass's outlines, a map function.
constexpr int32_t MAP_DISC = 10;
constexpr int32_t COMPASS_DISC = 11;
constexpr int32_t MAP_FUNCTION = 12;
constexpr int32_t MAP_ELEMENT = 7;
constexpr int32_t MINIMAP_GROUP = 5;
// The local player stands in the middle of tile (52, 52).
constexpr int32_t HOME = 52;
constexpr uint32_t ROAD = 0xFFC03030;
constexpr uint32_t SQUARE_PIXEL_DARK = 0xFF2A6A2A;
constexpr uint32_t SQUARE_PIXEL_LIGHT = 0xFF3C8C3C;

// A square frame whose inner disc is transparent (touching the edges, so
// that every row has a transparent span).
testcontent::Bytes Disc(uint32_t side, double radius)
{
    testcontent::SheetLayout layout;
    layout.fullWidth = side;
    layout.fullHeight = side;
    std::vector<uint32_t> argb(size_t(side) * side);
    const double centre = (double(side) - 1.0) / 2.0;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const double dx = double(x) - centre;
            const double dy = double(y) - centre;
            argb[size_t(y) * side + x] = dx * dx + dy * dy < radius * radius ? 0 : FRAME;
        }
    }
    layout.sprites.push_back(testcontent::SpriteFromArgb(layout.palette, side, side, argb, false));
    return testcontent::WriteSpriteSheet(layout);
}

testcontent::Bytes Icon()
{
    testcontent::SheetLayout layout;
    layout.fullWidth = 5;
    layout.fullHeight = 5;
    std::vector<uint32_t> argb(25, 0xFFFF00FF);
    argb[12] = 0xFF0000FF;
    layout.sprites.push_back(testcontent::SpriteFromArgb(layout.palette, 5, 5, argb, false));
    return testcontent::WriteSpriteSheet(layout);
}

vmk::shared_ptr<tidemark::Sprite32> Block(int32_t width, int32_t height, uint32_t colour)
{
    auto pSprite = vmk::make_shared<tidemark::Sprite32>(width, height);
    for (int32_t i = 0; i < width * height; ++i) {
        pSprite->GetPixels()[i] = colour;
    }
    return pSprite;
}

// An arrow pointing up in a 20 x 20 frame.
vmk::shared_ptr<tidemark::Sprite32> Arrow()
{
    auto pSprite = vmk::make_shared<tidemark::Sprite32>(20, 20);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            if (std::abs(x - 10) * 2 <= y) {
                pSprite->GetPixels()[y * 20 + x] = 0xFFFFA000;
            }
        }
    }
    return pSprite;
}

// A 50 x 50 compass: red needle north, white south, grey rose.
vmk::shared_ptr<tidemark::Sprite32> Needle()
{
    auto pSprite = vmk::make_shared<tidemark::Sprite32>(50, 50);
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 50; ++x) {
            const int32_t dx = std::abs(x - 25);
            uint32_t colour = 0xFF606060;
            if (dx * 4 < 25 - y && y < 25) {
                colour = 0xFFE02020;
            } else if (dx * 4 < y - 25 && y >= 25) {
                colour = 0xFFF0F0F0;
            }
            pSprite->GetPixels()[y * 50 + x] = colour;
        }
    }
    return pSprite;
}

golden::Image MinimapCanvasImage(const tidemark::Pix2D& surface)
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

int32_t TileFine(int32_t tile)
{
    return tile * 128 + 64;
}

class MinimapDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        IfType::ClearResourceCaches();
        testcontent::ArchiveBuilder sprites;
        sprites.AddFile(MAP_DISC, 0, Disc(100, 50.0));
        sprites.AddFile(COMPASS_DISC, 0, Disc(50, 25.0));
        sprites.AddFile(MAP_FUNCTION, 0, Icon());
        testcontent::ArchiveBuilder interfaces;
        interfaces.AddFile(0, 0, testcontent::Bytes{0});
        m_loader.AddArchive(3, interfaces);
        m_loader.AddArchive(8, sprites);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<tidemark::Xr4>* pInterfaces = m_loader.OpenArchive(3, false, false, false, &error);
        vmk::shared_ptr<tidemark::Xr4>* pSprites = m_loader.OpenArchive(8, false, false, false, &error);
        ASSERT_NE(pInterfaces, nullptr);
        ASSERT_NE(pSprites, nullptr);
        for (int i = 0; i < 3 && !((*pSprites)->HasIndex() && (*pInterfaces)->HasIndex()); ++i) {
            m_loader.Update();
        }
        for (int i = 0; i < 3 && !(*pSprites)->IsGroupHeld(MAP_FUNCTION); ++i) {
            (*pSprites)->RequestGroup(MAP_FUNCTION);
            m_loader.Update();
        }
        ASSERT_TRUE((*pSprites)->IsGroupHeld(MAP_FUNCTION));
        IfType::SetArchives(*pInterfaces, nullptr, *pSprites, nullptr);
        // A map element shown on the minimap with the map-function sprite.
        testcontent::ClientMapElementFields element;
        element.sprite = MAP_FUNCTION;
        element.flags = 3;
        m_config.Add(tidemark::ConfigGroups::MAP_ELEMENT, MAP_ELEMENT, testcontent::ConfigRecord(element));
        ASSERT_TRUE(tidemark::MapElementType::LoadAll(m_config.OpenLoaded(), *pSprites));

        m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        m_pixels = tidemark::MakeSharedPixels(uint64_t(180) * 120);
        for (uint32_t& pixel : *m_pixels) {
            pixel = MINIMAP_TEST_BACKGROUND;
        }
        m_canvas.SetBuffer(m_pixels, 180, 120);
        m_pClient->GetInterfaceDraw().m_pSurface = &m_canvas;

        // Dots: pile, NPC, player, friend, team, friends chat, clan.
        Client::SpriteItem dots;
        for (uint32_t colour : {0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFF00FF00u, 0xFF0080FFu, 0xFFFF8000u,
                                0xFFA040FFu}) {
            dots.push_back(Block(3, 3, colour));
        }
        m_pClient->SetDefaultsSprite(Client::MINIMAP_DOTS_ITEM, dots);
        m_pClient->SetDefaultsSprite(Client::MINIMAP_MARKERS_ITEM, {Block(6, 8, 0xFFE00000), Block(6, 6, 0xFF00FFFF)});
        m_pClient->SetDefaultsSprite(Client::MINIMAP_EDGE_ARROW_ITEM, {Arrow()});
        m_pClient->SetDefaultsSprite(Client::MINIMAP_COMPASS_ITEM, {Needle()});

        m_pMap = Add(5, 5, 100, 100, MAP_DISC, Client::CONTENT_MINIMAP);
        m_pCompass = Add(120, 5, 50, 50, COMPASS_DISC, Client::CONTENT_COMPASS);
        m_pClient->SetCycle(100);
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        tidemark::MapElementType::DropProviders();
        IfType::ClearResourceCaches();
        IfType::DropArchives();
    }

    vmk::shared_ptr<IfType> Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t graphic, int32_t content)
    {
        auto pComponent = vmk::make_shared<IfType>(int32_t(MINIMAP_GROUP << 16 | int32_t(m_list.size())));
        pComponent->m_isNewFormat = true;
        pComponent->m_type = IfTypes::GRAPHIC;
        pComponent->m_layer = -1;
        pComponent->m_resolvedX = x;
        pComponent->m_resolvedY = y;
        pComponent->m_resolvedWidth = width;
        pComponent->m_resolvedHeight = height;
        pComponent->m_width = width;
        pComponent->m_height = height;
        pComponent->m_graphic = graphic;
        pComponent->m_contentType = content;
        m_list.push_back(pComponent);
        return pComponent;
    }

    // The map image at the scale: squares of 4 x 4 tiles in two greens and
    // a red road from the local player's tile northwards.
    void MakeImage(int32_t scale)
    {
        Client& client = *m_pClient;
        client.GetMinimap().SetScale(scale);
        const int32_t side = client.GetMinimapImageSide();
        client.GetMinimap().GetPixels().assign(size_t(side) * size_t(side), 0xFF000000);
        for (int32_t z = 0; z < 104; ++z) {
            for (int32_t x = 0; x < 104; ++x) {
                uint32_t colour = (x / 4 + z / 4) % 2 == 0 ? SQUARE_PIXEL_DARK : SQUARE_PIXEL_LIGHT;
                if (x == HOME && z > HOME && z < HOME + 9) {
                    colour = ROAD;
                }
                const int32_t top = Client::MINIMAP_MARGIN + scale * (103 - z);
                const int32_t left = Client::MINIMAP_MARGIN + scale * x;
                for (int32_t r = 0; r < scale; ++r) {
                    for (int32_t c = 0; c < scale; ++c) {
                        client.GetMinimap().GetPixels()[size_t(top + r) * size_t(side) + size_t(left + c)] = colour;
                    }
                }
            }
        }
        client.GetMinimap().SetImage(vmk::make_shared<tidemark::Sprite32>(side, side));
        const vmk::vector<uint32_t>& pixels = client.GetMinimap().GetPixels();
        std::copy(pixels.begin(), pixels.end(), client.GetMinimap().GetImage()->GetPixels());
        client.GetMinimap().SetLevel(0);
    }

    Player& AddPlayer(int32_t index, int32_t tileX, int32_t tileZ)
    {
        vmk::shared_ptr<Player> pPlayer = m_pClient->GetEntities().CreatePlayer(index);
        pPlayer->m_index = index;
        pPlayer->m_fineX = TileFine(tileX);
        pPlayer->m_fineZ = TileFine(tileZ);
        pPlayer->m_appearance = vmk::make_shared<PlayerAppearance>();
        pPlayer->m_friendStatus = Player::MARK_NO;
        pPlayer->m_friendsChatStatus = Player::MARK_NO;
        pPlayer->m_clanStatus = Player::MARK_NO;
        m_pClient->GetPlayerPositions().ListHighResolution(index);
        return *pPlayer;
    }

    NPC& AddNpc(int32_t index, int32_t tileX, int32_t tileZ, bool onMinimap)
    {
        auto pNpc = vmk::make_shared<NPC>(index);
        pNpc->m_type = vmk::make_shared<tidemark::NpcType>(1);
        pNpc->m_type->onMinimap = onMinimap;
        pNpc->m_fineX = TileFine(tileX);
        pNpc->m_fineZ = TileFine(tileZ);
        m_pClient->GetEntities().SetNpc(index, pNpc);
        m_pClient->GetEntities().ListNpc(index);
        return *pNpc;
    }

    static HighlightRecord Highlight(uint16_t colour, uint16_t flags, uint16_t outline, uint8_t fill)
    {
        HighlightRecord record;
        record.m_colour = colour;
        record.m_flags = flags;
        record.m_outlineWidth = outline;
        record.m_fillAlpha = fill;
        return record;
    }

    // Everything the minimap shows, around a local player at (52, 52).
    void MakeScene()
    {
        Player& self = AddPlayer(1, HOME, HOME);
        self.m_team = 3;
        m_pClient->GetEntities().SetLocalPlayer(m_pClient->GetEntities().GetPlayerRef(1));
        // Players: plain, friend in the same team, team, friends chat, clan,
        // hidden.
        AddPlayer(2, 50, 55);
        Player& friendInTeam = AddPlayer(3, 46, 52);
        friendInTeam.m_friendStatus = Player::MARK_YES;
        friendInTeam.m_team = 3;
        AddPlayer(4, 52, 46).m_team = 3;
        AddPlayer(5, 57, 57).m_friendsChatStatus = Player::MARK_YES;
        AddPlayer(6, 47, 58).m_clanStatus = Player::MARK_YES;
        AddPlayer(7, 58, 48).m_hidden = true;
        // NPCs: one shown, one kept off the minimap.
        AddNpc(10, 56, 52, true);
        AddNpc(11, 56, 50, false);
        // A pile, a map function, the flag, two highlights.
        m_pClient->GetGroundObjList(0, 54, 49).push_back(vmk::make_shared<GroundObject>(995, 1));
        m_pClient->AddMinimapIcon(0, 48, 49, MAP_ELEMENT);
        ASSERT_EQ(m_pClient->GetMinimapIcons().GetCount(0), 1);
        const uint8_t flag[] = {HOME, HOME + 6};
        tidemark::CheckedPacket packet(flag, sizeof(flag));
        ASSERT_EQ(m_pClient->GetEntities().HandleSetMapFlag(packet), nullptr);
        tidemark::World& world = m_pClient->GetWorld();
        // Highlights live in the tiles' squares.
        ASSERT_NE(world.GetOrCreateSquare(0, 49, 52), nullptr);
        ASSERT_NE(world.GetOrCreateSquare(0, 54, 54), nullptr);
        world.SetSquareHighlight(0, 49, 52, Highlight(43000, HighlightRecord::FLAG_TILE_FILL, 0, 200));
        world.SetSquareHighlight(0, 54, 54, Highlight(10000, HighlightRecord::FLAG_TILE_OUTLINE, 1, 0));
        // The hint on a tile 30 tiles east: the edge arrow.
        HintArrowState& hint = m_pClient->GetHintArrow();
        hint.m_type = HintArrowState::TILE;
        hint.m_tileX = m_pClient->GetMapBaseX() + HOME + 30;
        hint.m_tileZ = m_pClient->GetMapBaseZ() + HOME;
    }

    void Draw()
    {
        for (uint32_t& pixel : *m_pixels) {
            pixel = MINIMAP_TEST_BACKGROUND;
        }
        m_pClient->GetScreenRects().m_count = 0;
        m_pClient->DrawInterface(m_list, -1, 0, 0, m_canvas.GetWidth(), m_canvas.GetHeight(), 0, 0, -1);
    }

    uint32_t Pixel(int32_t x, int32_t y) const { return m_canvas.GetPixels()[y * m_canvas.GetWidth() + x] & 0xffffff; }

    testcontent::MemoryLoader m_loader;
    testcontent::ConfigArchive m_config;
    std::unique_ptr<Client> m_pClient;
    tidemark::SharedPixels m_pixels;
    tidemark::Pix2D m_canvas;
    Client::ComponentList m_list;
    vmk::shared_ptr<IfType> m_pMap;
    vmk::shared_ptr<IfType> m_pCompass;
};

TEST_F(MinimapDrawTest, TheMinimapAndCompassMatchTheirPicturesAtEachYawAndScale)
{
    struct Case {
        const char* golden;
        int32_t yaw;
        int32_t scale;
    };
    const Case cases[] = {
        {"minimap/yaw0_scale4", 0, 4},
        {"minimap/yaw512_scale4", 512, 4},
        {"minimap/yaw256_scale8", 256, 8},
    };
    MakeScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        MakeImage(c.scale);
        m_pClient->GetCamera().SetDrawnYaw(c.yaw);
        Draw();
        EXPECT_TRUE(golden::MatchesGolden(c.golden, MinimapCanvasImage(m_canvas)));
    }
    // The highlight squares are those of the last scale only.
    ASSERT_EQ(m_pClient->GetMinimap().GetHighlightSprites().size(), 2u);
    EXPECT_EQ(m_pClient->GetMinimap().GetHighlightSprites().begin()->second->GetWidth(), 8);
}

TEST_F(MinimapDrawTest, StatesBlackOutTheMinimapOrTheCompass)
{
    struct Case {
        int32_t state;
        bool mapBlack;
        bool compassBlack;
    };
    const Case cases[] = {{0, false, false}, {2, true, false}, {3, false, true}, {5, true, true}};
    MakeScene();
    MakeImage(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_pClient->GetMinimap().SetState(c.state);
        Draw();
        // A point on the map's squares off the dots, and the compass's
        // needle.
        EXPECT_EQ(Pixel(5 + 20, 5 + 50) == 0, c.mapBlack);
        EXPECT_EQ(Pixel(120 + 25, 5 + 10) == 0, c.compassBlack);
        // The frame outside the outline is never drawn over.
        EXPECT_EQ(Pixel(6, 6), MINIMAP_TEST_BACKGROUND);
    }
}

TEST_F(MinimapDrawTest, MapFunctionsNeedTheMinimumScale)
{
    MakeScene();
    MakeImage(4);
    // The icon's centre pixel is blue: tile (48, 49) lies 16 pixels west
    // and 12 south of the centre at (55, 55).
    Draw();
    EXPECT_EQ(Pixel(55 - 16, 55 + 12), 0x0000FFu);
    m_pClient->GetSwitches().m_minimapScriptValue = 5;
    Draw();
    EXPECT_NE(Pixel(55 - 16, 55 + 12), 0x0000FFu);
}

// Markers on a 200 x 200 mask whose rows show only their left half: an
// unmasked marker shows on the right, a masked one does not.
class MinimapMarkerTest : public MinimapDrawTest {
protected:
    void SetUp() override
    {
        MinimapDrawTest::SetUp();
        m_mask.m_width = 200;
        m_mask.m_height = 200;
        m_mask.m_rowStarts.assign(200, 0);
        m_mask.m_rowWidths.assign(200, 100);
        m_bigPixels = tidemark::MakeSharedPixels(uint64_t(200) * 200);
        m_big.SetBuffer(m_bigPixels, 200, 200);
        m_pClient->GetInterfaceDraw().m_pSurface = &m_big;
    }
    void Clear()
    {
        for (uint32_t& pixel : *m_bigPixels) {
            pixel = 0;
        }
    }
    uint32_t At(int32_t x, int32_t y) const { return m_big.GetPixels()[y * 200 + x] & 0xffffff; }

    tidemark::GraphicMask m_mask;
    tidemark::SharedPixels m_bigPixels;
    tidemark::Pix2D m_big;
};

TEST_F(MinimapMarkerTest, MarkersAreDrawnPlainMaskedOrNotByDistance)
{
    const auto pDot = Block(3, 3, 0xFFFFFFFF);
    struct Case {
        int32_t dx;
        int32_t dy;
        bool shown;
    };
    // Centre (100, 100); yaw 0 keeps offsets as they are (dy north).
    const Case cases[] = {
        {50, 0, true},   // 2500: plain, though right of the mask
        {50, 1, false},  // 2501: masked away
        {-80, 0, true},  // 6400: masked, inside the left half
        {-81, 0, false}, // beyond 80 pixels
        {-49, -10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Clear();
        m_pClient->DrawMinimapSprite(0, 0, c.dx, c.dy, pDot.get(), m_mask);
        const int32_t x = std::clamp(100 + c.dx, 0, 199);
        const int32_t y = std::clamp(100 - c.dy, 0, 199);
        EXPECT_EQ(At(x, y) == 0xFFFFFF, c.shown);
    }
}

TEST_F(MinimapMarkerTest, NorthTurnsWithTheYaw)
{
    const auto pDot = Block(3, 3, 0xFFFFFFFF);
    struct Case {
        int32_t yaw;
        int32_t x;
        int32_t y;
    };
    // A target 40 pixels north: straight above at yaw 0, level with the
    // centre at a quarter turn (to the left half, where the mask shows).
    const Case cases[] = {{0, 100, 60}, {1536, 60, 100}, {1024, 100, 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        Clear();
        m_pClient->GetCamera().SetDrawnYaw(c.yaw);
        m_pClient->DrawMinimapSprite(0, 0, 0, 40, pDot.get(), m_mask);
        EXPECT_EQ(At(c.x, c.y), 0xFFFFFFu);
        EXPECT_EQ(At(100, 60) == 0xFFFFFF, c.yaw == 0);
    }
    // Yaw 512 turns it to the right half, where only a plain marker shows.
    m_pClient->GetCamera().SetDrawnYaw(512);
    Clear();
    m_pClient->DrawMinimapSprite(0, 0, 0, 40, pDot.get(), m_mask);
    EXPECT_EQ(At(139, 100), 0xFFFFFFu);
}

TEST_F(MinimapMarkerTest, HintTargetsShowTheMarkerTheArrowOrNothing)
{
    const auto pMarker = Block(3, 3, 0xFF00FFFF);
    struct Case {
        int32_t dx;
        int32_t dy;
        bool marker;
        bool arrow;
    };
    // West, so a masked marker lies in the shown half.
    const Case cases[] = {
        {-65, 0, true, false},   // 4225
        {-65, -1, false, true},  // 4226
        {-299, 0, false, true},  // 89401
        {-300, 0, false, false}, // 90000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Clear();
        m_pClient->DrawMinimapEdgeArrow(0, 0, c.dx, c.dy, pMarker.get(), m_mask);
        bool marker = false;
        bool arrow = false;
        for (int32_t i = 0; i < 200 * 200; ++i) {
            const uint32_t pixel = m_big.GetPixels()[i] & 0xffffff;
            marker = marker || pixel == 0x00FFFF;
            arrow = arrow || pixel == 0xFFA000;
        }
        EXPECT_EQ(marker, c.marker);
        EXPECT_EQ(arrow, c.arrow);
    }
}

TEST(MinimapHighlightSpriteTest, EdgesAndInteriorTakeTheirOpacities)
{
    struct Case {
        int32_t scale;
        uint16_t flags;
        uint16_t outline;
        uint8_t fill;
        uint32_t edgeAlpha;
        uint32_t interiorAlpha; // 0: left empty
    };
    const uint16_t both = HighlightRecord::FLAG_TILE_FILL | HighlightRecord::FLAG_TILE_OUTLINE;
    const Case cases[] = {
        {8, both, 1, 100, 255, 100},
        {8, HighlightRecord::FLAG_TILE_OUTLINE, 1, 100, 255, 0},
        {8, HighlightRecord::FLAG_TILE_FILL, 0, 100, 100, 100},
        // Below 5 pixels edge and interior share the mean.
        {4, both, 1, 100, 177, 177},
        {4, HighlightRecord::FLAG_TILE_OUTLINE, 1, 0, 127, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << "/" << c.flags);
        HighlightRecord record;
        record.m_colour = 0;
        record.m_flags = c.flags;
        record.m_outlineWidth = c.outline;
        record.m_fillAlpha = c.fill;
        const vmk::shared_ptr<tidemark::Sprite32> pSprite = Client::MakeMinimapHighlightSprite(c.scale, record);
        ASSERT_EQ(pSprite->GetWidth(), c.scale);
        ASSERT_EQ(pSprite->GetHeight(), c.scale);
        const uint32_t* pPixels = pSprite->GetPixels();
        EXPECT_EQ(pPixels[0] >> 24, c.edgeAlpha);
        EXPECT_EQ(pPixels[c.scale * c.scale - 1] >> 24, c.edgeAlpha);
        EXPECT_EQ(pPixels[c.scale + 1] >> 24, c.interiorAlpha);
        if (c.interiorAlpha == 0) {
            EXPECT_EQ(pPixels[c.scale + 1], 0u);
        }
    }
}

} // namespace
} // namespace zun
