// The local world played end to end, as ./run.sh runs it but in one
// process: the client application (render side on this thread, the real
// client on its logic thread, offscreen GL) against the world's one port
// (content and game, tests/support/world). Taps and keys go in where the
// platform puts them (the application's input hub, in window pixels: taps
// on the title, the mouse in game, as this platform's pointer layout
// takes it); the frames are read back from the drawable and compared
// with reference pictures under tests/fixtures/localworld (what each
// shows is in the README.md beside them). Every wait is on the client's
// or the world's state, never on time.

#include "libs/clientapp/ClientApp.h"
#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/AutoSingleton.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/session/UidFile.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/golden/GoldenImage.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldFront.h"
#include "tests/support/world/WorldGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using testcontent::ContentServer;
using testcontent::TestWorld;
using testcontent::WorldFront;
using testcontent::WorldGame;

constexpr uint32_t WIDTH = 765;
constexpr uint32_t HEIGHT = 503;
// Every channel within 8 of the reference, but for the pixels of what
// moves on its own clock: the title's two flames, and in the world the
// players and NPCs who walk about (the world's own tick, not the test's).
constexpr uint8_t TOLERANCE = 8;
constexpr uint32_t TITLE_MOVING_PIXELS = 2 * 100 * 130;
constexpr uint32_t WORLD_MOVING_PIXELS = 6000;
// Platform key codes (the keyboard adapter's table).
constexpr int32_t KEY_TAB = 43;
constexpr int32_t KEY_RETURN = 40;

const char* g_pDataFolder = nullptr;

vmk::unique_ptr<GameClientInterface> MakeClient(ClientApp& application)
{
    auto pClient = vmk::make_unique<Client>(&application);
    pClient->SetDataFolder(FilePath(g_pDataFolder));
    pClient->SetLogicLoop(&LogicThreadLoop::Get());
    return pClient;
}

// A world id whose first (or else second) content port is the given one.
int32_t WorldIdFor(int32_t port)
{
    return port + Client::CONTENT_PORT_OFFSET_2 - Client::CONTENT_PORT_OFFSET_1 <= 65535
               ? port - Client::CONTENT_PORT_OFFSET_1
               : port - Client::CONTENT_PORT_OFFSET_2;
}

class LocalWorldPlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        tidemark::CloseUidFile();
        TitleScreen::ResetState();
        m_pContent = ContentServer::Listen(0);
        ASSERT_NE(m_pContent, nullptr);
        TestWorld().Serve(*m_pContent);
        m_pGame = std::make_unique<WorldGame>();
        m_pFront = WorldFront::Listen(0, m_pContent->GetPort(), m_pGame->GetPort());
        ASSERT_NE(m_pFront, nullptr);
        g_pDataFolder = m_folder.Path().c_str();
        ClientApp::SetClientFactory(&MakeClient);
        m_worldId = std::to_string(WorldIdFor(m_pFront->GetPort()));
        m_arguments = {"quorl", m_worldId.c_str(), "local", "live", "highmem", "members", "english", "tidemark"};
        m_params.m_Width = WIDTH;
        m_params.m_Height = HEIGHT;
        m_params.m_Scale = 1.0f;
        m_params.m_SystemInitParams = SystemInitParams(int(m_arguments.size()), m_arguments.data());
        m_pApp = std::make_unique<ClientApp>();
        ASSERT_TRUE(m_pApp->MainInit(m_params));
        m_pApp->SetRunning(true);
        // Not the display-link frame: nothing is presented, so the drawable
        // keeps the frame for reading back.
        m_pApp->SetInDisplayLinkFrame(false);
    }
    void TearDown() override
    {
        if (m_pApp != nullptr) {
            m_pApp->SetRunning(false);
            m_pApp->MainShutdown();
            m_pApp->MainWindowShutdown();
            m_pApp = nullptr;
        }
        ClientApp::SetClientFactory(nullptr);
        vmk::AutoSingleton<ThreadPool>::Destroy();
        TitleScreen::ResetState();
    }

    Client& GetClient() { return static_cast<Client&>(m_pApp->GetClient()); }
    int32_t State() { return GetClient().GetState(); }

    // Display frames until the condition holds (true) or the limit passed.
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            m_pApp->MainUpdate(0.016f);
        }
        return true;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_pApp->MainUpdate(0.016f);
        }
    }
    // A tap where the platform puts it: the input hub, in window pixels.
    void Tap(int32_t x, int32_t y)
    {
        InputBase& input = m_pApp->GetInputHub();
        input.OnTouchDown(0, float(x), float(y));
        // Held over a few game ticks (20 ms each), as a finger is.
        Frames(6);
        input.OnTouchUp(0, float(x), float(y));
        Frames(6);
    }
    // A left click where a pointer platform puts it: the pointer moves
    // there, then the button goes down and up, each seen over a few game
    // ticks.
    void Click(int32_t x, int32_t y)
    {
        InputBase& input = m_pApp->GetInputHub();
        input.mouseMove.Raise(float(x), float(y));
        Frames(6);
        input.lMouseDown.Raise(float(x), float(y));
        Frames(6);
        input.lMouseUp.Raise(float(x), float(y));
        Frames(6);
    }
    void Type(std::string_view text)
    {
        for (char c : text) {
            m_pApp->GetInputHub().keyChar.Raise(int32_t(static_cast<uint8_t>(c)));
        }
        Frames(2);
    }
    // A key held until what it does has happened (the title reads held
    // keys on its own ticks).
    bool Press(int32_t key, const std::function<bool()>& done)
    {
        m_pApp->GetInputHub().keyDown.Raise(key);
        const bool happened = FramesUntil(done, std::chrono::seconds(10));
        m_pApp->GetInputHub().keyUp.Raise(key);
        Frames(2);
        return happened;
    }
    void ReachTheTitle()
    {
        ASSERT_TRUE(FramesUntil([this] {
            return State() == Client::CLIENT_STATE_TITLE || State() == Client::CLIENT_STATE_ERROR;
        }));
        ASSERT_EQ(State(), Client::CLIENT_STATE_TITLE);
        // The box slides in before it takes taps.
        ASSERT_TRUE(FramesUntil([] { return TitleScreen::m_boxY == TitleScreen::m_boxTargetY; }));
        Frames(3);
    }
    // From the title to the game state: "Existing User", the test account
    // and a password, then the map build.
    void LogIn()
    {
        ASSERT_NO_FATAL_FAILURE(ReachTheTitle());
        Tap(TitleScreen::m_centreX + 50, TitleScreen::m_boxY + 120);
        // A new player accepts the terms first ("Accept", the left button).
        ASSERT_TRUE(FramesUntil([] { return TitleScreen::m_mode == TitleScreenMode::ACCEPT_TERMS; },
                                std::chrono::seconds(10)))
            << "mode " << int(TitleScreen::m_mode);
        Tap(TitleScreen::m_centreX - 80, TitleScreen::m_boxY + 140);
        ASSERT_TRUE(FramesUntil([] { return TitleScreen::m_mode == TitleScreenMode::LOGIN_BOX; },
                                std::chrono::seconds(10)))
            << "mode " << int(TitleScreen::m_mode);
        // Each key has reached the box before the next: the logic thread
        // takes them on its own ticks.
        const std::string name = WorldGame::ACCOUNT_NAME;
        const std::string password = "any password";
        Type(name);
        ASSERT_TRUE(FramesUntil([&name] { return g_loginUsername.size() == name.size(); }, std::chrono::seconds(10)));
        ASSERT_TRUE(Press(KEY_TAB, [] { return TitleScreen::m_focusField == 1; }));
        Type(password);
        ASSERT_TRUE(
            FramesUntil([&password] { return TitleScreen::m_password.size() == password.size(); }, std::chrono::seconds(10)));
        ASSERT_TRUE(Press(KEY_RETURN, [this] { return State() != Client::CLIENT_STATE_TITLE; }));
        ASSERT_TRUE(FramesUntil([this] {
            const int32_t state = State();
            return state == Client::CLIENT_STATE_GAME || state == Client::CLIENT_STATE_ERROR ||
                   (state == Client::CLIENT_STATE_TITLE && m_pGame->GetEvents().m_sessions > 0);
        })) << "state " << State();
        ASSERT_EQ(State(), Client::CLIENT_STATE_GAME);
    }
    golden::Image ReadFrame()
    {
        RenderContext& context = *RenderDevice::Instance().GetRenderThreadRenderContext();
        context.Lock();
        golden::Image image = golden::ReadFramebuffer(0, 0, WIDTH, HEIGHT);
        context.Unlock();
        return image;
    }

    std::unique_ptr<ContentServer> m_pContent;
    std::unique_ptr<WorldGame> m_pGame;
    std::unique_ptr<WorldFront> m_pFront;
    testing_support::TemporaryDirectory m_folder;
    std::string m_worldId;
    std::vector<const char*> m_arguments;
    AppInitParams m_params;
    std::unique_ptr<ClientApp> m_pApp;
};

