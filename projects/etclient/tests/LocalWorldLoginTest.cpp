// The title screen's login against the local world's game server (the one
// world_server runs): the player types the test account or another name
// and the client's own login sequence (handshake, login block, proof of
// work, reply) meets the world's answers.

#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/UidFile.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using Mode = TitleScreenMode;
using testcontent::TestWorld;
using testcontent::WorldGame;

constexpr auto LOGIN_DEADLINE = std::chrono::seconds(20);

std::vector<std::string> g_keyboardTexts;

void RecordKeyboardText(bool, int32_t, std::string_view text)
{
    g_keyboardTexts.emplace_back(text);
}

std::string Text(const vmk::string& text)
{
    return std::string(text.data(), text.size());
}

class LocalWorldLoginTest : public testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_TRUE(m_world.GetPeer().HasLoginKey()) << "tests/fixtures/login-key-private.pem";
        tidemark::CloseUidFile();
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(&RecordKeyboardText);
        g_keyboardTexts.clear();
        ClientServices services;
        services.m_pAudio = vmk::make_unique<AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        Client& client = *m_pClient;
        client.m_gameServerHost = "127.0.0.1";
        client.m_gameServerPort = m_world.GetPort();
        client.m_mapBaseX = 3200;
        client.m_mapBaseZ = 3150;
        client.m_termsVersion = Client::TERMS_NOT_ACCEPTED;
        TitleScreen::m_assetsLoaded = true;
        TitleScreen::m_boxTargetY = TITLE_BOX_TOP;
        client.SetState(Client::CLIENT_STATE_TITLE);
        g_clientInputListener.Reset();
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_world.GetPeer().GetProblems().empty())
            << ::testing::PrintToString(m_world.GetPeer().GetProblems());
        m_pClient->Shutdown();
        m_pClient = nullptr;
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(nullptr);
        g_clientInputListener.SetLoginBox(nullptr);
    }

    // One tick of the title and the login as the client's tick runs them.
    void Tick()
    {
        TitleScreenService& title = *m_pClient->GetServices().m_pTitleScreen;
        const int32_t state = m_pClient->GetState();
        title.Update(*m_pClient, m_surface);
        if (state == Client::CLIENT_STATE_LOGIN) {
            m_pClient->UpdateLogin();
        }
    }
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + LOGIN_DEADLINE;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Tap(int32_t x, int32_t y)
    {
        g_clientInputListener.PointerPressed(0, 0, x, y, 0);
        g_clientInputListener.PointerReleased(0, 0, x, y, 0);
        Tick();
    }
    void Press(int32_t key)
    {
        g_clientInputListener.KeyDown(key, 0);
        Tick();
        g_clientInputListener.KeyReleased(key, 0);
    }
    void Type(std::string_view text)
    {
        for (char c : text) {
            g_clientInputListener.KeyTyped(static_cast<uint8_t>(c), 0);
        }
    }
    // From the welcome screen to a started login.
    void LogInThroughTheTitle(std::string_view name, std::string_view password)
    {
        Tap(TitleScreen::m_centreX + 50, TitleScreen::m_boxY + 120); // "Existing User"
        ASSERT_EQ(TitleScreen::m_mode, Mode::LOGIN_BOX);
        Type(name);
        Press(TAB);
        Type(password);
        Press(ENTER);
        ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOGIN) << Text(g_loginMessageLine2);
    }
    std::vector<std::string> Lines() const
    {
        return {Text(g_loginMessageLine1), Text(g_loginMessageLine2), Text(g_loginMessageLine3)};
    }
    tidemark::ConnectionState Connection() const
    {
        tidemark::ServerConnection* pConnection = m_pClient->GetServerConnection();
        return pConnection != nullptr ? pConnection->GetConnectionState() : tidemark::ConnectionState::DISCONNECTED;
    }

    static constexpr int32_t ENTER = 84;
    static constexpr int32_t TAB = 80;

    testcontent::WorldGame m_world;
    std::unique_ptr<Client> m_pClient;
    tidemark::Pix2D m_surface;
};

TEST_F(LocalWorldLoginTest, TheTestAccountLogsInAndTheRegionAroundTheSpawnIsBuilt)
{
    LogInThroughTheTitle(WorldGame::ACCOUNT_NAME, "any password");
    ASSERT_TRUE(TickUntil([this] { return m_pClient->GetState() != Client::CLIENT_STATE_LOGIN; }))
        << Text(g_loginMessageLine2);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD) << Lines()[0] << " / " << Lines()[1];
    EXPECT_EQ(m_world.GetPeer().GetAnswers().size(), 1u) << "the proof of work was answered";
    EXPECT_EQ(m_world.GetEvents().m_logins, 1);
    // The region around the centre zone, the local player at the spawn.
    EXPECT_EQ(m_pClient->m_mapBaseX, (TestWorld::CENTRE_ZONE - 6) * 8);
    EXPECT_EQ(m_pClient->m_mapBaseZ, (TestWorld::CENTRE_ZONE - 6) * 8);
    EXPECT_EQ(m_pClient->GetLocalPlayerIndex(), WorldGame::LOCAL_INDEX);
    const vmk::shared_ptr<Player>& pLocal = m_pClient->GetLocalPlayer();
    ASSERT_NE(pLocal, nullptr);
    EXPECT_EQ(pLocal->m_routeX[0] + m_pClient->m_mapBaseX, TestWorld::SPAWN_X);
    EXPECT_EQ(pLocal->m_routeZ[0] + m_pClient->m_mapBaseZ, TestWorld::SPAWN_Z);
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
