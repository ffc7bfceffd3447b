// The client's world map in place: the default services make the real
// manager over the client's archives, the in-game tick follows the local
// player and advances the load, the map and overview components draw
// through the client, the map component's pointer input runs the element
// hooks and fills the minimenu, the minimenu's element options run their
// hooks, a double tap reaches the test game server as message 70 and a
// privileged focus tap as message 6, and the world-map script operations
// answer from the same manager.

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareImageCache.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientServices.h"
#include "projects/etclient/ClientStages.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/HookRequest.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"
#include "projects/etclient/worldmap/ClientWorldMap.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/WorldMapWriter.h"
#include "tests/support/gamepeer/PeerPayloadReader.h"
#include "tests/support/script/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using game::Coord;
using namespace testcontent;

constexpr int32_t DETAILS_GROUP = 0;
constexpr int32_t COMPOSITE_MAP_GROUP = 1;
constexpr int32_t COMPOSITE_TEXTURE_GROUP = 2;
constexpr int32_t ICON_GROUP = 5;
// Two element types with the same 4 x 4 cyan icon: A has options 1 and 3.
constexpr int32_t ELEMENT_A = 0;
constexpr int32_t ELEMENT_B = 1;
constexpr uint32_t ICON = 0xff00ffff;
constexpr uint32_t OVERVIEW = 0xff010203;
// The component: 200 x 200 at (10, 20) of a 240 x 240 surface.
constexpr int32_t MAP_X = 10;
constexpr int32_t MAP_Y = 20;
constexpr int32_t MAP_SIZE = 200;
constexpr int32_t SURFACE = 240;
// Area "surface" (5, the default, 100%: 4 pixels a tile) shows world
// squares 50..51 x 50 as map squares 30..31 x 40; "dungeon" (6) shows world
// square 60, 60 as map square 10, 10. A sits in the middle of map square
// (30, 40), B ten tiles east of it.
constexpr int32_t A_MAP_X = 30 * 64 + 32;
constexpr int32_t A_MAP_Z = 40 * 64 + 32;
constexpr int32_t B_MAP_X = A_MAP_X + 10;
// Varp 30 collects the hover hooks as digits, varp 31 the option hooks.
constexpr int32_t HOVER_VARP = 30;
constexpr int32_t OPTION_VARP = 31;

// A trigger script that appends `digit` to the varp's decimal digits.
std::string Append(int32_t varp, int32_t digit)
{
    const std::string v = std::to_string(varp);
    return "push_varp " + v + "\n push_int 10\n mul\n push_int " + std::to_string(digit) + "\n add\n pop_varp " + v +
           "\n return";
}

int32_t TriggerKey(int32_t event, int32_t element)
{
    return event + 256 * element;
}

