// The whole client against the local world on one port, as ./run.sh runs
// it but in one process and without drawing: it boots from the world's
// content, relayed by the world's front, to the title. (Logging in from
// here through the title's own input is the next step of this test; the
// login itself against the world is LocalWorldLoginTest's.)

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/session/UidFile.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldFront.h"
#include "tests/support/world/WorldGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace zun;
using testcontent::ContentServer;
using testcontent::TestWorld;
using testcontent::WorldFront;
using testcontent::WorldGame;

class LocalWorldRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        tidemark::CloseUidFile();
        TitleScreen::ResetState();
        m_pContent = ContentServer::Listen(0);
        ASSERT_NE(m_pContent, nullptr);
        TestWorld().Serve(*m_pContent);
        m_pFront = WorldFront::Listen(0, m_pContent->GetPort(), m_game.GetPort());
        ASSERT_NE(m_pFront, nullptr);
        m_pClient = std::make_unique<Client>(nullptr, ClientServices{});
        m_pClient->SetDataFolder(FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
        m_pClient->GetConfig().SetHostAddress("127.0.0.1");
        // A world id whose first or second content port is the front's
        // (the id may be negative: only the ports count).
        const int32_t port = m_pFront->GetPort();
        m_pClient->GetConfig().SetWorldId(port + Client::CONTENT_PORT_OFFSET_2 - Client::CONTENT_PORT_OFFSET_1 <= 65535
                                              ? port - Client::CONTENT_PORT_OFFSET_1
                                              : port - Client::CONTENT_PORT_OFFSET_2);
        m_pClient->GetSession().SetGameServerHost("127.0.0.1");
        m_pClient->GetSession().SetGameServerPort(m_pFront->GetPort());
        g_clientInputListener.Reset();
    }
    void TearDown() override
    {
        if (m_pClient != nullptr) {
            m_pClient->Quit();
            m_pClient->Shutdown();
            m_pClient = nullptr;
        }
        TitleScreen::ResetState();
        g_clientInputListener.SetLoginBox(nullptr);
    }

    bool TickUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            m_pClient->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The title screen takes its input in its own update (which the
    // frame's drawing side runs); the taps and keys go straight to it.
    void TitleUpdate() { m_pClient->GetServices().m_pTitleScreen->Update(*m_pClient, m_surface); }
    void Tap(int32_t x, int32_t y)
    {
        g_clientInputListener.PointerPressed(0, 0, x, y, 0);
        g_clientInputListener.PointerReleased(0, 0, x, y, 0);
        TitleUpdate();
    }
    void Type(std::string_view text)
    {
        for (char c : text) {
            g_clientInputListener.KeyTyped(static_cast<uint8_t>(c), 0);
        }
    }
    void Press(int32_t key)
    {
        g_clientInputListener.KeyDown(key, 0);
        TitleUpdate();
        g_clientInputListener.KeyReleased(key, 0);
    }

    static constexpr int32_t ENTER = 84;
    static constexpr int32_t TAB = 80;

    WorldGame m_game;
    std::unique_ptr<ContentServer> m_pContent;
    std::unique_ptr<WorldFront> m_pFront;
    testing_support::TemporaryDirectory m_folder;
    InputBase m_input;
    std::unique_ptr<Client> m_pClient;
    tidemark::Pix2D m_surface;
};

TEST_F(LocalWorldRunTest, BootsThroughTheWorldsOnePortToTheTitle)
{
    ASSERT_TRUE(TickUntil([this] {
        return m_pClient->GetState() == Client::CLIENT_STATE_TITLE || m_pClient->GetState() == Client::CLIENT_STATE_ERROR;
    }));
    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    // The content came through the front's relay: the local world's map,
    // models and interfaces are among the archives.
    for (const int32_t archive : {3, 5, 7}) {
        EXPECT_NE(m_pClient->GetArchive(archive), nullptr) << archive;
    }
    EXPECT_GE(m_pContent->GetConnectionCount(), 1);
    EXPECT_EQ(m_game.GetEvents().m_sessions, 0) << "no login yet";
}


TEST_F(LocalWorldRunTest, TapsThroughTheTitleLogsInAndReachesTheGame)
{
    ASSERT_TRUE(TickUntil([this] {
        return m_pClient->GetState() == Client::CLIENT_STATE_TITLE || m_pClient->GetState() == Client::CLIENT_STATE_ERROR;
    }));
    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    // The box slides in before it takes taps.
    ASSERT_TRUE(TickUntil([] { return TitleScreen::m_boxY == TitleScreen::m_boxTargetY; }));
    g_clientInputListener.PointerPressed(0, 0, TitleScreen::m_centreX + 50, TitleScreen::m_boxY + 120, 0);
    g_clientInputListener.PointerReleased(0, 0, TitleScreen::m_centreX + 50, TitleScreen::m_boxY + 120, 0);
    // A new player accepts the terms first ("Accept", the left button).
    ASSERT_TRUE(TickUntil([] { return TitleScreen::m_mode == TitleScreenMode::ACCEPT_TERMS; }, std::chrono::seconds(5)))
        << "mode " << int(TitleScreen::m_mode);
    g_clientInputListener.PointerPressed(0, 0, TitleScreen::m_centreX - 80, TitleScreen::m_boxY + 140, 0);
    g_clientInputListener.PointerReleased(0, 0, TitleScreen::m_centreX - 80, TitleScreen::m_boxY + 140, 0);
    ASSERT_TRUE(TickUntil([] { return TitleScreen::m_mode == TitleScreenMode::LOGIN_BOX; }, std::chrono::seconds(5)))
        << "mode " << int(TitleScreen::m_mode);
    Type(WorldGame::ACCOUNT_NAME);
    g_clientInputListener.KeyDown(TAB, 0);
    m_pClient->Tick();
    g_clientInputListener.KeyReleased(TAB, 0);
    Type("any password");
    g_clientInputListener.KeyDown(ENTER, 0);
    m_pClient->Tick();
    g_clientInputListener.KeyReleased(ENTER, 0);
    int32_t last = m_pClient->GetState();
    ASSERT_TRUE(TickUntil([this, &last] {
        const int32_t state = m_pClient->GetState();
        if (state != last) {
            std::printf("state %d -> %d\n", last, state);
            last = state;
        }
        return state == Client::CLIENT_STATE_GAME || state == Client::CLIENT_STATE_ERROR ||
               (state == Client::CLIENT_STATE_TITLE && m_game.GetEvents().m_sessions > 0);
    })) << "state " << m_pClient->GetState();
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    EXPECT_EQ(m_game.GetEvents().m_logins, 1);
}

} // namespace