TEST_F(LocalWorldPlayTest, TheTitleThenALoginThroughItThenTheWorldAroundTheSpawn)
{
    ASSERT_NO_FATAL_FAILURE(ReachTheTitle());
    EXPECT_TRUE(golden::MatchesGolden("localworld/title", ReadFrame(), TOLERANCE, TITLE_MOVING_PIXELS));

    ASSERT_NO_FATAL_FAILURE(LogIn());
    Client& client = GetClient();
    // The region around the spawn is built and the player stands there.
    ASSERT_TRUE(FramesUntil([this] { return m_pGame->GetEvents().m_mapLoaded > 0; }, std::chrono::seconds(20)));
    const int32_t baseX = client.m_mapBaseX;
    const int32_t baseZ = client.m_mapBaseZ;
    const vmk::shared_ptr<Player> pLocal = client.GetLocalPlayer();
    ASSERT_NE(pLocal, nullptr);
    EXPECT_EQ(pLocal->m_routeX[0] + baseX, TestWorld::SPAWN_X);
    EXPECT_EQ(pLocal->m_routeZ[0] + baseZ, TestWorld::SPAWN_Z);
    // The chat box shows the world's game messages, the newest at the
    // bottom: its script fills the lines from the chat history.
    const auto chatLine = [](int32_t line) {
        const tidemark::IfType::Ptr pLine =
            tidemark::IfType::Get(TestWorld::ROOT_INTERFACE << 16 | (TestWorld::CHAT_LINE_FIRST_COMPONENT + line));
        return pLine != nullptr ? std::string(pLine->m_text) : std::string();
    };
    EXPECT_TRUE(FramesUntil([&] { return chatLine(1) == WorldGame::WELCOME_MESSAGE; }, std::chrono::seconds(10)))
        << "chat lines '" << chatLine(0) << "', '" << chatLine(1) << "'";
    Frames(10);
    EXPECT_TRUE(golden::MatchesGolden("localworld/world", ReadFrame(), TOLERANCE, WORLD_MOVING_PIXELS));


    // A click on the world walks there: the world gets the walk (95), moves
    // the player along its own route and the client follows to the end.
    Click(300, 120);
    ASSERT_TRUE(FramesUntil([this] { return !m_pGame->GetEvents().m_walks.empty(); }, std::chrono::seconds(10)))
        << "no walk sent";
    const auto [targetX, targetZ] = m_pGame->GetEvents().m_walks.front();
    EXPECT_NE(std::make_pair(targetX, targetZ), std::make_pair(TestWorld::SPAWN_X, TestWorld::SPAWN_Z));
    const auto route = WorldGame::FindRoute(TestWorld::SPAWN_X, TestWorld::SPAWN_Z, targetX, targetZ);
    ASSERT_FALSE(route.empty()) << "walk to " << targetX << ", " << targetZ;
    const auto [endX, endZ] = route.back();
    ASSERT_TRUE(FramesUntil(
        [&] {
            const auto events = m_pGame->GetEvents();
            return events.m_playerX == endX && events.m_playerZ == endZ && pLocal->m_routeLength == 0 &&
                   pLocal->m_routeX[0] + baseX == endX && pLocal->m_routeZ[0] + baseZ == endZ &&
                   pLocal->m_fineX / ClientEntity::FINE_PER_TILE == pLocal->m_routeX[0] &&
                   pLocal->m_fineZ / ClientEntity::FINE_PER_TILE == pLocal->m_routeZ[0];
        },
        std::chrono::seconds(30)))
        << "the world has the player at " << m_pGame->GetEvents().m_playerX << ", " << m_pGame->GetEvents().m_playerZ
        << "; the route ends at " << endX << ", " << endZ;
    EXPECT_EQ(m_pGame->GetEvents().m_walks.size(), 1u);
    Frames(10);
    EXPECT_TRUE(golden::MatchesGolden("localworld/walked", ReadFrame(), TOLERANCE, WORLD_MOVING_PIXELS));

    // The logout button, clicked as a user would: the world ends the
    // session and the client goes back to the title.
    Click(660, 484);
    ASSERT_TRUE(FramesUntil([this] { return m_pGame->GetEvents().m_logouts > 0; }, std::chrono::seconds(10)))
        << "no logout sent";
    ASSERT_TRUE(FramesUntil([this] { return State() == Client::CLIENT_STATE_TITLE; }, std::chrono::seconds(30)))
        << "state " << State();
    EXPECT_EQ(m_pGame->GetEvents().m_logouts, 1);
}

TEST_F(LocalWorldPlayTest, TheWorldStoppingInGameLeadsBackToTheTitle)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    // The world server stops: its port and its sessions go.
    m_pFront = nullptr;
    m_pGame = nullptr;
    // The connection-lost path: the reconnect state, whose attempts find
    // no world, then the title.
    bool reconnecting = false;
    ASSERT_TRUE(FramesUntil(
        [this, &reconnecting] {
            const int32_t state = State();
            reconnecting |= state == Client::CLIENT_STATE_RECONNECT;
            return state == Client::CLIENT_STATE_TITLE || state == Client::CLIENT_STATE_ERROR;
        },
        std::chrono::seconds(120)))
        << "state " << State();
    EXPECT_EQ(State(), Client::CLIENT_STATE_TITLE);
    EXPECT_TRUE(reconnecting);
}

} // namespace