class ClientWorldMapTest : public ConnectedClientHarness {
protected:
    void SetUp() override
    {
        ConnectedClientHarness::SetUp();
        m_previousLog = SetWorldMapLogSink([](const char*) {});
        ClientMapElementFields a;
        a.sprite = ICON_GROUP;
        a.name = "Shop";
        a.options[0] = "Visit";
        a.options[2] = "Read";
        m_config.Add(ConfigGroups::MAP_ELEMENT, ELEMENT_A, ConfigRecord(a));
        ClientMapElementFields b;
        b.sprite = ICON_GROUP;
        m_config.Add(ConfigGroups::MAP_ELEMENT, ELEMENT_B, ConfigRecord(b));
        SheetLayout icon;
        icon.fullWidth = 4;
        icon.fullHeight = 4;
        icon.palette = {0x00ffff};
        icon.sprites.push_back(SheetSprite{0, 0, 4, 4, Bytes(16, 1), {}});
        m_sprites.AddFile(ICON_GROUP, 0, WriteSpriteSheet(icon));

        m_worldMap.Group(DETAILS_GROUP).name = "details";
        m_worldMap.Group(COMPOSITE_MAP_GROUP).name = "compositemap";
        m_worldMap.Group(COMPOSITE_TEXTURE_GROUP).name = "compositetexture";
        AddArea(5, "surface", 1, 100, SquareRangeSubareaRecord(0, 1, 50, 50, 51, 50, 30, 40, 31, 40),
                {ElementEntry({ELEMENT_A, A_MAP_Z | A_MAP_X << 14, 0}),
                 ElementEntry({ELEMENT_B, A_MAP_Z | B_MAP_X << 14, 0})});
        AddArea(6, "dungeon", 0, 50, SquareRangeSubareaRecord(0, 1, 60, 60, 60, 60, 10, 10, 10, 10), {});

        m_scripts.AddTrigger(TriggerKey(15, ELEMENT_A), Append(HOVER_VARP, 1));
        m_scripts.AddTrigger(TriggerKey(15, ELEMENT_B), Append(HOVER_VARP, 2));
        m_scripts.AddTrigger(TriggerKey(16, ELEMENT_A), Append(HOVER_VARP, 3));
        m_scripts.AddTrigger(TriggerKey(16, ELEMENT_B), Append(HOVER_VARP, 4));
        m_scripts.AddTrigger(TriggerKey(17, ELEMENT_A), Append(HOVER_VARP, 5));
        m_scripts.AddTrigger(TriggerKey(17, ELEMENT_B), Append(HOVER_VARP, 6));
        m_scripts.AddTrigger(TriggerKey(10, ELEMENT_A), Append(OPTION_VARP, 1));
        m_scripts.AddTrigger(TriggerKey(12, ELEMENT_A), Append(OPTION_VARP, 3));

        m_pTarget = vmk::make_shared<Sprite32>(SURFACE, SURFACE);
        m_pix.SetBuffer(m_pTarget->GetSharedPixels(), SURFACE, SURFACE);
    }
    void TearDown() override
    {
        MapElementType::LoadAll(nullptr, nullptr);
        SetWorldMapLogSink(m_previousLog);
        ConnectedClientHarness::TearDown();
    }

    void AddArea(int32_t id, const std::string& name, uint8_t isDefault, uint8_t zoom, const Bytes& subarea,
                 const std::vector<Bytes>& elements, bool labels = true)
    {
        AreaRecordFields fields;
        fields.name = name;
        fields.isDefault = isDefault;
        fields.zoom = zoom;
        fields.origin = Coord{0, 50 * 64 + 32, 50 * 64 + 32}.ToPacked();
        fields.subareas = {subarea};
        m_worldMap.AddFile(DETAILS_GROUP, id, AreaRecord(fields), name);
        m_worldMap.AddFile(COMPOSITE_MAP_GROUP, id, CompositeMap({}, {}, elements), name);
        m_worldMap.AddFile(COMPOSITE_TEXTURE_GROUP, id, WriteRgbaPng(1, 1, Bytes{1, 2, 3, 255}), name);
        if (labels) {
            m_worldMap.Group(10 + id).name = name;
            m_worldMap.AddFile(10 + id, 0, Bytes{1}, "labels");
        }
    }

