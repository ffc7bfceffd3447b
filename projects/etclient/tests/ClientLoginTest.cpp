// The client's login sequence against the test game server on loopback: the
// client runs UpdateLogin tick by tick on this thread, as its logic thread;
// the peer reads and checks every field of the login message and answers
// with the reply the test scripts.

#include "libs/hal/file/FileSystem.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/UidFile.h"
#include "tests/support/gamepeer/GamePeer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/gamepeer/PeerLoginDetails.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using tidemark::ConnectionState;
using test::GamePeer;
using test::PeerBytes;
using test::PeerLoginDetails;

constexpr auto DEADLINE = std::chrono::seconds(20);
constexpr uint64_t SERVER_SEED = 0x5566778899AABBCC;

// The client's clock, moved by the test alone while a ClientClock lives.
int64_t g_clientNowMs = 0;
int64_t ClientNowMs()
{
    return g_clientNowMs;
}
struct ClientClock {
    explicit ClientClock(int64_t startMs)
    {
        g_clientNowMs = startMs;
        Client::SetClock(&ClientNowMs);
    }
    ~ClientClock() { Client::SetClock(nullptr); }
    ClientClock(const ClientClock&) = delete;
    ClientClock& operator=(const ClientClock&) = delete;
};

// A login's first message: the player positions, then a normal rebuild
// around zone (400, 400), whose 2 x 2 map squares take four keys.
PeerBytes FirstMessage(int localIndex, uint32_t level, uint32_t x, uint32_t z, uint32_t othersValue)
{
    PeerBytes bytes = test::PeerLoginPositions(localIndex, level, x, z, othersValue);
    const test::PeerRegionBytes rebuild = test::BuildRebuildRegion(400, 400, test::PeerRegionKeys(4));
    bytes.insert(bytes.end(), rebuild.begin(), rebuild.end());
    return bytes;
}

struct LoginLog {
    std::vector<std::string> m_lines;
    std::vector<int32_t> m_replies;
    std::vector<int32_t> m_subStates;
    int m_loginCompleted = 0;
    int m_reconnectCompleted = 0;
    int m_logouts = 0;
    std::string m_cachedUserName = "unset";
};

// The title screen as far as the login reaches it; a reply sends the client
// back to the title state, as the real screen does.
class LoginTitle final : public TitleScreenService {
public:
    explicit LoginTitle(LoginLog& log) : m_log(log) {}
    void SetLoginMessages(std::string_view a, std::string_view b, std::string_view c) override
    {
        m_log.m_lines = {std::string(a), std::string(b), std::string(c)};
    }
    void ShowLoginReply(Client& client, int32_t code) override
    {
        m_log.m_replies.push_back(code);
        client.SetState(Client::CLIENT_STATE_TITLE);
    }
    void SetSubState(int32_t subState) override { m_log.m_subStates.push_back(subState); }

private:
    LoginLog& m_log;
};

class LoginSession final : public SessionService {
public:
    explicit LoginSession(LoginLog& log) : m_log(log) {}
    void OnLoginCompleted(Client&) override { ++m_log.m_loginCompleted; }
    void OnReconnectCompleted(Client&) override { ++m_log.m_reconnectCompleted; }
    void OnLogout(Client&) override { ++m_log.m_logouts; }

private:
    LoginLog& m_log;
};

// The device options, recording the remembered user name.
class LoginOptions final : public OptionStoreService {
public:
    explicit LoginOptions(LoginLog& log) : m_log(log) {}
    bool SetText(std::string_view name, std::string_view text) override
    {
        if (name == "CachedUserName") {
            m_log.m_cachedUserName = std::string(text);
        }
        return true;
    }

private:
    LoginLog& m_log;
};

class ClientLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_TRUE(m_peer.HasLoginKey()) << "tests/fixtures/login-key-private.pem";
        tidemark::CloseUidFile();
        ClientServices services;
        services.m_pTitleScreen = vmk::make_unique<LoginTitle>(m_log);
        services.m_pSession = vmk::make_unique<LoginSession>(m_log);
        services.m_pDeviceOptions = vmk::make_unique<LoginOptions>(m_log);
        services.m_pAudio = vmk::make_unique<AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        Client& client = *m_pClient;
        client.GetSession().SetGameServerHost("127.0.0.1");
        client.GetSession().SetGameServerPort(m_peer.GetPort());
        client.GetSession().SetUserName("Tester");
        client.GetBuildArea().SetMapBase(3200, 3150);
        client.GetLoginManager().SetCredentials("hunter2", tidemark::AccountLogin::METHOD_CREDENTIALS, "Tester");
        client.SetState(Client::CLIENT_STATE_LOGIN);
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_peer.GetProblems().empty()) << ::testing::PrintToString(m_peer.GetProblems());
        m_pClient->Shutdown();
        m_pClient = nullptr;
    }

    // Runs login ticks until `done`; false at the deadline.
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            m_pClient->UpdateLogin();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    ConnectionState Connection() const
    {
        tidemark::ServerConnection* pConnection = m_pClient->GetServerConnection();
        return pConnection != nullptr ? pConnection->GetConnectionState() : ConnectionState::DISCONNECTED;
    }
    // The peer's reading of login `n`.
    PeerLoginDetails DetailsOf(size_t n)
    {
        const std::vector<test::PeerLogin> logins = m_peer.GetLogins();
        EXPECT_GT(logins.size(), n);
        if (logins.size() <= n) {
            return {};
        }
        std::string problem;
        const std::optional<PeerLoginDetails> details = test::PeerReadLoginDetails(logins[n], problem);
        EXPECT_TRUE(details.has_value()) << problem;
        return details.value_or(PeerLoginDetails{});
    }
    // Handshake, login message and reply 2 with the first message.
    void ScriptLogin(uint16_t localIndex, std::optional<uint64_t> userId = std::nullopt, uint8_t rightsLevel = 2)
    {
        m_peer.AnswerHandshake(SERVER_SEED);
        m_peer.ReadLogin();
        GamePeer::LoginSuccess success;
        success.m_remember = true;
        success.m_rememberedValue = 0xBEEF;
        success.m_rightsLevel = rightsLevel;
        success.m_localPlayerIndex = localIndex;
        success.m_memberFlag = 1;
        success.m_accountId = 12345678901234ull;
        success.m_userId = userId;
        success.m_firstKind = 68;
        success.m_firstPayload = FirstMessage(localIndex, 1, 3222, 3218, 0x1ABCD);
        m_peer.SendLoginSuccess(success);
        // The window status that login completion sends.
        m_peer.ReceiveClientMessages(1);
    }
    bool LoggedIn()
    {
        return TickUntil([this] { return Connection() == ConnectionState::CONNECTED && m_log.m_loginCompleted > 0; });
    }
    // Runs game ticks (no login ticks) until `done`; false at the deadline.
    bool RunGameUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            m_pClient->UpdateGame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A new attempt from a clean start: no session, no reply shown yet.
    void StartAttempt(int32_t clientState)
    {
        m_pClient->Logout();
        m_log = LoginLog{};
        m_pClient->GetSession().SetRetryCountdown(0);
        m_pClient->SetState(clientState);
    }

    LoginLog m_log;
    GamePeer m_peer;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(ClientLoginTest, NewLoginReachesTheGameWithEveryFieldChecked)
{
    m_pClient->AddMessage(0, "", "from an earlier session");
    ScriptLogin(5);
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    Client& client = *m_pClient;

    const std::vector<test::PeerLogin> logins = m_peer.GetLogins();
    ASSERT_EQ(logins.size(), 1u);
    const test::PeerLogin& login = logins[0];
    EXPECT_EQ(login.m_kind, 16);
    EXPECT_EQ(login.m_build, 204u);
    EXPECT_EQ(login.m_subBuild, 1u);
    EXPECT_EQ(login.m_blockMagic, 1);
    EXPECT_EQ(login.m_serverSeed, SERVER_SEED);
    const PeerLoginDetails details = DetailsOf(0);
    EXPECT_EQ(details.m_authenticatorType, 0);
    EXPECT_EQ(details.m_authenticatorBytes, PeerBytes(8, 0)) << "nothing remembered yet";
    EXPECT_EQ(details.m_method, 0);
    EXPECT_EQ(details.m_credential, "hunter2");
    EXPECT_EQ(details.m_userName, "Tester");
    EXPECT_EQ(details.m_settingsText, ";A");
    uint8_t ones[24];
    memset(ones, 0xFF, sizeof ones);
    EXPECT_EQ(memcmp(details.m_uid, ones, 24), 0) << "no identity known: 0xFF";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(client.GetPreviousSeedWords()[i], login.m_seedWords[i]);
    }
    EXPECT_EQ(m_peer.GetClientMessages().at(0).m_kind, Client::CLIENT_MESSAGE_WINDOW_STATUS);

    // The success block reached the client, and the first message's player
    // section the local player.
    EXPECT_EQ(m_log.m_lines[0], "Success!");
    EXPECT_EQ(client.GetSession().GetRightsLevel(), 2);
    EXPECT_EQ(client.GetConfig().GetEnvironment(), Client::ENVIRONMENT_LIVE);
    EXPECT_TRUE(client.GetPlayerPositions().GetAppearanceContext().m_showHidden) << "staff of the live game";
    EXPECT_EQ(client.GetSession().GetMemberFlag(), 1);
    EXPECT_EQ(client.GetLocalPlayerIndex(), 5);
    EXPECT_EQ(client.GetSession().GetAccountIdText(), "12345678901234");
    EXPECT_EQ(client.GetRememberedValue(client.GetLoginManager().GetLoginNameHash()), 0xBEEFu);
    EXPECT_EQ(client.GetLoginManager().GetMethodCode(), tidemark::AccountLogin::METHOD_NONE)
        << "completion resets the account login";
    EXPECT_EQ(client.GetChatHistory().GetTypeCount(0), 0) << "a new user name clears the chat history";
    EXPECT_EQ(m_log.m_cachedUserName, "");
    ASSERT_NE(client.GetLocalPlayer(), nullptr);
    EXPECT_EQ(client.GetEntities().GetPlayerRef(5), client.GetLocalPlayer());
    // The rebuild that follows moves the build area to zone (400, 400);
    // the player keeps its absolute tile.
    EXPECT_EQ(client.GetState(), Client::CLIENT_STATE_MAP_BUILD);
    EXPECT_EQ(client.GetMapBaseX(), (400 - 6) * 8);
    EXPECT_EQ(client.GetLocalPlayer()->m_routeX[0], 3222 - client.GetMapBaseX());
    EXPECT_EQ(client.GetLocalPlayer()->m_routeZ[0], 3218 - client.GetMapBaseZ());
    EXPECT_EQ(client.GetLocalPlayer()->m_fineX, (3222 - client.GetMapBaseX()) * 128 + 64);
    EXPECT_EQ(client.GetCurrentLevel(), 1);
    EXPECT_EQ(client.GetRegionSquares().size(), 4u);
    const ReceivePlayerPositions& positions = client.GetPlayerPositions();
    EXPECT_EQ(positions.GetHighResolutionCount(), 1);
    EXPECT_EQ(positions.GetLowResolutionCount(), 2046);
    EXPECT_EQ(positions.GetLowResolutionPosition(6), (1u << 28) | (0xABu << 14) | 0xCDu);

    // The map build (behind its seam) reports the map loaded and enters the
    // game.
    m_peer.ReceiveClientMessages(1);
    client.SendMapLoaded();
    client.SetState(Client::CLIENT_STATE_GAME);
    ASSERT_TRUE(m_peer.WaitForClientMessages(2));
    EXPECT_EQ(m_peer.GetClientMessages().at(1).m_kind, Client::CLIENT_MESSAGE_MAP_LOADED);

    client.Logout();
    EXPECT_EQ(client.GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED);
    EXPECT_EQ(m_log.m_logouts, 1);
    const uint32_t zero[4] = {};
    EXPECT_EQ(memcmp(client.GetPreviousSeedWords(), zero, sizeof zero), 0) << "wiped at logout";
    EXPECT_TRUE(client.GetSession().GetAccountIdText().empty());
}

