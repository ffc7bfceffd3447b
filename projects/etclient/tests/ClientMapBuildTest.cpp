// The map build against the test game server and an in-memory map archive:
// what it waits for, the messages the server sees, and the scene it leaves.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MapFileWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using testcontent::ArchiveBuilder;
using testcontent::MemoryLoader;

std::vector<std::string> g_buildWarnings;

// Counts the stack triggers the build runs.
class TriggerCountingScene final : public SceneService {
public:
    void RunStackChangedTrigger(int32_t, int32_t, int32_t) override { ++m_stackTriggers; }
    int32_t m_stackTriggers = 0;
};

class ClientMapBuildTest : public ConnectedClientHarness {
protected:
    // Region 400, 400: squares (49, 49), (49, 50), (50, 49), (50, 50); the
    // base tile is 3152, 3152, so square (49, 49) starts at tile -16, -16
    // and square (50, 50) at 48, 48.
    static constexpr uint16_t CENTRE = 400;
    static constexpr int32_t SQUARE_49_OFFSET = 49 * 64 - (CENTRE - 6) * 8;

    void SetUp() override
    {
        ConnectedClientHarness::SetUp();
        g_buildWarnings.clear();
        m_previousSink = g_mapBuildWarnings.SetSink([](const char* text) { g_buildWarnings.emplace_back(text); });
        m_pClient.reset();
        ClientServices services = ClientServices::MakeNull();
        auto pScene = vmk::make_unique<TriggerCountingScene>();
        m_pScene = pScene.get();
        services.m_pScene = std::move(pScene);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->GetSession().SetLastLogicPassMs(client_test::g_nowMs);
    }
    void TearDown() override
    {
        m_pClient.reset();
        g_mapBuildWarnings.SetSink(m_previousSink);
        ConnectedClientHarness::TearDown();
    }

    void AddGroup(int32_t id, const std::string& name, std::vector<uint8_t> bytes,
                  std::optional<testcontent::XteaKey> key = std::nullopt)
    {
        m_archive.AddFile(id, 0, testcontent::Bytes(bytes.begin(), bytes.end()));
        m_archive.Group(id).name = name;
        m_archive.Group(id).key = key;
    }
    // Terrain of square (49, 49) with tile (20, 20) of level 0 blocked, its
    // (empty) loc data, keyed as the region message keys it, and its
    // environment.
    void AddSquare4949()
    {
        testcontent::TerrainWriter terrain;
        terrain.At(0, 20, 20).flags = 1;
        AddGroup(1, "m49_49", terrain.Bytes());
        AddGroup(2, "l49_49", testcontent::LocDataBytes({}), test::PeerRegionKeys(4)[0]);
        AddGroup(3, "e49_49", testcontent::EnvironmentBytes({}));
    }
    void OpenArchive()
    {
        m_loader.AddArchive(Client::MAP_ARCHIVE, m_archive);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pSlot = m_loader.OpenArchive(Client::MAP_ARCHIVE, false, false, false, &error);
        ASSERT_TRUE(pSlot != nullptr && *pSlot);
        for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
            m_loader.Update();
        }
        ASSERT_TRUE((*pSlot)->HasIndex());
        m_pClient->SetArchive(Client::MAP_ARCHIVE, *pSlot);
    }
    // A connected client that has just been sent region 400, 400.
    void EnterRegion()
    {
        ConnectClient();
        std::vector<uint8_t> payload = test::BuildRebuildRegion(CENTRE, CENTRE, test::PeerRegionKeys(4));
        CheckedPacket p(payload.data(), payload.size());
        m_pClient->RebuildRegion(false, p);
        ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);
        m_pClient->GetDrawing().SetLastMessageBoxText("");
    }
    std::vector<int> SentKinds(size_t count)
    {
        EXPECT_TRUE(m_peer.WaitForClientMessages(count));
        std::vector<int> kinds;
        for (const test::PeerClientMessage& message : m_peer.GetClientMessages()) {
            kinds.push_back(message.m_kind);
        }
        return kinds;
    }
    int32_t Flags(int32_t level, int32_t x, int32_t z) { return m_pClient->GetCollisionMap(level)->GetFlags(x, z); }

    ArchiveBuilder m_archive;
    MemoryLoader m_loader;
    TriggerCountingScene* m_pScene = nullptr;
    WarningChannel::Sink m_previousSink = nullptr;
};

const std::vector<int> BUILDING_CALL = {61, 61, 61, 61, 61, 64, 92};