    vmk::shared_ptr<Xr4> OpenArchive(int32_t id, const ArchiveBuilder& builder)
    {
        m_config.Loader().AddArchive(id, builder);
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pSlot = m_config.Loader().OpenArchive(id, false, false, false, &error);
        EXPECT_TRUE(pSlot != nullptr && *pSlot);
        for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
            m_config.Loader().Update();
        }
        return *pSlot;
    }

    // The client's archives, the element types over them, its script
    // archive and minimenu, and the local player at a world tile.
    void PrepareClient(int32_t playerX, int32_t playerZ)
    {
        Client& client = *m_pClient;
        const vmk::shared_ptr<Xr4> pSprites = OpenArchive(8, m_sprites);
        client.SetArchive(8, pSprites);
        client.SetArchive(18, OpenArchive(18, m_empty));
        client.SetArchive(19, OpenArchive(19, m_worldMap));
        client.SetArchive(20, OpenArchive(20, m_empty));
        const vmk::shared_ptr<Xr4> pConfig = m_config.Open();
        MapElementType::LoadAll(pConfig, pSprites);
        for (int i = 0; i < 6 && !(MapElementType::Get(ELEMENT_A) != nullptr &&
                                   MapElementType::GetSprite(*MapElementType::Get(ELEMENT_A)));
             ++i) {
            m_config.Loader().Update();
        }
        ASSERT_NE(MapElementType::Get(ELEMENT_A), nullptr);
        // The loading stage waits for "details" before it makes the map.
        Xr4& worldMap = *client.GetArchive(19);
        for (int i = 0; i < 4; ++i) {
            worldMap.RequestGroup(worldMap.GetGroupId("details"));
            m_config.Loader().Update();
        }
        client.GetScripts().SetArchive(m_scripts.Open());
        client.CreateMinimenu(nullptr, {});
        client.GetEntities().SetLocalPlayer(vmk::make_shared<Player>());
        client.GetBuildArea().SetMapBase(playerX - 10, playerZ - 20);
        client.GetLocalPlayer()->m_fineX = 10 * 128 + 64;
        client.GetLocalPlayer()->m_fineZ = 20 * 128 + 64;
    }

    void Create() { m_pClient->GetServices().m_pWorldMap->Create(*m_pClient); }
    ScriptRunnerImpl& Runner() { return m_pClient->GetScripts().GetRunner(); }
    WorldMapManager& Map() { return *m_pClient->GetWorldMapManager(); }

    // In-game ticks (each runs the world-map step), at least one, until
    // the area's files are in; needs a connected client.
    void TickUntilLoaded()
    {
        for (int i = 0; i < 10 && (i == 0 || !Map().IsLoaded()); ++i) {
            m_pClient->UpdateGame();
            m_config.Loader().Update();
        }
        ASSERT_TRUE(Map().IsLoaded());
    }
    // The tick's world-map step alone, which sends nothing to the server.
    void StepUntilLoaded()
    {
        for (int i = 0; i < 10 && (i == 0 || !Map().IsLoaded()); ++i) {
            m_pClient->GetServices().m_pGameTick->UpdateWorldMap(*m_pClient);
            m_config.Loader().Update();
        }
        ASSERT_TRUE(Map().IsLoaded());
    }

    void DrawMap() { m_pClient->DrawWorldMapComponent(1400, MAP_X, MAP_Y, MAP_SIZE, MAP_SIZE, m_pix); }
    void DrawOverview() { m_pClient->DrawWorldMapComponent(1401, MAP_X, MAP_Y, MAP_SIZE, MAP_SIZE, m_pix); }
    // Draws until the icons' sprites have arrived.
    void DrawWithIcons()
    {
        for (int i = 0; i < 6 && Count(ICON) < 32; ++i) {
            DrawMap();
            m_config.Loader().Update();
        }
        ASSERT_EQ(Count(ICON), 32) << "both icons drawn";
    }
    int32_t Count(uint32_t colour) const
    {
        return int32_t(std::count(m_pTarget->GetPixels(), m_pTarget->GetPixels() + m_pTarget->GetPixelCount(), colour));
    }
    // The middle of the icon pixels in columns [x0, x1).
    std::pair<int32_t, int32_t> IconCentre(int32_t x0, int32_t x1) const
    {
        int64_t sumX = 0;
        int64_t sumY = 0;
        int64_t count = 0;
        for (int32_t y = 0; y < SURFACE; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                if (m_pix.GetPixel(x, y) == ICON) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }
        }
        EXPECT_EQ(count, 16);
        return count == 0 ? std::pair{-1, -1} : std::pair{int32_t(sumX / count), int32_t(sumY / count)};
    }
    // One frame of the map component's input with the pointer at (x, y).
    void Pointer(std::pair<int32_t, int32_t> at, bool press = false)
    {
        const bool inside = at.first >= MAP_X && at.first < MAP_X + MAP_SIZE && at.second >= MAP_Y &&
                            at.second < MAP_Y + MAP_SIZE;
        m_pClient->UpdateWorldMapInput(MAP_X, MAP_Y, MAP_SIZE, MAP_SIZE, at.first, at.second, inside, press, press);
    }
    int32_t Varp(int32_t id) { return m_pClient->GetVarpValues()[size_t(id)]; }
    std::vector<test::PeerClientMessage> Sent(size_t count)
    {
        EXPECT_TRUE(m_peer.WaitForClientMessages(int(count)));
        return m_peer.GetClientMessages();
    }

    ConfigArchive m_config;
    ArchiveBuilder m_sprites;
    ArchiveBuilder m_worldMap;
    ArchiveBuilder m_empty;
    testscript::ScriptArchive m_scripts;
    vmk::shared_ptr<Sprite32> m_pTarget;
    Pix2D m_pix;
    WorldMapLogSink m_previousLog = nullptr;
};

