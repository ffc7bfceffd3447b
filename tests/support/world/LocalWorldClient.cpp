#include "tests/support/world/LocalWorldClient.h"

#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/math/Random.h"
#include "libs/vmk/AutoSingleton.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/session/UidFile.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldFront.h"
#include "tests/support/world/WorldGame.h"

namespace zun::testcontent {

namespace {

constexpr uint32_t MAP_BUILD_RANDOM_STATE = 0x5EED1234u;

// The application makes its client through a plain function: the folder
// of the one running instance.
const char* g_pLocalWorldDataFolder = nullptr;

vmk::unique_ptr<GameClientInterface> MakeLocalWorldClient(ClientApp& application)
{
    auto pClient = vmk::make_unique<Client>(&application);
    pClient->SetDataFolder(FilePath(g_pLocalWorldDataFolder));
    pClient->SetLogicLoop(&LogicThreadLoop::Get());
    return pClient;
}

// A world id whose first (or else second) content port is the given one.
int32_t LocalWorldIdFor(int32_t port)
{
    return port + Client::CONTENT_PORT_OFFSET_2 - Client::CONTENT_PORT_OFFSET_1 <= 65535
               ? port - Client::CONTENT_PORT_OFFSET_1
               : port - Client::CONTENT_PORT_OFFSET_2;
}

} // namespace

LocalWorldClient::LocalWorldClient(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

LocalWorldClient::~LocalWorldClient()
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
    g_pLocalWorldDataFolder = nullptr;
}

std::string LocalWorldClient::Start()
{
    tidemark::CloseUidFile();
    TitleScreen::ResetState();
    m_pContent = ContentServer::Listen(0);
    if (m_pContent == nullptr) {
        return "no content port";
    }
    TestWorld().Serve(*m_pContent);
    m_pGame = std::make_unique<WorldGame>();
    m_pFront = WorldFront::Listen(0, m_pContent->GetPort(), m_pGame->GetPort());
    if (m_pFront == nullptr) {
        return "no world port";
    }
    g_pLocalWorldDataFolder = m_folder.Path().c_str();
    ClientApp::SetClientFactory(&MakeLocalWorldClient);
    m_worldId = std::to_string(LocalWorldIdFor(m_pFront->GetPort()));
    m_arguments = {"quorl", m_worldId.c_str(), "local", "live", "highmem", "members", "english", "tidemark"};
    m_params.m_Width = m_width;
    m_params.m_Height = m_height;
    m_params.m_Scale = 1.0f;
    m_params.m_SystemInitParams = SystemInitParams(int(m_arguments.size()), m_arguments.data());
    m_pApp = std::make_unique<ClientApp>();
    if (!m_pApp->MainInit(m_params)) {
        return "the application did not start";
    }
    m_pApp->SetRunning(true);
    // Not the display-link frame: nothing is presented, so the drawable
    // keeps the frame for reading back.
    m_pApp->SetInDisplayLinkFrame(false);
    return {};
}

void LocalWorldClient::StopWorld()
{
    m_pFront = nullptr;
    m_pGame = nullptr;
}

Client& LocalWorldClient::GetClient()
{
    return static_cast<Client&>(m_pApp->GetClient());
}

int32_t LocalWorldClient::State()
{
    return GetClient().GetState();
}

bool LocalWorldClient::FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit)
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

void LocalWorldClient::Frames(int count)
{
    for (int i = 0; i < count; ++i) {
        m_pApp->MainUpdate(0.016f);
    }
}

void LocalWorldClient::Tap(int32_t x, int32_t y)
{
    InputBase& input = m_pApp->GetInputHub();
    input.OnTouchDown(0, float(x), float(y));
    // Held over a few game ticks (20 ms each), as a finger is.
    Frames(6);
    input.OnTouchUp(0, float(x), float(y));
    Frames(6);
}