TEST_F(ClientMapBuildTest, EverythingThereBuildsInTheFirstCallWithoutABox)
{
    AddSquare4949();
    OpenArchive();
    EnterRegion();
    m_peer.ReceiveClientMessages(7);

    m_pClient->BuildMap();

    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    EXPECT_TRUE(m_pClient->GetDrawing().GetLastMessageBoxText().empty());
    EXPECT_TRUE(m_pClient->GetBuildArea().IsMapRebuilt());
    EXPECT_FALSE(m_pClient->GetBuildArea().IsEnvironmentAbsent());
    EXPECT_EQ(m_pScene->m_stackTriggers, 104 * 104);
    EXPECT_EQ(SentKinds(7), BUILDING_CALL);
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    EXPECT_EQ(sent[5].m_payload, PeerBytes({0x2F, 0x6D, 0x62, 0x31}));
    // The blocked terrain tile of square (49, 49), and the area loaded.
    const int32_t x = SQUARE_49_OFFSET + 20;
    EXPECT_NE(Flags(0, x, x) & CollisionMap::BLOCKED_FLOOR, 0);
    EXPECT_EQ(Flags(0, x + 1, x) & (CollisionMap::BLOCKED_FLOOR | CollisionMap::NOT_LOADED), 0);
    EXPECT_TRUE(g_buildWarnings.empty()) << g_buildWarnings.front();
}

TEST_F(ClientMapBuildTest, WaitingCallsSendOneKeepAliveAndTheBuildingCallShowsTheBox)
{
    AddSquare4949();
    OpenArchive();
    m_loader.SetImmediate(false);
    EnterRegion();
    m_peer.ReceiveClientMessages(9);

    m_pClient->BuildMap();
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildPhase(), 1);
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildRemaining1(), 3) << "the three files of square 49, 49";
    // Asked again before they came: counted from 0 again.
    m_pClient->BuildMap();
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildRemaining1(), 3);
    EXPECT_TRUE(m_pClient->GetDrawing().GetLastMessageBoxText().empty());

    m_loader.Update();
    m_pClient->BuildMap();
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    EXPECT_EQ(std::string(m_pClient->GetDrawing().GetLastMessageBoxText().c_str()),
              std::string(LoadingPleaseWait) + "<br> (100%)");
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildPhase(), 0);
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildMaximum1(), 1);
    std::vector<int> expected = {61, 61};
    expected.insert(expected.end(), BUILDING_CALL.begin(), BUILDING_CALL.end());
    EXPECT_EQ(SentKinds(9), expected);
}

// A square group that the index does not have never arrives: the build goes
// on without it (warned) rather than waiting for ever.
TEST_F(ClientMapBuildTest, AMissingSquareFileDoesNotHoldTheBuild)
{
    AddSquare4949();
    OpenArchive();
    EnterRegion();
    m_pClient->GetRegionSquares()[3].m_terrainGroup = 77;
    m_pClient->GetRegionSquares()[3].m_locationsGroup = 78;
    m_peer.ReceiveClientMessages(7);

    m_pClient->BuildMap();

    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    ASSERT_EQ(g_buildWarnings.size(), 2u);
    EXPECT_NE(g_buildWarnings[0].find("50,50"), std::string::npos) << g_buildWarnings[0];
    EXPECT_EQ(SentKinds(7), BUILDING_CALL);
}

TEST_F(ClientMapBuildTest, WithoutSquaresTheBuildStillRunsAndMarksTheEnvironmentAbsent)
{
    OpenArchive();
    ConnectClient();
    m_pClient->SetState(Client::CLIENT_STATE_MAP_BUILD);
    m_peer.ReceiveClientMessages(7);

    m_pClient->BuildMap();

    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    EXPECT_TRUE(m_pClient->GetBuildArea().IsEnvironmentAbsent());
    EXPECT_EQ(SentKinds(7), BUILDING_CALL);
}

// Region mode: zone (6, 6) of level 0 copies zone (400, 401) (square
// (50, 50), its zone (0, 1)); every other zone is empty.
TEST_F(ClientMapBuildTest, RegionModeCopiesTheTemplateZonesAndClearsTheEmptyOnes)
{
    testcontent::TerrainWriter terrain;
    terrain.At(0, 1, 8 + 2).flags = 1;
    terrain.At(0, 3, 3).flags = 1; // zone (0, 0): not copied
    AddGroup(1, "m50_50", terrain.Bytes());
    OpenArchive();
    ConnectClient();
    test::PeerRegionTemplates templates;
    templates.m_zones[0][6][6] = test::PeerZoneTemplate{400, 401, 0, 0};
    std::vector<uint8_t> payload =
        test::BuildRebuildRegionInstanced(CENTRE, CENTRE, 255, templates, test::PeerRegionKeys(1));
    CheckedPacket p(payload.data(), payload.size());
    m_pClient->RebuildRegion(true, p);
    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);
    ASSERT_TRUE(m_pClient->IsMapBuildRegionMode());
    m_peer.ReceiveClientMessages(7);

    m_pClient->BuildMap();

    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    EXPECT_NE(Flags(0, 48 + 1, 48 + 2) & CollisionMap::BLOCKED_FLOOR, 0);
    EXPECT_EQ(Flags(0, 48 + 3, 48 + 3) & CollisionMap::BLOCKED_FLOOR, 0);
    EXPECT_EQ(Flags(0, 3, 3) & CollisionMap::BLOCKED_FLOOR, 0);
    EXPECT_EQ(SentKinds(7), BUILDING_CALL);
}