TEST_F(ClientWorldMapTest, TheClientMakesTheRealMapOverItsArchivesAndTheTickFollowsThePlayer)
{
    // Without the world-map archives there is nothing to make.
    Create();
    EXPECT_FALSE(m_pClient->GetServices().m_pWorldMap->Exists());
    EXPECT_EQ(m_pClient->GetWorldMapManager(), nullptr);

    // The player stands in the dungeon.
    PrepareClient(60 * 64 + 5, 60 * 64 + 6);
    Create();
    ASSERT_TRUE(m_pClient->GetServices().m_pWorldMap->Exists());
    ASSERT_NE(m_pClient->GetWorldMapManager(), nullptr);
    EXPECT_NE(dynamic_cast<ClientWorldMap*>(m_pClient->GetServices().m_pWorldMap.get()), nullptr);
    EXPECT_EQ(Map().GetAreas().size(), 2u);
    EXPECT_EQ(Map().GetCurrentAreaId(), 5);

    ConnectClient();
    TickUntilLoaded();
    // The tick took the map to the player's area and centred it on them.
    EXPECT_EQ(Map().GetCurrentAreaId(), 6);
    EXPECT_EQ(Map().GetCentreX(), 5);
    EXPECT_EQ(Map().GetCentreZ(), 6);
    EXPECT_EQ(Map().GetLoadPercent(), 100);

    // A second Create keeps the map it made.
    WorldMapManager* pMap = &Map();
    Create();
    EXPECT_EQ(m_pClient->GetWorldMapManager(), pMap);
}

TEST_F(ClientWorldMapTest, TheMapAndOverviewComponentsDrawThroughTheClient)
{
    // No map yet: the map component is black, the overview untouched.
    m_pix.FillRect(0, 0, SURFACE, SURFACE, 0xff777777);
    DrawMap();
    DrawOverview();
    EXPECT_EQ(m_pix.GetPixel(MAP_X, MAP_Y), 0xff000000u);
    EXPECT_EQ(m_pix.GetPixel(MAP_X - 1, MAP_Y), 0xff777777u);

    // An area without its labels file stays loading.
    AddArea(7, "unlabelled", 0, 50, SquareRangeSubareaRecord(0, 1, 70, 70, 70, 70, 20, 20, 20, 20), {}, false);
    PrepareClient(50 * 64 + 32, 50 * 64 + 32);
    Create();
    // Loading: the top of the red bar's frame across the component.
    Map().SetCurrentAreaById(7);
    ASSERT_EQ(Map().GetLoadPercent(), 66);
    m_pix.FillRect(0, 0, SURFACE, SURFACE, 0xff777777);
    DrawMap();
    EXPECT_EQ(m_pix.GetPixel(MAP_X, MAP_Y + 100 - 38), 0xffff0000u);
    EXPECT_EQ(m_pix.GetPixel(MAP_X + 100, MAP_Y), 0xff000000u);
    EXPECT_EQ(m_pix.GetPixel(MAP_X - 1, MAP_Y), 0xff777777u) << "drawn within the component only";

    StepUntilLoaded();
    DrawWithIcons();
    // Both icons sit on their map tiles: four pixels a tile, A in the
    // middle of the view (the player's tile; rows count down from the
    // square's top, so tile 32 lies a row above the middle), B 40 pixels
    // east.
    const auto a = IconCentre(MAP_X, MAP_X + 120);
    const auto b = IconCentre(MAP_X + 120, MAP_X + MAP_SIZE);
    EXPECT_NEAR(a.first, MAP_X + 100, 4);
    EXPECT_NEAR(a.second, MAP_Y + 100 - 4, 4);
    EXPECT_EQ(b.first - a.first, 40);
    EXPECT_EQ(b.second, a.second);

    // The overview: the area's composite texture over the component.
    DrawOverview();
    EXPECT_EQ(m_pix.GetPixel(MAP_X, MAP_Y), OVERVIEW);
    EXPECT_EQ(m_pix.GetPixel(MAP_X + MAP_SIZE - 1, MAP_Y + MAP_SIZE - 1), OVERVIEW);
    EXPECT_EQ(m_pix.GetPixel(MAP_X + MAP_SIZE, MAP_Y), 0xff777777u);
}

