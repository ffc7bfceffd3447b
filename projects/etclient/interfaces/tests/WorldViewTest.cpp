// The world view's rules that do not need a scene: the viewport fitted into
// the component with the field of view (zoom by height, the aspect limits
// and their bars), the camera shake that lasts one draw, the tiles shared
// by centred entities and the area where chat is cleared at logout.

#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/dash3d/Loc.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/Square.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/highlighting/HighlightChannel.h"

#include "tests/support/content/MapFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace zun {
namespace {

class WorldViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        m_pixels = tidemark::MakeSharedPixels(uint64_t(800) * 600);
        m_canvas.SetBuffer(m_pixels, 800, 600);
        m_pClient->GetInterfaceDraw().m_pSurface = &m_canvas;
    }

    std::unique_ptr<Client> m_pClient;
    tidemark::SharedPixels m_pixels;
    tidemark::Pix2D m_canvas;
};

TEST_F(WorldViewTest, TheViewportZoomFollowsTheHeightAndTheAspectLimits)
{
    struct Case {
        int32_t width;
        int32_t height;
        int32_t ratioMin;
        int32_t ratioMax;
        int32_t zoomMaxWide;
        int32_t zoomMinTall;
        // Expected viewport and zoom.
        int32_t x;
        int32_t y;
        int32_t w;
        int32_t h;
        int32_t zoom;
    };
    const Case cases[] = {
        // Default limits: the zoom by height alone.
        {512, 333, 1, 32767, 32767, 1, 0, 0, 512, 333, 333 * 256 / 334},
        {512, 434, 1, 32767, 32767, 1, 0, 0, 512, 434, 434 * 205 / 334},
        {512, 384, 1, 32767, 32767, 1, 0, 0, 512, 384, 384 * (256 - 51 * 50 / 100) / 334},
        {765, 503, 1, 32767, 32767, 1, 0, 0, 765, 503, 503 * 205 / 334},
        // Too wide for the minimum ratio: a wider zoom while allowed...
        {765, 503, 300, 32767, 32767, 1, 0, 0, 765, 503, 503 * (765 * 334 * 300 / (503 * 512)) / 334},
        // ...else bars at the sides.
        {765, 503, 300, 32767, 200, 1, 125, 0, 515, 503, 503 * 200 / 334},
        // Too tall for the maximum ratio: bars above and below.
        {200, 500, 1, 100, 32767, 150, 0, 207, 200, 86, 86 * 150 / 334},
        // Limits of 0 from outside count as 1 (no division by zero).
        {765, 503, 0, 0, 0, 0, 0, 2, 765, 499, 499 * 1 / 334},
    };
    for (const Case& c : cases) {
        WorldViewState& view = m_pClient->GetWorldView();
        view.m_fovRatioMin = c.ratioMin;
        view.m_fovRatioMax = c.ratioMax;
        view.m_fovZoomMaxWide = c.zoomMaxWide;
        view.m_fovZoomMinTall = c.zoomMinTall;
        m_pClient->SetViewportShape(0, 0, c.width, c.height, false);
        EXPECT_EQ(view.m_viewportX, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(view.m_viewportY, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(view.m_viewportWidth, c.w) << c.width << "x" << c.height;
        EXPECT_EQ(view.m_viewportHeight, c.h) << c.width << "x" << c.height;
        EXPECT_EQ(view.m_viewportZoom, c.zoom) << c.width << "x" << c.height;
    }
}

TEST_F(WorldViewTest, BarsAreBlackAndOnlyDrawnWhenAsked)
{
    WorldViewState& view = m_pClient->GetWorldView();
    view.m_fovRatioMin = 300;
    view.m_fovZoomMaxWide = 200;
    m_pClient->SetViewportShape(0, 0, 765, 503, false);
    EXPECT_EQ(m_canvas.GetPixel(5, 5), 0u);
    m_pClient->SetViewportShape(0, 0, 765, 503, true);
    EXPECT_EQ(m_canvas.GetPixel(5, 5), 0xFF000000u);
    EXPECT_EQ(m_canvas.GetPixel(764, 5), 0xFF000000u);
    EXPECT_EQ(m_canvas.GetPixel(400, 5), 0u);
    EXPECT_EQ(view.m_visibilityWidth, 515);
    EXPECT_EQ(view.m_visibilityHeight, 503);
}

TEST_F(WorldViewTest, TheShakeLastsOneDrawAndKeepsYawAndPitchInRange)
{
    Client& client = *m_pClient;
    client.GetCamera().SetDrawnX(1000);
    client.GetCamera().SetDrawnY(-500);
    client.GetCamera().SetDrawnZ(2000);
    client.GetCamera().SetDrawnYaw(2040);
    client.GetCamera().SetDrawnPitch(380);
    for (int32_t i = 0; i < Client::CAMERA_SHAKE_AXES; ++i) {
        client.GetCamera().GetShakes()[i] = {true, 20, 60, 5, 7};
    }
    Random::SetState(Random::INITIAL_STATE);
    const Client::DrawnCamera saved = client.ApplyCameraShake();
    EXPECT_NE(client.GetCamera().GetDrawnX(), 1000);
    EXPECT_GE(client.GetCamera().GetDrawnYaw(), 0);
    EXPECT_LE(client.GetCamera().GetDrawnYaw(), 2047);
    EXPECT_GE(client.GetCamera().GetDrawnPitch(), 128);
    EXPECT_LE(client.GetCamera().GetDrawnPitch(), 383);
    client.RestoreCamera(saved);
    EXPECT_EQ(client.GetCamera().GetDrawnX(), 1000);
    EXPECT_EQ(client.GetCamera().GetDrawnY(), -500);
    EXPECT_EQ(client.GetCamera().GetDrawnZ(), 2000);
    EXPECT_EQ(client.GetCamera().GetDrawnYaw(), 2040);
    EXPECT_EQ(client.GetCamera().GetDrawnPitch(), 380);

    // A whole draw restores it too (the server holds the camera, so the
    // draw does not place it from the orbit).
    client.GetCamera().SetServerDriven(1);
    client.DrawWorldView(0, 0, 100, 100, -1);
    EXPECT_EQ(client.GetCamera().GetDrawnX(), 1000);
    EXPECT_EQ(client.GetCamera().GetDrawnYaw(), 2040);
}

TEST_F(WorldViewTest, CentredEntitiesShareATileWithTheFirstPlacedInADraw)
{
    Client& client = *m_pClient;
    int32_t code = 0;
    ++client.GetWorldView().m_drawCount;
    EXPECT_TRUE(client.ClaimSharedTile(64 + 128 * 5, 64 + 128 * 7, 3 << 16 | 1, code));
    EXPECT_FALSE(client.ClaimSharedTile(64 + 128 * 5, 64 + 128 * 7, 9 << 16, code));
    EXPECT_EQ(code, 3 << 16 | 1);
    // Off centre, or outside the area: never shared.
    EXPECT_TRUE(client.ClaimSharedTile(65 + 128 * 5, 64 + 128 * 7, 9 << 16, code));
    EXPECT_TRUE(client.ClaimSharedTile(64 + 128 * 104, 64, 9 << 16, code));
    EXPECT_TRUE(client.ClaimSharedTile(-64, 64, 9 << 16, code));
    // The next draw starts afresh without clearing the table.
    ++client.GetWorldView().m_drawCount;
    EXPECT_TRUE(client.ClaimSharedTile(64 + 128 * 5, 64 + 128 * 7, 9 << 16, code));
}

// Fine position of a tile's centre.
constexpr int32_t Centre(int32_t tile)
{
    return tile * 128 + 64;
}

struct PlacedEntity {
    uint64_t typecode = 0;
    int32_t angle = 0;
};

// The moving entries standing on a square (its first level-0 locs).
std::vector<PlacedEntity> EntitiesOn(tidemark::World& world, int32_t x, int32_t z)
{
    std::vector<PlacedEntity> placed;
    const vmk::shared_ptr<tidemark::Square> pSquare = world.GetSquare(0, x, z);
    if (!pSquare) {
        return placed;
    }
    for (int32_t i = 0; i < pSquare->m_locCount; ++i) {
        placed.push_back({pSquare->m_locs[i]->m_typecode, pSquare->m_locs[i]->m_angle});
    }
    return placed;
}

class WorldViewSceneTest : public WorldViewTest {
protected:
    vmk::shared_ptr<NPC> AddNpc(int32_t index, int32_t x, int32_t z, int32_t size, bool drawFirst = false,
                                bool interactable = true)
    {
        auto pType = vmk::make_shared<tidemark::NpcType>(100 + index);
        pType->size = size;
        pType->drawFirst = drawFirst;
        pType->interactable = interactable;
        auto pNpc = vmk::make_shared<NPC>(index);
        pNpc->m_type = pType;
        pNpc->m_size = size;
        pNpc->m_fineX = x;
        pNpc->m_fineZ = z;
        pNpc->m_orientation = 512;
        m_pClient->GetEntities().SetNpc(index, pNpc);
        EXPECT_TRUE(m_pClient->GetEntities().ListNpc(index));
        return pNpc;
    }

    vmk::shared_ptr<Player> AddPlayer(int32_t index, int32_t x, int32_t z, bool listed = true)
    {
        vmk::shared_ptr<Player> pPlayer = m_pClient->GetEntities().CreatePlayer(index);
        pPlayer->m_index = index;
        pPlayer->m_appearance = vmk::make_shared<PlayerAppearance>();
        pPlayer->m_fineX = x;
        pPlayer->m_fineZ = z;
        if (listed) {
            EXPECT_TRUE(m_pClient->GetPlayerPositions().ListHighResolution(index));
        }
        return pPlayer;
    }

    void PlaceFrame()
    {
        ++m_pClient->GetWorldView().m_drawCount;
        m_pClient->AddEntitiesToScene();
    }
};

TEST_F(WorldViewSceneTest, PlayersAndNpcsStandInTheSceneAndTheFirstPlacedKeepsASharedCentre)
{
    using tidemark::TypeCode;
    Client& client = *m_pClient;
    client.SetCycle(77);
    client.GetSwitches().m_renderSelf = 1;
    const vmk::shared_ptr<Player> pLocal = AddPlayer(5, Centre(10), Centre(10));
    client.GetEntities().SetLocalPlayer(pLocal);
    client.GetEntities().SetLocalPlayerIndex(5);
    // An NPC on the local player's centre is hidden behind it.
    const auto pUnderLocal = AddNpc(3, Centre(10), Centre(10), 1);
    // Two one-tile NPCs on one centre: the earlier in the list is drawn.
    const auto pFirst = AddNpc(7, Centre(20), Centre(20), 1, false, false);
    const auto pSecond = AddNpc(9, Centre(20), Centre(20), 1);
    // Size 2 never shares.
    const auto pBigA = AddNpc(11, Centre(30), Centre(30), 2);
    const auto pBigB = AddNpc(12, Centre(30), Centre(30), 2);
    // A draw-first NPC is placed before the other players and keeps its
    // centre from them; off centre nothing is shared.
    const auto pEarly = AddNpc(13, Centre(40), Centre(40), 1, true);
    const vmk::shared_ptr<Player> pBehind = AddPlayer(20, Centre(40), Centre(40));
    const vmk::shared_ptr<Player> pOffCentre = AddPlayer(21, Centre(40) + 1, Centre(40));
    // Outside the build area, or without an appearance or hidden: never.
    const auto pOutside = AddNpc(14, 13312 + 64, Centre(3), 1);
    const vmk::shared_ptr<Player> pHidden = AddPlayer(22, Centre(50), Centre(50));
    pHidden->m_hidden = true;
    const vmk::shared_ptr<Player> pBare = AddPlayer(23, Centre(51), Centre(51));
    pBare->m_appearance = nullptr;

    PlaceFrame();
    tidemark::World& world = client.GetWorld();
    EXPECT_EQ(world.GetDynamicCount(), 6);

    const std::vector<PlacedEntity> onLocal = EntitiesOn(world, 10, 10);
    ASSERT_EQ(onLocal.size(), 1u);
    EXPECT_EQ(TypeCode::GetKind(onLocal[0].typecode), TypeCode::KIND_PLAYER);
    EXPECT_EQ(TypeCode::GetId(onLocal[0].typecode), 5);
    EXPECT_EQ(pLocal->m_sharedTileCode, ClientEntity::SHARED_TILE_DRAWN);
    EXPECT_EQ(pLocal->m_lastPlacedCycle, 77);
    EXPECT_EQ(pUnderLocal->m_sharedTileCode, 5 << 16 | 1);

    const std::vector<PlacedEntity> onPair = EntitiesOn(world, 20, 20);
    ASSERT_EQ(onPair.size(), 1u);
    EXPECT_EQ(TypeCode::GetKind(onPair[0].typecode), TypeCode::KIND_NPC);
    EXPECT_EQ(TypeCode::GetId(onPair[0].typecode), 7);
    EXPECT_FALSE(TypeCode::IsInteractive(onPair[0].typecode));
    EXPECT_EQ(onPair[0].angle, 512);
    EXPECT_EQ(pFirst->m_sharedTileCode, ClientEntity::SHARED_TILE_DRAWN);
    EXPECT_EQ(pSecond->m_sharedTileCode, 7 << 16);

    // Both large NPCs stand there (each over four squares).
    EXPECT_EQ(EntitiesOn(world, 30, 30).size(), 2u);
    EXPECT_EQ(pBigB->m_sharedTileCode, ClientEntity::SHARED_TILE_DRAWN);

    const std::vector<PlacedEntity> onEarly = EntitiesOn(world, 40, 40);
    ASSERT_EQ(onEarly.size(), 2u);
    EXPECT_EQ(TypeCode::GetId(onEarly[0].typecode), 13);
    EXPECT_EQ(pBehind->m_sharedTileCode, 13 << 16);
    EXPECT_EQ(pOffCentre->m_sharedTileCode, ClientEntity::SHARED_TILE_DRAWN);
    EXPECT_TRUE(EntitiesOn(world, 50, 50).empty());
    EXPECT_TRUE(EntitiesOn(world, 51, 51).empty());
    EXPECT_EQ(pOutside->m_lastPlacedCycle, 0);

    // The next frame places them afresh once the last frame's are cleared;
    // without the switch the local player stays out and the NPC below it
    // shows.
    world.ClearDynamicEntities();
    client.GetSwitches().m_renderSelf = 0;
    PlaceFrame();
    const std::vector<PlacedEntity> onLocalAgain = EntitiesOn(world, 10, 10);
    ASSERT_EQ(onLocalAgain.size(), 1u);
    EXPECT_EQ(TypeCode::GetId(onLocalAgain[0].typecode), 3);
    EXPECT_EQ(pUnderLocal->m_sharedTileCode, ClientEntity::SHARED_TILE_DRAWN);
    EXPECT_EQ(world.GetDynamicCount(), 6);
    world.ClearDynamicEntities();
}

TEST_F(WorldViewSceneTest, IdlePlayersOfACrowdAreDrawnSimplified)
{
    Client& client = *m_pClient;
    struct Case {
        int32_t listed;
        bool lowMemory;
        bool simplified;
    };
    // Above 200 listed players, or above 50 in low memory, the crowd's
    // standing players lose their extras; moving ones never do.
    const Case cases[] = {
        {201, false, true}, {200, false, false}, {60, false, false}, {60, true, true}, {50, true, false},
    };
    for (const Case& c : cases) {
        client.GetConfig().SetLowMemory(c.lowMemory);
        for (int32_t index = 1; index <= c.listed; ++index) {
            const vmk::shared_ptr<Player> pPlayer = AddPlayer(index, Centre(index % 100), Centre(index / 100 + 1));
            pPlayer->m_readyAnim = 10;
            pPlayer->m_movementAnim = index == 2 ? 11 : 10;
        }
        PlaceFrame();
        const ClientEntities::PlayerTable& players = client.GetEntities().GetPlayers();
        EXPECT_EQ(players[1]->m_noExtras, c.simplified) << c.listed << " " << c.lowMemory;
        EXPECT_FALSE(players[2]->m_noExtras) << c.listed << " " << c.lowMemory;
        client.GetWorld().ClearDynamicEntities();
        for (int32_t index = 1; index <= c.listed; ++index) {
            client.GetEntities().RemovePlayer(index);
        }
        client.GetPlayerPositions().Reset();
    }
}

TEST_F(WorldViewSceneTest, APlayersEntryCarriesItsHighlightItsFlagAndItsAttachedModel)
{
    using tidemark::TypeCode;
    Client& client = *m_pClient;
    client.SetCycle(40);
    const vmk::shared_ptr<Player> pPlayer = AddPlayer(6, Centre(20), Centre(20));
    HighlightChannel channel;
    channel.m_colour = 0x1234;
    channel.m_outlineWidth = 2;
    channel.m_flags = tidemark::HighlightRecord::FLAG_MODEL_OUTLINE;
    pPlayer->m_pHighlight = &channel;
    // The sequence's flag reaches one tile ahead: facing south (angle 0)
    // the bounds grow to the tile below.
    pPlayer->m_seqFlag = 1;
    pPlayer->m_orientation = 0;
    PlaceFrame();
    tidemark::World& world = client.GetWorld();
    const vmk::shared_ptr<tidemark::Square> pSquare = world.GetSquare(0, 20, 20);
    ASSERT_TRUE(pSquare);
    ASSERT_EQ(pSquare->m_locCount, 1);
    const tidemark::Loc& entry = *pSquare->m_locs[0];
    EXPECT_EQ(entry.m_highlight.m_colour, 0x1234);
    EXPECT_EQ(entry.m_highlight.m_outlineWidth, 2);
    EXPECT_EQ(entry.m_minZ, 19);
    EXPECT_EQ(entry.m_maxZ, 20);
    EXPECT_EQ(pPlayer->m_lastPlacedCycle, 40);
    world.ClearDynamicEntities();

    // Inside its cycles an attached location model spans its own tiles and
    // takes no part in the shared centres.
    pPlayer->m_seqFlag = 0;
    pPlayer->m_lentLocModel = tidemark::ModelLit::Create();
    pPlayer->m_lentLocStartCycle = 30;
    pPlayer->m_lentLocEndCycle = 41;
    pPlayer->m_lentLocMinX = 18;
    pPlayer->m_lentLocMinZ = 19;
    pPlayer->m_lentLocMaxX = 22;
    pPlayer->m_lentLocMaxZ = 21;
    AddNpc(8, Centre(20), Centre(20), 1, true);
    PlaceFrame();
    ASSERT_EQ(world.GetDynamicCount(), 2);
    const std::vector<PlacedEntity> onCorner = EntitiesOn(world, 22, 21);
    ASSERT_EQ(onCorner.size(), 1u);
    EXPECT_EQ(TypeCode::GetKind(onCorner[0].typecode), TypeCode::KIND_PLAYER);
    EXPECT_EQ(pPlayer->m_sharedTileCode, ClientEntity::SHARED_TILE_DRAWN);
    world.ClearDynamicEntities();

    // Past its end cycle the player is a one-tile entity again and the NPC
    // placed first keeps the centre.
    client.SetCycle(41);
    PlaceFrame();
    EXPECT_TRUE(EntitiesOn(world, 22, 21).empty());
    EXPECT_EQ(pPlayer->m_sharedTileCode, 8 << 16);
    world.ClearDynamicEntities();
}

TEST_F(WorldViewSceneTest, ASceneSourceOfAnEntityThatHasGoneDrawsNothing)
{
    Client& client = *m_pClient;
    AddNpc(4, Centre(12), Centre(12), 1);
    PlaceFrame();
    const vmk::shared_ptr<tidemark::Square> pSquare = client.GetWorld().GetSquare(0, 12, 12);
    ASSERT_TRUE(pSquare);
    ASSERT_EQ(pSquare->m_locCount, 1);
    const vmk::shared_ptr<tidemark::ModelSource> pSource = pSquare->m_locs[0]->m_model;
    client.GetWorld().ClearDynamicEntities();
    client.GetEntities().SetNpc(4, nullptr);
    // Still held (as a deferred highlight may), but its NPC has gone.
    EXPECT_EQ(pSource->GetModel(), nullptr);
}

TEST_F(WorldViewSceneTest, RoofsAreLeftOutWhenTheyStandBetweenTheCameraAndTheFocus)
{
    Client& client = *m_pClient;
    ClientBuild::BeginBuild();
    const vmk::shared_ptr<Player> pLocal = AddPlayer(5, Centre(44), Centre(42));
    client.GetEntities().SetLocalPlayer(pLocal);
    client.SetCurrentLevel(1);
    client.GetCamera().SetDrawnX(Centre(40));
    client.GetCamera().SetDrawnZ(Centre(40));
    client.GetCamera().SetDrawnPitch(200);
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> roofs;
        int32_t pitch;
        int32_t expected;
    };
    // The walk from (40, 40) to (44, 42) enters (41, 40), (41, 41),
    // (42, 41), (43, 41), (43, 42) and (44, 42).
    const Case cases[] = {
        {"open sky", {}, 200, 3},
        {"a roof on the walk", {{42, 41}}, 200, 1},
        {"a roof over the camera", {{40, 40}}, 200, 1},
        {"a roof beside the walk", {{42, 40}}, 200, 3},
        {"looking down from high", {{42, 41}}, 310, 3},
        {"a roof over the player", {{44, 42}}, 310, 1},
    };
    for (const Case& c : cases) {
        ClientBuild::BeginBuild();
        for (const auto& [x, z] : c.roofs) {
            ClientBuild::SetTileFlags(1, x, z, 4);
        }
        // Flags of another level do not count.
        ClientBuild::SetTileFlags(0, 42, 41, 4);
        client.GetCamera().SetDrawnPitch(c.pitch);
        EXPECT_EQ(client.GetTopLevelFromFocus(), c.expected) << c.name;
    }
    // The free camera looks towards its own focus point.
    ClientBuild::BeginBuild();
    ClientBuild::SetTileFlags(1, 40, 45, 4);
    client.GetCamera().SetDrawnPitch(200);
    EXPECT_EQ(client.GetTopLevelFromFocus(), 3);
    client.GetCamera().SetFocusMode(Client::CAMERA_FOCUS_FREE);
    client.GetCamera().SetFocusX(Centre(40));
    client.GetCamera().SetFocusZ(Centre(47));
    EXPECT_EQ(client.GetTopLevelFromFocus(), 1);
    // A camera outside the area keeps to the current level.
    client.GetCamera().SetDrawnX(-5);
    EXPECT_EQ(client.GetTopLevelFromFocus(), 1);

    // A camera the server placed: its own tile, and all levels from high
    // above the ground.
    client.GetCamera().SetDrawnX(Centre(40));
    client.GetCamera().SetDrawnZ(Centre(45));
    client.GetCamera().SetDrawnY(-799);
    EXPECT_EQ(client.GetTopLevelFromCamera(), 1);
    client.GetCamera().SetDrawnY(-800);
    EXPECT_EQ(client.GetTopLevelFromCamera(), 3);
    client.GetCamera().SetDrawnY(-100);
    client.GetCamera().SetDrawnZ(Centre(46));
    EXPECT_EQ(client.GetTopLevelFromCamera(), 3);
    ClientBuild::BeginBuild();
}

TEST_F(WorldViewSceneTest, TheSkyAndTheFogFollowTheTileUnderThePlayerUnlessOverridden)
{
    Client& client = *m_pClient;
    const uint64_t later = 10ull * 1000 * 1000 * 1000;
    client.GetDrawing().GetSkyboxFade().SetEnabled(true);
    client.GetDrawing().GetSkyboxFade().SetColour(0, 90.0f, 90.0f, 90.0f);
    client.GetDrawing().GetFogFade().SetDistance(30, 0);
    // No environment data: black sky and fog distance 7.
    client.GetBuildArea().SetEnvironmentAbsent(true);
    const int32_t tile = 1 * 10816 + 3 * 104 + 4;
    client.UpdateSkyboxColour(tile, 1000);
    client.UpdateFog(tile, 1000);
    EXPECT_FALSE(client.GetDrawing().GetSkyboxFade().DiffersFrom(later, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(client.GetDrawing().GetFogFade().GetDistance(later / 1000000), 7.0f);

    // The region's records: the tile's colour and distance.
    ClientBuild::BeginBuild();
    const std::vector<uint8_t> bytes = testcontent::EnvironmentBytes({40, 80, 120, 12, 0, std::nullopt, 4096});
    CheckedPacket packet(bytes.data(), bytes.size());
    ClientBuild::LoadEnvironmentSquare(packet, 0, 0);
    client.GetBuildArea().SetEnvironmentAbsent(false);
    client.UpdateSkyboxColour(tile, later);
    client.UpdateFog(tile, later);
    EXPECT_FALSE(client.GetDrawing().GetSkyboxFade().DiffersFrom(2 * later, 40.0f, 80.0f, 120.0f));
    EXPECT_FLOAT_EQ(client.GetDrawing().GetFogFade().GetDistance(2 * later / 1000000), 12.0f);

    // Developer overrides keep their values; fog off fades the intensity out.
    client.GetDrawing().GetSkyboxFade().SetColour(2 * later, 1.0f, 2.0f, 3.0f);
    client.GetWorldView().m_skyboxColourManual = true;
    client.GetDrawing().GetFogFade().SetDistance(50, 2 * later / 1000000);
    client.GetWorldView().m_fogDistanceManual = true;
    client.UpdateSkyboxColour(tile, 3 * later);
    client.UpdateFog(tile, 3 * later);
    EXPECT_FALSE(client.GetDrawing().GetSkyboxFade().DiffersFrom(4 * later, 1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(client.GetDrawing().GetFogFade().GetDistance(4 * later / 1000000), 50.0f);
    client.GetWorldView().m_fogEnabled = false;
    client.UpdateFog(tile, 4 * later);
    EXPECT_FLOAT_EQ(client.GetDrawing().GetFogFade().GetIntensity(5 * later / 1000000), 0.0f);
    ClientBuild::BeginBuild();
}

TEST_F(WorldViewSceneTest, PickingFollowsThePointerInsideTheViewportAndStopsWithTheMinimenuOpen)
{
    Client& client = *m_pClient;
    client.SetViewportShape(10, 20, 200, 100, false);
    tidemark::MousePick pick;
    InterfaceDrawState& draw = client.GetInterfaceDraw();
    struct Case {
        int32_t x;
        int32_t y;
        bool enabled;
        int32_t pickX;
        int32_t pickY;
    };
    for (const Case& c : {Case{50, 60, true, 40, 40}, Case{10, 20, true, 0, 0}, Case{209, 119, true, 199, 99},
                          Case{210, 60, false, 200, 40}, Case{50, 19, false, 40, -1}, Case{-1, -1, false, -1, -1}}) {
        draw.m_pointerX = c.x;
        draw.m_pointerY = c.y;
        client.PreparePicking(pick);
        EXPECT_EQ(pick.IsEnabled(), c.enabled) << c.x << "," << c.y;
        EXPECT_EQ(pick.GetMouseX(), c.pickX) << c.x << "," << c.y;
        EXPECT_EQ(pick.GetMouseY(), c.pickY) << c.x << "," << c.y;
    }
    // The open minimenu picks nothing and keeps the position under test.
    draw.m_pointerX = 50;
    draw.m_pointerY = 60;
    client.PreparePicking(pick);
    draw.m_minimenuOpen = true;
    draw.m_pointerX = 100;
    client.PreparePicking(pick);
    EXPECT_FALSE(pick.IsEnabled());
    EXPECT_EQ(pick.GetMouseX(), 40);
    EXPECT_EQ(pick.GetMouseY(), 40);
}

TEST(WorldViewArea, ChatIsClearedInsideTheTwoAreasButNotTheExcludedCorner)
{
    struct Case {
        int32_t x;
        int32_t z;
        bool clears;
    };
    for (const Case c : {Case{3053, 3056, true}, Case{3156, 3136, true}, Case{3052, 3056, false},
                         Case{3145, 3060, false}, Case{3072, 9492, true}, Case{3118, 9535, true},
                         Case{3119, 9535, false}, Case{3100, 3137, false}}) {
        EXPECT_EQ(Client::IsChatClearingTile(c.x, c.z), c.clears) << c.x << "," << c.z;
    }
}

} // namespace
} // namespace zun