// A login replaces what the highlights held with the account's own files;
// the logout saves what changed into the same folder.
TEST_F(ClientLoginTest, ALoginLoadsTheAccountsHighlightsInPlaceOfTheOldOnes)
{
    testing_support::TemporaryDirectory dir;
    const std::string folder = dir.Path() + "/users/12345678901234/Highlights";
    ASSERT_TRUE(CreateDirectories(FilePath(folder.c_str())));
    FILE* pFile = fopen((folder + "/npc.hl").c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    fputs("0\n{\n    5\n}\n", pFile);
    fclose(pFile);
    m_pClient->SetDataFolder(FilePath(dir.Path().c_str()));
    HighlightManager& highlights = m_pClient->GetHighlightManager();
    highlights.AddNpcType(9, 1, false);
    ScriptLogin(5);
    ASSERT_TRUE(LoggedIn());
    EXPECT_FALSE(highlights.HasNpcType(9, 1)) << "cleared at login";
    EXPECT_TRUE(highlights.HasNpcType(5, 0)) << "the account's file";

    highlights.SetChannel(int32_t(HighlightCategory::NPC_TYPE), 2, 1, 1, 0, HighlightFlags::PERSIST);
    highlights.AddNpcType(77, 2, false);
    m_pClient->Logout();
    std::ifstream in(folder + "/npc.hl");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "2\n{\n    77\n}\n");
    m_pClient->SetDataFolder(FilePath());
}

TEST_F(ClientLoginTest, BelowStaffRightsHiddenPlayersStayHidden)
{
    ScriptLogin(5, std::nullopt, 1);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(m_pClient->GetSession().GetRightsLevel(), 1);
    EXPECT_FALSE(m_pClient->GetPlayerPositions().GetAppearanceContext().m_showHidden);
}