TEST_F(ClientWorldMapTest, PointerInputRunsTheHoverHooksAndPressesFillTheMinimenu)
{
    PrepareClient(50 * 64 + 32, 50 * 64 + 32);
    Create();
    StepUntilLoaded();
    DrawWithIcons();
    const auto a = IconCentre(MAP_X, MAP_X + 120);
    const auto b = IconCentre(MAP_X + 120, MAP_X + MAP_SIZE);

    // Onto A (enter), still on A, then onto B: B enters and A leaves in the
    // same frame; then off both (B leaves); outside the component nothing.
    Pointer(a);
    EXPECT_EQ(Varp(HOVER_VARP), 1);
    Pointer(a);
    EXPECT_EQ(Varp(HOVER_VARP), 15);
    Pointer(b);
    EXPECT_EQ(Varp(HOVER_VARP), 1523);
    Pointer({a.first + 20, a.second});
    EXPECT_EQ(Varp(HOVER_VARP), 15234);
    Pointer({MAP_X - 5, a.second});
    EXPECT_EQ(Varp(HOVER_VARP), 15234);

    // A press on A: its options, the third first.
    Pointer(a, true);
    std::vector<int32_t> actions;
    const Minimenu& menu = *m_pClient->GetMinimenu();
    for (int32_t i = 0; i < menu.GetEntryCount(); ++i) {
        const MinimenuEntry& entry = menu.GetEntry(i);
        if (entry.action >= WorldMapManager::FIRST_OPTION_ACTION) {
            actions.push_back(entry.action);
            EXPECT_EQ(entry.identifier, ELEMENT_A);
            EXPECT_EQ(entry.target, "Shop");
            EXPECT_EQ(Coord::FromPacked(entry.param1), (Coord{0, A_MAP_X, A_MAP_Z}));
        }
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{1010, 1008}));

    // The minimenu's actions run the element's option hooks.
    for (int32_t i = menu.GetEntryCount() - 1; i >= 0; --i) {
        const MinimenuEntry entry = menu.GetEntry(i);
        if (entry.action >= WorldMapManager::FIRST_OPTION_ACTION) {
            m_pClient->DoMinimenuAction(entry.param0, entry.param1, entry.action, entry.identifier,
                                        MinimenuTargetPart{}, {});
        }
    }
    EXPECT_EQ(Varp(OPTION_VARP), 13) << "option 1 (1008), then option 3 (1010)";
    EXPECT_EQ(Runner().m_hookMapPos.m_elementId, ELEMENT_A);
}

