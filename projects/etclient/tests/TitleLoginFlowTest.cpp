// The title screen's login against the test game server: the player taps
// "Existing User", types a name and a password through the input listener
// and presses Enter; the login sequence sends them and the server's answer
// comes back to the title screen.

#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/UidFile.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/gamepeer/GamePeer.h"
#include "tests/support/gamepeer/PeerLoginDetails.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using Mode = TitleScreenMode;
using test::GamePeer;
using test::PeerBytes;

constexpr auto LOGIN_DEADLINE = std::chrono::seconds(20);
constexpr uint64_t PEER_SEED = 0x1122334455667788;

std::vector<std::string> g_keyboardTexts;

void RecordKeyboardText(bool, int32_t, std::string_view text)
{
    g_keyboardTexts.emplace_back(text);
}

std::string Text(const vmk::string& text)
{
    return std::string(text.data(), text.size());
}

class TitleLoginFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_TRUE(m_peer.HasLoginKey()) << "tests/fixtures/login-key-private.pem";
        tidemark::CloseUidFile();
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(&RecordKeyboardText);
        g_keyboardTexts.clear();
        ClientServices services;
        services.m_pAudio = vmk::make_unique<AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        Client& client = *m_pClient;
        client.m_gameServerHost = "127.0.0.1";
        client.m_gameServerPort = m_peer.GetPort();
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
        EXPECT_TRUE(m_peer.GetProblems().empty()) << ::testing::PrintToString(m_peer.GetProblems());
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

    GamePeer m_peer;
    std::unique_ptr<Client> m_pClient;
    tidemark::Pix2D m_surface;
};

TEST_F(TitleLoginFlowTest, TypedCredentialsReachTheServerAndNoCopyOfThePasswordStays)
{
    LogInThroughTheTitle("hero", "sw0rdfish");
    EXPECT_TRUE(TitleScreen::m_password.empty()) << "handed to the account login";

    m_peer.AnswerHandshake(PEER_SEED);
    m_peer.ReadLogin();
    GamePeer::LoginSuccess success;
    success.m_localPlayerIndex = 4;
    success.m_accountId = 42;
    success.m_firstKind = 68;
    success.m_firstPayload = test::PeerLoginPositions(4, 0, 3222, 3218, 0);
    const test::PeerRegionBytes rebuild = test::BuildRebuildRegion(400, 400, test::PeerRegionKeys(4));
    success.m_firstPayload.insert(success.m_firstPayload.end(), rebuild.begin(), rebuild.end());
    m_peer.SendLoginSuccess(success);
    m_peer.ReceiveClientMessages(1);
    ASSERT_TRUE(TickUntil([this] { return m_pClient->GetState() != Client::CLIENT_STATE_LOGIN; }));
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);

    const std::vector<test::PeerLogin> logins = m_peer.GetLogins();
    ASSERT_EQ(logins.size(), 1u);
    std::string problem;
    const std::optional<test::PeerLoginDetails> details = test::PeerReadLoginDetails(logins[0], problem);
    ASSERT_TRUE(details.has_value()) << problem;
    EXPECT_EQ(details->m_userName, "hero");
    EXPECT_EQ(details->m_method, 0);
    EXPECT_EQ(details->m_credential, "sw0rdfish");
    EXPECT_EQ(details->m_authenticatorType, 2);

    EXPECT_TRUE(TitleScreen::m_password.empty());
    EXPECT_FALSE(m_pClient->GetLoginManager().HasCredential());
    for (const std::string& text : g_keyboardTexts) {
        EXPECT_EQ(text.find("sw0rd"), std::string::npos) << "the keyboard field never gets the password";
    }
}

TEST_F(TitleLoginFlowTest, TheServersRefusalsComeBackAsTheirScreens)
{
    struct Case {
        int8_t code;
        std::vector<std::string> lines;
        Mode mode;
        int32_t state;
    };
    const Case cases[] = {
        {7, {"This world is full.", "Please use a different world.", ""}, Mode::LOGIN_BOX, 10},
        {56, {"Enter the 6-digit code generated by your", "authenticator app.", ""}, Mode::AUTHENTICATOR, 11},
        {57, {"The code you entered was incorrect.", "Please try again.", ""}, Mode::AUTHENTICATOR, 11},
        {71,
         {"There was a problem updating your DOB.", "Please try again later. If the problem ",
          "persists, please contact Quorl Support."},
         Mode::DATE_OF_BIRTH,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        TitleScreen::ResetScreen(true);
        m_pClient->SetState(Client::CLIENT_STATE_TITLE);
        LogInThroughTheTitle("hero", "sw0rdfish");
        m_peer.AnswerHandshake(PEER_SEED);
        m_peer.ReadLogin();
        m_peer.SendReply(c.code);
        m_peer.Close();
        ASSERT_TRUE(TickUntil([this] {
            return m_pClient->GetState() != Client::CLIENT_STATE_LOGIN &&
                   Connection() == tidemark::ConnectionState::DISCONNECTED;
        }));
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(TitleScreen::m_mode, c.mode);
        EXPECT_EQ(m_pClient->GetState(), c.state);
        EXPECT_FALSE(m_pClient->GetLoginManager().HasCredential()) << "the attempt is over";
        ASSERT_TRUE(m_peer.WaitIdle());
    }
}

} // namespace