TEST_F(ClientLoginTest, ReconnectSendsThePreviousSeedWordsAndReturnsToTheGame)
{
    ScriptLogin(7);
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    // The connection is lost; the client reconnects.
    m_peer.Close();
    ASSERT_TRUE(TickUntil([this] {
        m_pClient->GetServerConnection()->ProcessEvents();
        return Connection() == ConnectionState::DISCONNECTED;
    }));
    m_pClient->SetState(Client::CLIENT_STATE_RECONNECT);
    m_peer.AnswerHandshake(SERVER_SEED + 1);
    m_peer.ReadLogin();
    m_peer.SendReconnected(test::PeerLoginPositions(7, 0, 3210, 3160, 0));
    m_peer.ReceiveClientMessages(1);
    ASSERT_TRUE(TickUntil([this] { return m_pClient->GetState() == Client::CLIENT_STATE_GAME; }));
    EXPECT_EQ(Connection(), ConnectionState::CONNECTED);
    EXPECT_EQ(m_pClient->GetMapBaseX(), (400 - 6) * 8) << "no rebuild";
    EXPECT_EQ(m_log.m_reconnectCompleted, 1);
    EXPECT_EQ(m_log.m_loginCompleted, 1) << "no second login completion";

    const std::vector<test::PeerLogin> logins = m_peer.GetLogins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].m_kind, 18);
    const PeerLoginDetails details = DetailsOf(1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(details.m_previousSeedWords[i], logins[0].m_seedWords[i]);
        EXPECT_EQ(m_pClient->GetPreviousSeedWords()[i], logins[1].m_seedWords[i]);
    }
    EXPECT_EQ(details.m_userName, "Tester");
    ASSERT_NE(m_pClient->GetLocalPlayer(), nullptr);
    EXPECT_EQ(m_pClient->GetLocalPlayer()->m_routeX[0], 3210 - m_pClient->GetMapBaseX());
    EXPECT_EQ(m_pClient->GetLocalPlayer()->m_routeZ[0], 3160 - m_pClient->GetMapBaseZ());
}

TEST_F(ClientLoginTest, ResultsReachTheTitleScreen)
{
    struct Case {
        const char* m_name;
        std::function<void(GamePeer&)> m_reply;
        std::vector<std::string> m_lines;
        std::vector<int32_t> m_replies;
        std::vector<int32_t> m_subStates;
        int32_t m_retryCountdown;
    };
    const Case cases[] = {
        {"wait, v = 2", [](GamePeer& peer) { peer.SendReply(21, {2}); },
         {"You have only just left another world.", "Your profile will be transferred in:", "5 seconds."}, {}, {}, 300},
        {"server message", [](GamePeer& peer) { peer.SendMessageLines("Line one", "", "Line three"); },
         {"Line one", "", "Line three"}, {}, {}, 0},
        {"refused", [](GamePeer& peer) { peer.SendReply(3); }, {}, {3}, {}, 0},
        {"pending transactions", [](GamePeer& peer) { peer.SendReply(66); },
         {"You have pending transactions", "", "Apply them to current account?"}, {}, {16}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_log = LoginLog{};
        m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
        m_pClient->GetSession().SetRetryCountdown(0);
        m_peer.AnswerHandshake(SERVER_SEED);
        m_peer.ReadLogin();
        c.m_reply(m_peer);
        m_peer.Close();
        const size_t logins = m_peer.GetLogins().size();
        ASSERT_TRUE(TickUntil([&] {
            return m_peer.GetLogins().size() > logins && Connection() == ConnectionState::DISCONNECTED &&
                   (!m_log.m_lines.empty() || !m_log.m_replies.empty());
        }));
        EXPECT_EQ(m_log.m_lines, c.m_lines);
        EXPECT_EQ(m_log.m_replies, c.m_replies);
        EXPECT_EQ(m_log.m_subStates, c.m_subStates);
        EXPECT_EQ(m_pClient->GetSession().GetRetryCountdown(), c.m_retryCountdown);
        if (c.m_retryCountdown == 0) {
            EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
        }
        ASSERT_TRUE(m_peer.WaitIdle());
    }

    // After the wait of 300 ticks the next attempt starts, not before.
    m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
    m_pClient->GetSession().SetRetryCountdown(300);
    for (int tick = 0; tick < 300; ++tick) {
        m_pClient->UpdateLogin();
    }
    EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED);
    m_pClient->UpdateLogin();
    EXPECT_EQ(Connection(), ConnectionState::CONNECTING);
}