TEST_F(ClientWorldMapTest, ADoubleTapSendsMessage70AndAPrivilegedTapTheFocusPosition)
{
    PrepareClient(50 * 64 + 32, 50 * 64 + 32);
    Create();
    StepUntilLoaded();
    DrawWithIcons();
    const auto a = IconCentre(MAP_X, MAP_X + 120);
    const std::pair<int32_t, int32_t> tap{a.first + 20, a.second - 12};

    ConnectClient();
    m_peer.ReceiveClientMessages(2);
    // One press sends nothing; a second within 500 ms and 25 pixels sends
    // the world tile under the pointer.
    Pointer(tap, true);
    Pointer(tap);
    client_test::g_nowMs += 300;
    Pointer({tap.first + 3, tap.second}, true);
    const Coord tapped = Map().GetHoveredCoord();
    EXPECT_EQ(tapped.level, 0);
    EXPECT_NEAR(tapped.x, 50 * 64 + 32 + 5, 1);
    EXPECT_NEAR(tapped.z, 50 * 64 + 32 + 3, 1);
    Pointer(tap);

    // A privileged player holding keys 81 and 82 moves there instead.
    m_pClient->GetSession().SetRightsLevel(2);
    m_pClient->GetTouchInput().m_keyHeld[81] = 1;
    m_pClient->GetTouchInput().m_keyHeld[82] = 1;
    client_test::g_nowMs += 1000;
    Pointer(tap, true);
    const Coord focused = Map().GetHoveredCoord();

    const std::vector<test::PeerClientMessage> sent = Sent(2);
    std::vector<test::PeerClientMessage> map;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(map),
                 [](const test::PeerClientMessage& m) { return m.m_kind == 70 || m.m_kind == 6; });
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].m_kind, 70);
    test::PeerPayloadReader tapReader(map[0].m_payload);
    EXPECT_EQ(tapReader.I32ME(), tapped.ToPacked());
    EXPECT_TRUE(tapReader.AtEnd());
    EXPECT_EQ(map[1].m_kind, 6);
    test::PeerPayloadReader focusReader(map[1].m_payload);
    EXPECT_EQ(focusReader.I32(), 0);
    EXPECT_EQ(int32_t(focusReader.U16LE()), focused.z);
    EXPECT_EQ(int32_t(focusReader.U16()), focused.x);
    EXPECT_EQ(int32_t(focusReader.U8()), focused.level + 128);
    EXPECT_TRUE(focusReader.AtEnd());
}

TEST_F(ClientWorldMapTest, FlashingElementsStopOnTheThirdPeriodAndDotTheOverviewInTheFirstHalves)
{
    PrepareClient(50 * 64 + 32, 50 * 64 + 32);
    Create();
    StepUntilLoaded();
    DrawWithIcons();
    const int32_t dotX = MAP_X + (A_MAP_X - 30 * 64) * MAP_SIZE / 128;
    const int32_t dotY = MAP_Y + MAP_SIZE - (A_MAP_Z - 40 * 64) * MAP_SIZE / 64;
    // Frames counted from the flash request, period 50: dots on frames
    // 1-24 of each period, none on 25-49 nor on the period's last frame.
    Map().FlashElement(ELEMENT_A);
    std::vector<int32_t> dotted;
    for (int32_t frame = 1; frame <= 150; ++frame) {
        DrawMap();
        DrawOverview();
        if (m_pix.GetPixel(dotX, dotY) != OVERVIEW) {
            dotted.push_back(frame);
        }
        EXPECT_EQ(Map().GetFlashSet().empty(), frame == 150) << frame;
    }
    std::vector<int32_t> expected;
    for (const int32_t start : {0, 50, 100}) {
        for (int32_t frame = start + 1; frame <= start + 24; ++frame) {
            expected.push_back(frame);
        }
    }
    EXPECT_EQ(dotted, expected);
}