// After a normal build, what was asked for the ring of squares around the
// region waits behind the prefetches (terrain and locs only); the region's
// own squares and a region-mode build demote nothing.
TEST_F(ClientMapBuildTest, ANormalBuildDemotesTheSquaresAroundTheRegion)
{
    AddSquare4949();
    AddGroup(4, "m48_49", {0});
    AddGroup(5, "l51_51", {0});
    AddGroup(6, "e48_48", {0});
    AddGroup(7, "m52_49", {0}); // two squares out
    AddGroup(8, "l50_49", {0}); // core: never demoted
    OpenArchive();
    m_loader.SetImmediate(false);
    EnterRegion();
    // The core square's loc file is one this build does not wait for.
    m_pClient->GetRegionSquares()[2].m_locationsGroup = -1;
    m_pClient->BuildMap();
    ASSERT_EQ(m_pClient->GetLoading().GetMapBuildPhase(), 1);
    m_loader.Update();
    Xr4* pMap = m_pClient->GetArchive(Client::MAP_ARCHIVE);
    for (int32_t group : {4, 5, 6, 7, 8}) {
        pMap->RequestGroup(group);
    }

    m_pClient->BuildMap();

    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    std::vector<std::pair<int32_t, uint32_t>> requests;
    for (const Xr4Request& request : m_loader.GetRequests()) {
        requests.emplace_back(request.m_key.m_group, request.m_record.m_priority);
    }
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {8, Xr4FetchPriority::URGENT},   {7, Xr4FetchPriority::URGENT},   {6, Xr4FetchPriority::URGENT},
        {4, Xr4FetchPriority::PREFETCH}, {5, Xr4FetchPriority::PREFETCH},
    };
    EXPECT_EQ(requests, expected);
}

TEST_F(ClientMapBuildTest, ARegionModeBuildDemotesNothing)
{
    AddGroup(1, "m50_50", testcontent::TerrainWriter().Bytes());
    AddGroup(2, "m48_49", {0});
    OpenArchive();
    m_loader.SetImmediate(false);
    ConnectClient();
    test::PeerRegionTemplates templates;
    templates.m_zones[0][6][6] = test::PeerZoneTemplate{400, 401, 0, 0};
    std::vector<uint8_t> payload =
        test::BuildRebuildRegionInstanced(CENTRE, CENTRE, 255, templates, test::PeerRegionKeys(1));
    CheckedPacket p(payload.data(), payload.size());
    m_pClient->RebuildRegion(true, p);
    m_pClient->BuildMap();
    m_loader.Update();
    m_pClient->GetArchive(Client::MAP_ARCHIVE)->RequestGroup(2);

    m_pClient->BuildMap();

    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    ASSERT_EQ(m_loader.GetRequests().Size(), 1u);
    EXPECT_EQ(m_loader.GetRequests().begin()->m_record.m_priority, Xr4FetchPriority::URGENT);
}

} // namespace
} // namespace zun::tidemark::testing_connection

namespace zun {
namespace {

// The ground height under a fine position, over the scene the build left.
TEST(ClientGroundHeightTest, CornersAreWeighedAndBridgesTakeTheLevelAbove)
{
    ClientServices services;
    services.m_pAudio = vmk::make_unique<AudioService>();
    Client client(nullptr, std::move(services));
    SceneService& scene = *client.GetServices().m_pScene;
    ClientBuild::BeginBuild();
    // Tile (10, 10) of level 0 falls 200 towards +x (a cliff edge).
    ClientBuild::SetTileHeight(0, 11, 10, -200);
    ClientBuild::SetTileHeight(0, 11, 11, -200);
    // Tile (20, 20) is a bridge: level 1 stands at -600.
    ClientBuild::SetTileFlags(1, 20, 20, 2);
    for (int32_t x = 20; x <= 21; ++x) {
        for (int32_t z = 20; z <= 21; ++z) {
            ClientBuild::SetTileHeight(1, x, z, -600);
        }
    }
    struct Case {
        int32_t fineX, fineZ, level, height;
    };
    const Case cases[] = {
        {10 * 128, 10 * 128 + 50, 0, 0},
        {10 * 128 + 64, 10 * 128 + 5, 0, -100},
        {10 * 128 + 96, 10 * 128 + 127, 0, -150},
        {20 * 128 + 64, 20 * 128 + 64, 0, -600}, // on the bridge
        {20 * 128 + 64, 20 * 128 + 64, 1, 0},    // level 2 below it is flat
        {-1, 64, 0, 0},
        {104 * 128, 64, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scene.GetGroundHeight(c.fineX, c.fineZ, c.level), c.height)
            << c.fineX << "," << c.fineZ << " level " << c.level;
    }
    EXPECT_EQ(scene.GetTileFlags(1, 20, 20), 2);
    ClientBuild::BeginBuild();
    ClientBuild::EndBuild();
}

} // namespace
} // namespace zun