TEST_F(ClientLoginTest, SettingsTextAlwaysEndsInTheMarker)
{
    struct Case {
        const char* m_text;
        const char* m_sent;
    };
    const Case cases[] = {{"", ";A"}, {"abc", "abc;A"}, {"x;A", "x;A"}, {"A", "A;A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_text);
        m_log = LoginLog{};
        m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
        m_pClient->GetConfig().SetWebPageExtra(c.m_text);
        const size_t logins = m_peer.GetLogins().size();
        m_peer.AnswerHandshake(SERVER_SEED);
        m_peer.ReadLogin();
        m_peer.SendReply(3);
        m_peer.Close();
        ASSERT_TRUE(TickUntil([&] { return !m_log.m_replies.empty(); }));
        ASSERT_TRUE(m_peer.WaitIdle());
        EXPECT_EQ(DetailsOf(logins).m_settingsText, c.m_sent);
        EXPECT_EQ(m_pClient->GetConfig().GetWebPageExtra(), c.m_sent) << "kept for later logins";
    }
}

TEST_F(ClientLoginTest, ACredentialTooLongFailsTheAttemptWithATitleMessage)
{
    m_pClient->GetLoginManager().SetCredentials(std::string(92, 'p'), 0, "Tester");
    m_peer.AnswerHandshake(SERVER_SEED);
    ASSERT_TRUE(TickUntil([this] { return !m_log.m_lines.empty(); }));
    EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{"Failed to login.", "Please try again.", ""}));
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED) << "the socket does not stay open";
    EXPECT_TRUE(m_peer.GetLogins().empty());
}

TEST_F(ClientLoginTest, TokenRequestTextsGoOnlyToTheWrapper)
{
    // Reply 64 before reply 2: the account name and user id are taken even
    // when no one-time token was asked for.
    m_peer.AnswerHandshake(SERVER_SEED);
    m_peer.ReadLogin();
    m_peer.SendTokenRequest({}, "Account Name", 99);
    GamePeer::LoginSuccess success;
    success.m_localPlayerIndex = 3;
    success.m_firstPayload = FirstMessage(3, 0, 3180, 3180, 0);
    m_peer.SendLoginSuccess(success);
    m_peer.ReceiveClientMessages(1);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(m_pClient->GetSession().GetAccountName(), "Account Name");
    EXPECT_EQ(tidemark::GetPlatformServices()->GetString("name", ""), "Account Name");
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
}

// A first message the session cannot start from ends it: one too short for
// the player positions, or one whose region the rebuild refuses (which
// closes the connection before the client has left the login).
TEST_F(ClientLoginTest, AFirstMessageTheSessionCannotStartFromEndsIt)
{
    struct Case {
        const char* m_name;
        PeerBytes m_payload;
        bool m_localPlayer;
    };
    PeerBytes regionCut = test::PeerLoginPositions(3, 0, 3180, 3180, 0);
    regionCut.insert(regionCut.end(), {1, 2});
    const Case cases[] = {
        {"no player positions", PeerBytes(100, 0), false},
        {"region cut short", regionCut, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        StartAttempt(Client::CLIENT_STATE_LOGIN);
        m_peer.AnswerHandshake(SERVER_SEED);
        m_peer.ReadLogin();
        GamePeer::LoginSuccess success;
        success.m_localPlayerIndex = 3;
        success.m_firstPayload = c.m_payload;
        m_peer.SendLoginSuccess(success);
        // The window status of the completion, then the client's close.
        m_peer.ReceiveClientMessages(1);
        m_peer.Hold();
        ASSERT_TRUE(TickUntil([this] { return m_log.m_loginCompleted > 0; }));
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
        EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED);
        EXPECT_EQ(m_pClient->GetLocalPlayer() != nullptr, c.m_localPlayer);
        ASSERT_TRUE(m_peer.WaitIdle());
    }
}

TEST_F(ClientLoginTest, TheServersIdentityBlockIsKeptAndSentAtTheNextLogin)
{
    testing_support::TemporaryDirectory dir;
    const FilePath path = FilePath(dir.Path()).Join("random.dat");
    tidemark::OpenUidFile(path);
    uint8_t bytes[30];
    for (uint8_t i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<uint8_t>(0x40 + i);
    }
    const CheckedPacket message(bytes, sizeof bytes);
    EXPECT_FALSE(m_pClient->StoreUid(message, 7)) << "23 bytes left";
    EXPECT_FALSE(m_pClient->StoreUid(message, 40));
    ASSERT_TRUE(m_pClient->StoreUid(message, 6));

    m_peer.AnswerHandshake(SERVER_SEED);
    m_peer.ReadLogin();
    m_peer.SendReply(3);
    m_peer.Close();
    ASSERT_TRUE(TickUntil([this] { return !m_log.m_replies.empty(); }));
    ASSERT_TRUE(m_peer.WaitIdle());
    EXPECT_EQ(memcmp(DetailsOf(0).m_uid, bytes + 6, 24), 0);
    uint8_t fromFile[24] = {};
    tidemark::ReadUidFile(fromFile);
    EXPECT_EQ(memcmp(fromFile, bytes + 6, 24), 0) << "written to the uid file";
    tidemark::CloseUidFile();
}