TEST_F(ClientWorldMapTest, TheWorldMapScriptOperationsAnswerFromTheClientsMap)
{
    m_scripts.Add(1, "6616 0\n pop_varp 40\n"                     // current area: 5
                     "6603 0\n pop_varp 41\n"                     // zoom: 100
                     "push_int 50\n 6604 0\n 6603 0\n pop_varp 42\n" // the target zoom at once
                     "push_int 6\n 6614 0\n pop_varp 43\n"        // dungeon's zoom byte
                     "push_int 99\n 6614 0\n pop_varp 44\n"       // no such area
                     "6605 0\n pop_varp 45\n"                     // loaded
                     "push_int 0\n push_int " + std::to_string(Coord{0, A_MAP_X + 3, A_MAP_Z}.ToPacked()) +
                     "\n 6638 0\n pop_varp 46\n"                  // nearest A
                     "6639 0\n pop_varp 48\n pop_varp 47\n"       // the first element
                     "6640 0\n pop_varp 50\n pop_varp 49\n"       // the next
                     "6640 0\n pop_varp 52\n pop_varp 51\n"       // then none
                     "return");
    m_scripts.Add(2, "push_int 6\n 6602 0\n 6616 0\n pop_varp 53\n return"); // to the dungeon
    PrepareClient(50 * 64 + 32, 50 * 64 + 32);
    Create();
    StepUntilLoaded();
    DrawWithIcons();

    HookRequest request;
    request.m_args.emplace_back();
    request.m_args[0].m_int = 1;
    ASSERT_TRUE(Runner().RunScript(request, 500000));
    EXPECT_EQ(Varp(40), 5);
    EXPECT_EQ(Varp(41), 100);
    EXPECT_EQ(Varp(42), 50);
    EXPECT_EQ(Map().GetZoom(), 4.0f) << "the view eases";
    EXPECT_EQ(Varp(43), 50);
    EXPECT_EQ(Varp(44), -1);
    EXPECT_EQ(Varp(45), 1);
    EXPECT_EQ(Varp(46), (Coord{0, A_MAP_X, A_MAP_Z}.ToPacked()));
    EXPECT_EQ(Varp(47), ELEMENT_A);
    EXPECT_EQ(Varp(48), (Coord{0, A_MAP_X, A_MAP_Z}.ToPacked()));
    EXPECT_EQ(Varp(49), ELEMENT_B);
    EXPECT_EQ(Varp(50), (Coord{0, B_MAP_X, A_MAP_Z}.ToPacked()));
    EXPECT_EQ(Varp(51), -1);
    EXPECT_EQ(Varp(52), -1);
    request.m_args[0].m_int = 2;
    ASSERT_TRUE(Runner().RunScript(request, 500000));
    EXPECT_EQ(Varp(53), 6);
    EXPECT_EQ(Map().GetCurrentAreaId(), 6);
}

// The game stage's frame trims the square images: one that only the cache
// holds goes five frames after its last use; one a square still holds stays.
TEST_F(ClientWorldMapTest, TheGameFrameTrimsTheSquareImages)
{
    PrepareClient(50 * 64 + 32, 50 * 64 + 32);
    Create();
    MapSquareImageCache& cache = MapSquareImageCache::Instance();
    cache.Clear();
    const int32_t loose = MapSquareImageCache::Key(1, 200, 200);
    const int32_t held = MapSquareImageCache::Key(1, 201, 200);
    cache.Put(loose, vmk::make_shared<Sprite32>(64, 64), 64 * 64 * 4);
    const vmk::shared_ptr<Sprite32> pHeld = vmk::make_shared<Sprite32>(64, 64);
    cache.Put(held, pHeld, 64 * 64 * 4);
    ClientStages stages;
    for (int frame = 1; frame <= 4; ++frame) {
        stages.DrawGame(*m_pClient, m_pix);
    }
    EXPECT_TRUE(cache.Contains(loose));
    stages.DrawGame(*m_pClient, m_pix);
    EXPECT_FALSE(cache.Contains(loose));
    EXPECT_TRUE(cache.Contains(held));
    cache.Clear();
}

} // namespace
} // namespace zun::tidemark::testing_connection
