// The title screen's login against the local world's game server (the one
// world_server runs): the player types the test account or another name
// and the client's own login sequence (handshake, login block, proof of
// work, reply) meets the world's answers.

#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/tests/TitleLoginHarness.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using testcontent::TestWorld;
using testcontent::WorldGame;

class LocalWorldLoginTest : public test::TitleLoginHarness {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_TRUE(m_world.GetPeer().HasLoginKey()) << "tests/fixtures/login-key-private.pem";
        StartClient(m_world.GetPort());
    }
    void TearDown() override
    {
        const auto& problems = m_world.GetPeer().GetProblems();
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        StopClient();
    }

    testcontent::WorldGame m_world;
};

TEST_F(LocalWorldLoginTest, TheTestAccountLogsInAndTheRegionAroundTheSpawnIsBuilt)
{
    LogInThroughTheTitle(WorldGame::ACCOUNT_NAME, "any password");
    ASSERT_TRUE(TickUntil([this] { return m_pClient->GetState() != Client::CLIENT_STATE_LOGIN; }))
        << test::TitleText(g_loginMessageLine2);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD) << Lines()[0] << " / " << Lines()[1];
    EXPECT_EQ(m_world.GetPeer().GetAnswers().size(), 1u) << "the proof of work was answered";
    EXPECT_EQ(m_world.GetEvents().m_logins, 1);
    // The region around the centre zone, the local player at the spawn.
    EXPECT_EQ(m_pClient->GetMapBaseX(), (TestWorld::CENTRE_ZONE - 6) * 8);
    EXPECT_EQ(m_pClient->GetMapBaseZ(), (TestWorld::CENTRE_ZONE - 6) * 8);
    EXPECT_EQ(m_pClient->GetLocalPlayerIndex(), WorldGame::LOCAL_INDEX);
    const vmk::shared_ptr<Player>& pLocal = m_pClient->GetLocalPlayer();
    ASSERT_NE(pLocal, nullptr);
    EXPECT_EQ(pLocal->m_routeX[0] + m_pClient->GetMapBaseX(), TestWorld::SPAWN_X);
    EXPECT_EQ(pLocal->m_routeZ[0] + m_pClient->GetMapBaseZ(), TestWorld::SPAWN_Z);
    EXPECT_EQ(Connection(), tidemark::ConnectionState::CONNECTED);
}

TEST_F(LocalWorldLoginTest, AnotherNameComesBackAsTheInvalidLoginPage)
{
    LogInThroughTheTitle("stranger", "any password");
    ASSERT_TRUE(TickUntil([this] { return m_pClient->GetState() != Client::CLIENT_STATE_LOGIN; }));
    EXPECT_EQ(TitleScreen::m_mode, Mode::INVALID_LOGIN);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(m_world.GetEvents().m_refusedLogins, 1);
    EXPECT_EQ(m_world.GetEvents().m_logins, 0);
}

} // namespace