// The server may go away at any step: before its handshake answer, within
// the exchange, right after its success reply or after the first game
// messages, or by sending a kind beyond the table. Before the success the
// attempt fails with the reply read so far; after it the session starts and
// the game's tick finds the loss, as for any lost connection, and starts
// reconnecting. Neither stops the program.
TEST_F(ClientLoginTest, AServerThatGoesAwayAtAnyStepFailsTheAttemptOrLosesTheSession)
{
    const auto handshake = [](GamePeer& peer) {
        peer.AnswerHandshake(SERVER_SEED);
        peer.ReadLogin();
    };
    const auto success = [](GamePeer& peer) {
        GamePeer::LoginSuccess reply;
        reply.m_localPlayerIndex = 3;
        reply.m_firstPayload = FirstMessage(3, 0, 3180, 3180, 0);
        peer.SendLoginSuccess(reply);
    };
    // A kind the client takes and ignores.
    constexpr int NO_OP = 72;
    const auto noOp = [](GamePeer& peer) { peer.SendMessage(NO_OP, {1, 2, 3, 4, 5}); };
    constexpr int32_t SESSION = INT32_MIN;
    struct Case {
        const char* m_name;
        int32_t m_clientState;
        std::function<void(GamePeer&)> m_script;
        // The reply shown, or SESSION when the session starts.
        int32_t m_outcome;
    };
    const Case cases[] = {
        {"before the handshake answer", Client::CLIENT_STATE_LOGIN,
         [](GamePeer& peer) {
             peer.Run([](test::GamePeerSession& session) {
                 uint8_t request = 0;
                 return session.Receive(&request, 1) && false;
             });
         },
         23},
        {"after the handshake", Client::CLIENT_STATE_LOGIN, [](GamePeer& peer) { peer.AnswerHandshake(SERVER_SEED); },
         -1},
        {"after the login message", Client::CLIENT_STATE_LOGIN, handshake, -1},
        {"within a reply", Client::CLIENT_STATE_LOGIN,
         [&](GamePeer& peer) {
             handshake(peer);
             peer.SendBytes({2, 21, 1, 0});
         },
         -1},
        {"after a token request", Client::CLIENT_STATE_LOGIN,
         [&](GamePeer& peer) {
             handshake(peer);
             peer.SendTokenRequest({}, "Account Name", 99);
         },
         64},
        {"after a proof-of-work answer", Client::CLIENT_STATE_LOGIN,
         [&](GamePeer& peer) {
             handshake(peer);
             peer.SendChallenge(1, 1, "c");
         },
         69},
        {"right after the success", Client::CLIENT_STATE_LOGIN,
         [&](GamePeer& peer) {
             handshake(peer);
             success(peer);
         },
         SESSION},
        {"after a kind beyond the table", Client::CLIENT_STATE_LOGIN,
         [&](GamePeer& peer) {
             handshake(peer);
             success(peer);
             peer.SendMessage(104, {});
         },
         SESSION},
        {"after the first game messages", Client::CLIENT_STATE_LOGIN,
         [&](GamePeer& peer) {
             handshake(peer);
             success(peer);
             noOp(peer);
             noOp(peer);
         },
         SESSION},
        {"within a game message", Client::CLIENT_STATE_LOGIN,
         [&](GamePeer& peer) {
             handshake(peer);
             success(peer);
             noOp(peer);
             peer.Run([](test::GamePeerSession& session) {
                 PeerBytes frame = session.Frame(NO_OP, {1, 2, 3, 4, 5});
                 frame.resize(5);
                 return session.Send(frame);
             });
         },
         SESSION},
        {"a reconnect, after the login message", Client::CLIENT_STATE_RECONNECT, handshake, -1},
        {"a reconnect, right after its reply", Client::CLIENT_STATE_RECONNECT,
         [&](GamePeer& peer) {
             handshake(peer);
             peer.SendReconnected(test::PeerLoginPositions(3, 0, 3210, 3160, 0));
         },
         SESSION},
        {"a reconnect, after a kind beyond the table", Client::CLIENT_STATE_RECONNECT,
         [&](GamePeer& peer) {
             handshake(peer);
             peer.SendReconnected(test::PeerLoginPositions(3, 0, 3210, 3160, 0));
             peer.SendMessage(104, {});
         },
         SESSION},
        {"a reconnect, after a game message", Client::CLIENT_STATE_RECONNECT,
         [&](GamePeer& peer) {
             handshake(peer);
             peer.SendReconnected(test::PeerLoginPositions(3, 0, 3210, 3160, 0));
             noOp(peer);
         },
         SESSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        StartAttempt(c.m_clientState);
        c.m_script(m_peer);
        // Right after the last step: the connection mostly sees the close
        // before the client takes the result, but the outcome must not
        // depend on which comes first.
        m_peer.Close();
        if (c.m_outcome != SESSION) {
            ASSERT_TRUE(TickUntil([this] { return !m_log.m_replies.empty(); }));
            EXPECT_EQ(m_log.m_replies, std::vector<int32_t>{c.m_outcome});
            EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
            EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED);
            EXPECT_EQ(m_log.m_loginCompleted + m_log.m_reconnectCompleted, 0);
            ASSERT_TRUE(m_peer.WaitIdle());
            continue;
        }
        ASSERT_TRUE(TickUntil([this] { return m_log.m_loginCompleted + m_log.m_reconnectCompleted > 0; }));
        EXPECT_TRUE(m_log.m_replies.empty());
        ASSERT_NE(m_pClient->GetLocalPlayer(), nullptr);
        // The map build (behind its seam) hands over to the game.
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->GetSession().SetLastLogicPassMs(Client::NowMs());
        ASSERT_TRUE(RunGameUntil([this] { return m_pClient->GetState() != Client::CLIENT_STATE_GAME; }));
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_RECONNECT);
        EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED);
        ASSERT_TRUE(m_peer.WaitIdle());
    }
}