void LocalWorldClient::Click(int32_t x, int32_t y)
{
    InputBase& input = m_pApp->GetInputHub();
    input.mouseMove.Raise(float(x), float(y));
    Frames(6);
    input.lMouseDown.Raise(float(x), float(y));
    Frames(6);
    input.lMouseUp.Raise(float(x), float(y));
    Frames(6);
}

void LocalWorldClient::Type(std::string_view text)
{
    for (char c : text) {
        m_pApp->GetInputHub().keyChar.Raise(int32_t(static_cast<uint8_t>(c)));
    }
    Frames(2);
}

bool LocalWorldClient::Press(int32_t key, const std::function<bool()>& done)
{
    m_pApp->GetInputHub().keyDown.Raise(key);
    const bool happened = FramesUntil(done, std::chrono::seconds(10));
    m_pApp->GetInputHub().keyUp.Raise(key);
    Frames(2);
    return happened;
}

std::string LocalWorldClient::ReachTheTitle()
{
    if (!FramesUntil([this] {
            return State() == Client::CLIENT_STATE_TITLE || State() == Client::CLIENT_STATE_ERROR;
        })) {
        return "no title: state " + std::to_string(State());
    }
    if (State() != Client::CLIENT_STATE_TITLE) {
        return "the error state at start-up";
    }
    // The box slides in before it takes taps.
    if (!FramesUntil([] { return TitleScreen::m_boxY == TitleScreen::m_boxTargetY; })) {
        return "the title's box did not slide in";
    }
    Frames(3);
    return {};
}

std::string LocalWorldClient::LogIn()
{
    if (std::string error = ReachTheTitle(); !error.empty()) {
        return error;
    }
    Tap(TitleScreen::m_centreX + 50, TitleScreen::m_boxY + 120);
    // A new player accepts the terms first ("Accept", the left button).
    if (!FramesUntil([] { return TitleScreen::m_mode == TitleScreenMode::ACCEPT_TERMS; },
                     std::chrono::seconds(10))) {
        return "no terms page: mode " + std::to_string(int(TitleScreen::m_mode));
    }
    Tap(TitleScreen::m_centreX - 80, TitleScreen::m_boxY + 140);
    if (!FramesUntil([] { return TitleScreen::m_mode == TitleScreenMode::LOGIN_BOX; }, std::chrono::seconds(10))) {
        return "no login box: mode " + std::to_string(int(TitleScreen::m_mode));
    }
    // Each key has reached the box before the next: the logic thread takes
    // them on its own ticks.
    const std::string name = WorldGame::ACCOUNT_NAME;
    const std::string password = "any password";
    Type(name);
    if (!FramesUntil([&name] { return g_loginUsername.size() == name.size(); }, std::chrono::seconds(10))) {
        return "the name was not typed";
    }
    if (!Press(KEY_TAB, [] { return TitleScreen::m_focusField == 1; })) {
        return "Tab did not reach the password";
    }
    Type(password);
    if (!FramesUntil([&password] { return TitleScreen::m_password.size() == password.size(); },
                     std::chrono::seconds(10))) {
        return "the password was not typed";
    }
    if (!Press(KEY_RETURN, [this] { return State() != Client::CLIENT_STATE_TITLE; })) {
        return "Return did not start the login";
    }
    // The minimap's colours drift at random with every map build: the
    // generator starts every frame of the login from the same state, so
    // the build draws the same drift and pictures of the world keep their
    // minimap's colours.
    if (!FramesUntil([this] {
            Random::SetState(MAP_BUILD_RANDOM_STATE);
            const int32_t state = State();
            return state == Client::CLIENT_STATE_GAME || state == Client::CLIENT_STATE_ERROR ||
                   (state == Client::CLIENT_STATE_TITLE && m_pGame->GetEvents().m_sessions > 0);
        })) {
        return "no game state: state " + std::to_string(State());
    }
    if (State() != Client::CLIENT_STATE_GAME) {
        return "the login ended in state " + std::to_string(State());
    }
    return {};
}

} // namespace zun::testcontent
