// The whole client against the local world on one port, as ./run.sh runs
// it but in one process and without drawing: it boots from the world's
// content to the title, the player logs in through the title screen, and
// the client goes on from the world's region to the game.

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
        ASSERT_GT(int32_t(m_pFront->GetPort()), Client::CONTENT_PORT_OFFSET_1);
        m_pClient = std::make_unique<Client>(nullptr, ClientServices{});
        m_pClient->SetDataFolder(FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->m_environment = Client::ENVIRONMENT_LOCAL;
        m_pClient->m_hostAddress = "127.0.0.1";
        m_pClient->m_worldId = int32_t(m_pFront->GetPort()) - Client::CONTENT_PORT_OFFSET_1;
        m_pClient->m_gameServerHost = "127.0.0.1";
        m_pClient->m_gameServerPort = m_pFront->GetPort();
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
    void Tap(int32_t x, int32_t y)
    {
        g_clientInputListener.PointerPressed(0, 0, x, y, 0);
        g_clientInputListener.PointerReleased(0, 0, x, y, 0);
        m_pClient->Tick();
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
        m_pClient->Tick();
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
};

TEST_F(LocalWorldRunTest, BootsLogsInThroughTheTitleAndBuildsTheLocalWorld)
{
    ASSERT_TRUE(TickUntil([this] {
        return m_pClient->GetState() == Client::CLIENT_STATE_TITLE || m_pClient->GetState() == Client::CLIENT_STATE_ERROR;
    }));
    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    // The login box settles, then "Existing User", the account and any
    // password.
    ASSERT_TRUE(TickUntil([] { return TitleScreen::m_boxY == TitleScreen::m_boxTargetY; }, std::chrono::seconds(20)));
    Tap(TitleScreen::m_centreX + 50, TitleScreen::m_boxY + 120);
    ASSERT_EQ(TitleScreen::m_mode, TitleScreenMode::LOGIN_BOX);
    Type(WorldGame::ACCOUNT_NAME);
    Press(TAB);
    Type("any password");
    Press(ENTER);
    ASSERT_TRUE(TickUntil([this] { return m_game.GetEvents().m_logins == 1; }));
    // From the region to the game state: the map build loads the world's
    // squares and tells the world when it is done.
    ASSERT_TRUE(TickUntil([this] { return m_pClient->GetState() != Client::CLIENT_STATE_LOGIN; }));
    EXPECT_TRUE(TickUntil([this] { return m_pClient->GetState() == Client::CLIENT_STATE_GAME; }, std::chrono::seconds(30)))
        << "the client stays in state " << m_pClient->GetState();
    EXPECT_TRUE(TickUntil([this] { return m_game.GetEvents().m_mapLoaded > 0; }, std::chrono::seconds(10)));
}

} // namespace