// A reconnect reply resumes a session; to a new login it would play on with
// whatever player index, rights and account an earlier session left.
TEST_F(ClientLoginTest, ANewLoginAnsweredAsAReconnectFails)
{
    m_pClient->GetEntities().SetLocalPlayerIndex(7);
    m_pClient->GetSession().SetRightsLevel(2);
    m_peer.AnswerHandshake(SERVER_SEED);
    m_peer.ReadLogin();
    m_peer.SendReconnected(test::PeerLoginPositions(7, 0, 3210, 3160, 0));
    m_peer.Close();
    ASSERT_TRUE(TickUntil([this] { return !m_log.m_replies.empty(); }));
    EXPECT_EQ(m_log.m_replies, std::vector<int32_t>{15});
    EXPECT_EQ(m_log.m_reconnectCompleted, 0);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED);
    EXPECT_EQ(m_pClient->GetLocalPlayer(), nullptr);
    ASSERT_EQ(m_peer.GetLogins().size(), 1u);
    EXPECT_EQ(m_peer.GetLogins()[0].m_kind, 16);
}

// The attempt has one deadline from its first connect, whatever step it is
// at: a handshake never answered, a reply that stops coming part-way (as
// one fed a byte at a time would, every receive within its own limit), a
// proof-of-work search that cannot end. Past it the attempt is ended and the
// title screen says it timed out; until then nothing happens. The client's
// clock is the test's, so no time passes waiting.
TEST_F(ClientLoginTest, AnAttemptThatOutlastsItsDeadlineTimesOut)
{
    constexpr int64_t LIMIT_MS = 5000;
    struct Case {
        const char* m_name;
        std::function<void(GamePeer&)> m_script;
        int32_t m_maxDifficulty;
    };
    const Case cases[] = {
        {"handshake unanswered", [](GamePeer& peer) { peer.IgnoreHandshake(); },
         tidemark::LoginLimits::DEFAULT_MAX_DIFFICULTY},
        {"reply stopped part-way",
         [](GamePeer& peer) {
             peer.AnswerHandshake(SERVER_SEED);
             peer.ReadLogin();
             peer.SendBytes({2, 21, 1, 0}, test::PeerDelivery::BYTE_AT_A_TIME);
             peer.Hold();
         },
         tidemark::LoginLimits::DEFAULT_MAX_DIFFICULTY},
        // Allowed by the setting, but 2^64 digests do not end.
        {"search without end",
         [](GamePeer& peer) {
             peer.AnswerHandshake(SERVER_SEED);
             peer.ReadLogin();
             peer.SendBytes({69, 0, 6, 0, 1, 64, 'a', 'b', 0});
             peer.Hold();
         },
         64},
    };
    const ClientClock clock(9000000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        StartAttempt(Client::CLIENT_STATE_LOGIN);
        m_pClient->GetSession().GetLoginLimits().m_deadlineMs = LIMIT_MS;
        m_pClient->GetSession().GetLoginLimits().m_maxDifficulty = c.m_maxDifficulty;
        const int64_t start = g_clientNowMs;
        c.m_script(m_peer);
        ASSERT_TRUE(TickUntil([this] { return m_peer.WaitHolding(std::chrono::milliseconds(0)); }));

        g_clientNowMs = start + LIMIT_MS;
        for (int tick = 0; tick < 10; ++tick) {
            m_pClient->UpdateLogin();
        }
        EXPECT_EQ(Connection(), ConnectionState::CONNECTING) << "not yet past the deadline";
        EXPECT_TRUE(m_log.m_replies.empty());

        g_clientNowMs = start + LIMIT_MS + 1;
        m_pClient->UpdateLogin();
        EXPECT_EQ(m_log.m_replies, std::vector<int32_t>{62});
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
        EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED);
        // The peer sees the close.
        ASSERT_TRUE(m_peer.WaitIdle());
        g_clientNowMs += 1000;
    }
}

// The deadline runs from the first connect across the client's own turns:
// a token request answered just before it leaves the attempt no more time.
TEST_F(ClientLoginTest, TheDeadlineSpansTheClientsTurns)
{
    const ClientClock clock(9000000);
    const int64_t start = g_clientNowMs;
    const int64_t limit = m_pClient->GetSession().GetLoginLimits().m_deadlineMs;
    EXPECT_EQ(limit, tidemark::LoginLimits::DEFAULT_DEADLINE_MS);
    m_peer.AnswerHandshake(SERVER_SEED);
    m_peer.ReadLogin();
    m_peer.Hold();
    m_peer.SendTokenRequest({}, "Account Name", 99);
    m_peer.Hold();
    ASSERT_TRUE(TickUntil([this] { return m_peer.WaitHolding(std::chrono::milliseconds(0)); }));

    g_clientNowMs = start + limit - 10;
    m_peer.Release();
    ASSERT_TRUE(TickUntil([this] { return m_pClient->GetSession().GetAccountName() == "Account Name"; }));
    EXPECT_EQ(Connection(), ConnectionState::CONNECTING) << "handed back for the next reply";
    EXPECT_TRUE(m_log.m_replies.empty());

    g_clientNowMs = start + limit + 1;
    m_pClient->UpdateLogin();
    EXPECT_EQ(m_log.m_replies, std::vector<int32_t>{62});
    EXPECT_EQ(Connection(), ConnectionState::DISCONNECTED);
    ASSERT_TRUE(m_peer.WaitIdle());
}

// The connection timing report through the client: a login from the title
// screen, then a loss found after a long silence and the reconnect; the
// in-game tick sends each accepted attempt's report once (message 13).
TEST_F(ClientLoginTest, EachAcceptedAttemptIsReportedOnceWithItsTimes)
{
    const ClientClock clock(5000000);
    Client& client = *m_pClient;
    // The user is taken as active throughout: the client read the machine's
    // clock when it was made, which on a machine up for a short while lies
    // more than the idle timeout behind the test clock, and an idle logout
    // would turn the loss below into a logout.
    client.StampInputTime();
    vmk::string link;
    EXPECT_FALSE(client.GetUserIdLinks().Expand("page?u=%userid%", link)) << "no user id before the login";

    ScriptLogin(5, 4242);
    client.UpdateLogin();
    // The attempt took 12345 ms.
    g_clientNowMs += 12345;
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    client.SetState(Client::CLIENT_STATE_GAME);
    client.GetSession().SetLastLogicPassMs(g_clientNowMs);
    m_peer.ReceiveClientMessages(1);
    client.UpdateGame();
    client.UpdateGame();
    ASSERT_TRUE(m_peer.WaitForClientMessages(2));

    // Silent for 700000 ms (70000 in tens, cut to 16 bits) until the loss.
    g_clientNowMs += 700000;
    client.GetSession().SetLastLogicPassMs(g_clientNowMs);
    client.StampInputTime();
    m_peer.Close();
    ASSERT_TRUE(TickUntil([&client] {
        client.UpdateGame();
        return client.GetState() == Client::CLIENT_STATE_RECONNECT;
    }));
    // The reconnect took 500 ms.
    g_clientNowMs += 500;
    m_peer.AnswerHandshake(SERVER_SEED + 1);
    m_peer.ReadLogin();
    m_peer.SendReconnected(test::PeerLoginPositions(5, 0, 3210, 3160, 0));
    m_peer.ReceiveClientMessages(2);
    ASSERT_TRUE(TickUntil([&client] { return client.GetState() == Client::CLIENT_STATE_GAME; }));
    client.UpdateGame();
    ASSERT_TRUE(m_peer.WaitForClientMessages(4));

    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 4u);
    // Silence, attempt, 0, reason, 0, attempts, 0: 16 bits each.
    EXPECT_EQ(sent[1].m_kind, CLIENT_MESSAGE_CONNECTION_TIMING);
    EXPECT_EQ(sent[1].m_payload, (PeerBytes{0, 0, 0x04, 0xD2, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(sent[2].m_kind, Client::CLIENT_MESSAGE_WINDOW_STATUS);
    EXPECT_EQ(sent[3].m_kind, CLIENT_MESSAGE_CONNECTION_TIMING);
    EXPECT_EQ(sent[3].m_payload, (PeerBytes{0x11, 0x70, 0, 50, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0}));

    ASSERT_TRUE(client.GetUserIdLinks().Expand("page?u=%userid%", link));
    EXPECT_EQ(std::string(link), "page?u=4242");
}

} // namespace
