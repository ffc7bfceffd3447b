#include "projects/etclient/session/LoginExchange.h"
#include "projects/etclient/tests/ConnectionHarness.h"

#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun::tidemark::testing_connection {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// One login reply: what the server sends after the login message and what
// the client makes of it.
struct ReplyCase {
    const char* name;
    std::function<void(GamePeer&)> script;
    LoginStep step;
    int32_t error;
    int32_t replyCode;
    ConnectionState state;
    std::function<void(const LoginState&, GamePeer&)> check = nullptr;
    bool oneTimeToken = false;
    // The attempt is a reconnect (login kind 18).
    bool reconnect = false;
};

GamePeer::LoginSuccess Success(std::optional<uint64_t> userId, int firstKind, Bytes payload)
{
    GamePeer::LoginSuccess success;
    success.m_remember = true;
    success.m_rememberedValue = 0xCAFEF00D;
    success.m_rightsLevel = 2;
    success.m_accountFlag = true;
    success.m_localPlayerIndex = 0x7FF;
    success.m_memberFlag = 1;
    success.m_accountId = 0x0102030405060708;
    success.m_userId = userId;
    success.m_firstKind = firstKind;
    success.m_firstPayload = std::move(payload);
    return success;
}

void ExpectSuccessBlock(const LoginState& state)
{
    EXPECT_TRUE(state.m_remember);
    EXPECT_EQ(state.m_rememberedValue, 0xCAFEF00Du);
    EXPECT_EQ(state.m_rightsLevel, 2);
    EXPECT_TRUE(state.m_accountFlag);
    EXPECT_EQ(state.m_localPlayerIndex, 0x7FF);
    EXPECT_EQ(state.m_memberFlag, 1);
    EXPECT_EQ(state.m_accountId, 0x0102030405060708u);
}

constexpr auto FAILED = LoginStep::LOGIN_STEP_FAILED;
constexpr auto DISCONNECTED = ConnectionState::DISCONNECTED;

const ReplyCase REPLY_CASES[] = {
    {"reply0", [](GamePeer& peer) { peer.SendReply(0); }, FAILED, 13, 0, DISCONNECTED},
    {"reply1", [](GamePeer& peer) { peer.SendReply(1); }, FAILED, 13, 1, DISCONNECTED},
    {"reply70", [](GamePeer& peer) { peer.SendReply(70); }, FAILED, 13, 70, DISCONNECTED},
    {"replyMinus1", [](GamePeer& peer) { peer.SendReply(-1); }, FAILED, 13, -1, DISCONNECTED},
    {"noReply", [](GamePeer& peer) { peer.Close(); }, FAILED, 13, -1, DISCONNECTED},

    // The success block: 21 bytes without the user id, the first kind at 18;
    // 29 bytes with it, the kind at 26.
    {"loggedIn21",
     [](GamePeer& peer) { peer.SendLoginSuccess(Success(std::nullopt, 42, {1, 2, 3})); },
     LoginStep::LOGIN_STEP_LOGGED_IN, 0, -1, ConnectionState::CONNECTED,
     [](const LoginState& state, GamePeer&) {
         ExpectSuccessBlock(state);
         EXPECT_EQ(state.m_userId, -1);
         EXPECT_EQ(state.m_firstMessageKind, 42);
         EXPECT_EQ(PayloadOf(state.m_firstMessagePayload), (Bytes{1, 2, 3}));
     }},
    {"loggedIn29",
     [](GamePeer& peer) { peer.SendLoginSuccess(Success(0x1000000000000001, 100, {9})); },
     LoginStep::LOGIN_STEP_LOGGED_IN, 0, -1, ConnectionState::CONNECTED,
     [](const LoginState& state, GamePeer&) {
         ExpectSuccessBlock(state);
         EXPECT_EQ(state.m_userId, 0x1000000000000001);
         EXPECT_EQ(state.m_firstMessageKind, 100);
         EXPECT_EQ(PayloadOf(state.m_firstMessagePayload), Bytes{9});
     }},
    {"loggedInEmptyFirstMessage",
     [](GamePeer& peer) { peer.SendLoginSuccess(Success(std::nullopt, 0, {})); },
     LoginStep::LOGIN_STEP_LOGGED_IN, 0, -1, ConnectionState::CONNECTED,
     [](const LoginState& state, GamePeer&) {
         EXPECT_EQ(state.m_firstMessageKind, 0);
         EXPECT_EQ(state.m_firstMessagePayload.GetSize(), 0u);
     }},
    {"firstKind104", [](GamePeer& peer) { peer.SendLoginSuccess(Success(std::nullopt, 104, {})); }, FAILED, 34, -4,
     DISCONNECTED},
    {"firstKindInTwoBytes", [](GamePeer& peer) { peer.SendLoginSuccess(Success(1, 300, {})); }, FAILED, 34, -4,
     DISCONNECTED},
    // A block too short for its fields fails instead of reading past it.
    {"successBlockShort", [](GamePeer& peer) { peer.SendReply(2, {10, 1, 0, 0, 0, 5, 2, 1, 0, 1, 1}); }, FAILED, 13,
     -1, DISCONNECTED},
    {"successBlockWithoutLength",
     [](GamePeer& peer) { peer.SendReply(2, Concat({{19}, Bytes(19, 0)})); }, FAILED, 13, -1, DISCONNECTED},
    {"successPayloadCut",
     [](GamePeer& peer) {
         peer.Run([](test::GamePeerSession& session) {
             // Declares 50 payload bytes, sends 3.
             Bytes block(18, 0);
             block.push_back(session.EncipherKind(7)[0]);
             block.push_back(0);
             block.push_back(50);
             Bytes bytes = {2, static_cast<uint8_t>(block.size())};
             bytes.insert(bytes.end(), block.begin(), block.end());
             bytes.insert(bytes.end(), {1, 2, 3});
             return session.Send(bytes) && false;
         });
     },
     FAILED, 13, -1, DISCONNECTED},

    {"reconnected", [](GamePeer& peer) { peer.SendReconnected({9, 8, 7}); }, LoginStep::LOGIN_STEP_RECONNECTED, 0, -1,
     ConnectionState::CONNECTED,
     [](const LoginState& state, GamePeer&) {
         EXPECT_EQ(state.m_firstMessageKind, 68);
         EXPECT_EQ(PayloadOf(state.m_firstMessagePayload), (Bytes{9, 8, 7}));
     },
     false, true},
    // Only a reconnect resumes a session: to a new login the reply is
    // refused before its payload is read.
    {"reconnectedToANewLogin", [](GamePeer& peer) { peer.SendReconnected({9, 8, 7}); }, FAILED, 13, 15, DISCONNECTED,
     [](const LoginState& state, GamePeer&) {
         EXPECT_EQ(state.m_firstMessageKind, -1);
         EXPECT_EQ(state.m_firstMessagePayload.GetSize(), 0u);
     }},
    {"retryWait0", [](GamePeer& peer) { peer.SendReply(21, {0}); }, LoginStep::LOGIN_STEP_RETRY_WAIT, 0, 21,
     DISCONNECTED, [](const LoginState& state, GamePeer&) { EXPECT_EQ(state.m_waitCount, 180); }},
    {"retryWait2", [](GamePeer& peer) { peer.SendReply(21, {2}); }, LoginStep::LOGIN_STEP_RETRY_WAIT, 0, 21,
     DISCONNECTED, [](const LoginState& state, GamePeer&) { EXPECT_EQ(state.m_waitCount, 300); }},

    {"messageLines", [](GamePeer& peer) { peer.SendMessageLines("one", "", "caf\xE9"); },
     LoginStep::LOGIN_STEP_SERVER_MESSAGE, 0, 29, DISCONNECTED,
     [](const LoginState& state, GamePeer&) {
         EXPECT_EQ(state.m_messageLines[0], "one");
         EXPECT_EQ(state.m_messageLines[1], "");
         EXPECT_EQ(state.m_messageLines[2], "caf\xC3\xA9");
     }},
    // The third line's terminator lies beyond the block.
    {"messageLinesBeyondBlock", [](GamePeer& peer) { peer.SendReply(29, Concat({{0, 6}, Text("ab"), Text("c"), {'d'}, Text("x")})); },
     FAILED, 13, 29, DISCONNECTED},

    {"titleScreenFlagSet", [](GamePeer& peer) { peer.SendReply(61, {1}); }, FAILED, 13, 61, DISCONNECTED,
     [](const LoginState& state, GamePeer&) { EXPECT_TRUE(state.m_titleScreenFlag); }},
    {"titleScreenFlagClear", [](GamePeer& peer) { peer.SendReply(61, {0}); }, FAILED, 13, 61, DISCONNECTED,
     [](const LoginState& state, GamePeer&) { EXPECT_FALSE(state.m_titleScreenFlag); }},
    {"titleScreenFlagMissing",
     [](GamePeer& peer) {
         peer.SendReply(61);
         peer.Close();
     },
     FAILED, 13, 61, DISCONNECTED, [](const LoginState& state, GamePeer&) { EXPECT_FALSE(state.m_titleScreenFlag); }},

    {"tokenRequestWithoutTexts",
     [](GamePeer& peer) { peer.SendTokenRequest({}, "account", 0x123456789); },
     LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN, 0, 64, ConnectionState::CONNECTING_IDLE,
     [](const LoginState& state, GamePeer&) {
         EXPECT_EQ(state.m_accountName, "account");
         EXPECT_EQ(state.m_userId, 0x123456789);
         EXPECT_TRUE(state.m_tokenTexts[0].empty());
     }},
    {"tokenRequestWithTexts",
     [](GamePeer& peer) { peer.SendTokenRequest({"t1", "t2", "t3", "t4"}, "account", 5); },
     LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN, 0, 64, ConnectionState::CONNECTING_IDLE,
     [](const LoginState& state, GamePeer&) {
         EXPECT_EQ(state.m_tokenTexts[0], "t1");
         EXPECT_EQ(state.m_tokenTexts[3], "t4");
         EXPECT_EQ(state.m_accountName, "account");
         EXPECT_EQ(state.m_userId, 5);
     },
     true},
    // Four texts asked for, only two sent: the rest lies beyond the block.
    {"tokenRequestShort", [](GamePeer& peer) { peer.SendTokenRequest({"t1", "t2"}, "", 5); }, FAILED, 13, 64,
     DISCONNECTED, [](const LoginState& state, GamePeer&) { EXPECT_TRUE(state.m_tokenTexts[0].empty()); }, true},

    {"pendingTransactions", [](GamePeer& peer) { peer.SendReply(66); }, LoginStep::LOGIN_STEP_PENDING_TRANSACTIONS, 0,
     66, ConnectionState::CONNECTING_IDLE},

    // Proof of work: the peer checks that the answer is the smallest.
    {"proofOfWorkDifficulty0",
     [](GamePeer& peer) {
         peer.SendChallenge(255, 0, "");
         peer.SendLoginSuccess(Success(std::nullopt, 1, {}));
     },
     LoginStep::LOGIN_STEP_LOGGED_IN, 0, 69, ConnectionState::CONNECTED,
     [](const LoginState&, GamePeer& peer) {
         ASSERT_EQ(peer.GetAnswerMessages().size(), 1u);
         EXPECT_EQ(peer.GetAnswerMessages()[0], (Bytes{19, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
     }},
    // printf 11c0 | sha256sum starts 97, printf 11c1 | sha256sum starts 32.
    {"proofOfWorkAnswer1",
     [](GamePeer& peer) {
         peer.SendChallenge(1, 1, "c");
         peer.SendLoginSuccess(Success(std::nullopt, 1, {}));
     },
     LoginStep::LOGIN_STEP_LOGGED_IN, 0, 69, ConnectionState::CONNECTED,
     [](const LoginState&, GamePeer& peer) {
         ASSERT_EQ(peer.GetAnswerMessages().size(), 1u);
         EXPECT_EQ(peer.GetAnswerMessages()[0], (Bytes{19, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1}));
     }},
    {"proofOfWorkDifficulty10",
     [](GamePeer& peer) {
         peer.SendChallenge(3, 10, "quorl");
         peer.SendChallenge(4, 6, "again");
         peer.SendReply(66);
     },
     LoginStep::LOGIN_STEP_PENDING_TRANSACTIONS, 0, 66, ConnectionState::CONNECTING_IDLE,
     [](const LoginState&, GamePeer& peer) { EXPECT_EQ(peer.GetAnswers().size(), 2u); }},
    {"proofOfWorkType1", [](GamePeer& peer) { peer.SendChallenge(1, 1, "x", 1); }, FAILED, 22, 69, DISCONNECTED},
    {"proofOfWorkShort", [](GamePeer& peer) { peer.SendReply(69, {0, 2, 0, 1}); }, FAILED, 22, 69, DISCONNECTED},
    {"proofOfWorkEmpty", [](GamePeer& peer) { peer.SendReply(69, {0, 0}); }, FAILED, 22, 69, DISCONNECTED},
    {"proofOfWorkTooHard", [](GamePeer& peer) { peer.SendReply(69, Concat({{0, 5, 0, 1, 33}, Text("x")})); }, FAILED,
     22, 69, DISCONNECTED},
    // One bit above the default bound: refused, not searched.
    {"proofOfWorkAboveTheBound",
     [](GamePeer& peer) {
         peer.SendReply(69, Concat({{0, 5, 0, 1, LoginLimits::DEFAULT_MAX_DIFFICULTY + 1}, Text("x")}));
     },
     FAILED, 22, 69, DISCONNECTED, [](const LoginState&, GamePeer& peer) { EXPECT_TRUE(peer.GetAnswers().empty()); }},
    // Challenges one after another: as many as the bound are answered, the
    // next one fails the attempt.
    {"proofOfWorkOneChallengeTooMany",
     [](GamePeer& peer) {
         for (int i = 0; i <= LoginLimits::DEFAULT_MAX_CHALLENGES; ++i) {
             peer.SendChallenge(static_cast<uint8_t>(i), 0, "again");
         }
     },
     FAILED, 22, 69, DISCONNECTED,
     [](const LoginState& state, GamePeer& peer) {
         EXPECT_EQ(state.m_challengesAnswered, LoginLimits::DEFAULT_MAX_CHALLENGES);
         EXPECT_EQ(peer.GetAnswers().size(), size_t(LoginLimits::DEFAULT_MAX_CHALLENGES));
     }},
};

class LoginReplies : public ConnectionHarness, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(LoginReplies, GiveTheirStepErrorAndReplyCode)
{
    const ReplyCase& c = GetParam();
    ExpectLogin();
    c.script(m_peer);
    const std::unique_ptr<LoginState> state = LogIn(c.oneTimeToken, c.reconnect);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_loginProgress, c.step);
    EXPECT_EQ(state->m_error.m_value, c.error);
    EXPECT_EQ(state->m_replyCode, c.replyCode);
    EXPECT_EQ(m_connection.GetConnectionState(), c.state);
    ASSERT_TRUE(m_peer.WaitIdle());
    if (c.check) {
        c.check(*state, m_peer);
    }
    ASSERT_EQ(m_peer.GetLogins().size(), 1u);
    const test::PeerLogin login = m_peer.GetLogins()[0];
    EXPECT_EQ(login.m_serverSeed, SERVER_SEED);
    EXPECT_EQ(login.m_userName, USER_NAME);
}

INSTANTIATE_TEST_SUITE_P(Table, LoginReplies, ::testing::ValuesIn(REPLY_CASES),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

using LoginExchangeTest = ConnectionHarness;

// Reply 64's bytes take inbound cipher values: a first kind sent after them,
// and the messages after that, decipher only when every one was taken.
TEST_F(LoginExchangeTest, AfterATokenRequestTheNextReplyAndMessagesStillDecipher)
{
    ExpectLogin();
    m_peer.SendTokenRequest({"a", "b", "c", "d"}, "name", 77);
    m_peer.SendLoginSuccess(Success(std::nullopt, 77, {4, 5}));
    m_peer.SendMessage(12, {1, 2, 3, 4});
    std::unique_ptr<LoginState> state = LogIn(true);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN);
    ASSERT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTING_IDLE);

    // The client hands the state back once it has its token: the writer
    // reads the next reply.
    m_connection.Connect(state);
    EXPECT_EQ(state, nullptr);
    state = AwaitResult();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_LOGGED_IN);
    EXPECT_EQ(state->m_firstMessageKind, 77);
    EXPECT_EQ(PayloadOf(state->m_firstMessagePayload), (Bytes{4, 5}));

    ServerMessage message;
    ASSERT_TRUE(ReceiveWithin(message));
    EXPECT_EQ(message.m_kind, 12);
    EXPECT_EQ(PayloadOf(message.p), (Bytes{1, 2, 3, 4}));
}

// Reply 23 asks for a new connect: the writer connects and shakes hands at
// once, and the client sends a new login message with the new seed. A
// second reply 23 fails the login.
TEST_F(LoginExchangeTest, Reply23ConnectsAgainOnceThenFails)
{
    constexpr uint64_t SECOND_SEED = 0x0A0B0C0D0E0F1011;
    ExpectLogin();
    m_peer.SendReply(23);
    m_peer.Close();
    m_peer.AnswerHandshake(SECOND_SEED);
    m_peer.ReadLogin();
    m_peer.SendReply(23);

    std::unique_ptr<LoginState> state = LogIn();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET);
    EXPECT_TRUE(state->m_retried);
    EXPECT_EQ(state->m_serverSeed, SECOND_SEED);
    EXPECT_EQ(state->m_replyCode, -1);
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTING_IDLE);

    WriteLoginMessage(*state);
    m_connection.Connect(state);
    state = AwaitResult();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_FAILED);
    EXPECT_EQ(state->m_error.m_value, 101);
    EXPECT_EQ(state->m_replyCode, 23);
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    ASSERT_TRUE(m_peer.WaitIdle());
    EXPECT_EQ(m_peer.GetConnectionCount(), 2);
    ASSERT_EQ(m_peer.GetLogins().size(), 2u);
    EXPECT_EQ(m_peer.GetLogins()[1].m_serverSeed, SECOND_SEED);
}

// A refused handshake, a server that closes instead of answering, a seed cut
// short, a host that does not resolve and a port where nothing listens.
struct HandshakeCase {
    const char* name;
    std::function<void(GamePeer&)> script;
    int32_t error;
    int32_t replyCode;
};

const HandshakeCase HANDSHAKE_CASES[] = {
    {"refused", [](GamePeer& peer) { peer.RefuseHandshake(1); }, 22, -1},
    {"closedWithoutAnswer", [](GamePeer& peer) { peer.Run([](test::GamePeerSession& session) {
         uint8_t request = 0;
         return session.Receive(&request, 1) && false;
     }); },
     22, 23},
    {"seedCutShort", [](GamePeer& peer) { peer.Run([](test::GamePeerSession& session) {
         uint8_t request = 0;
         return session.Receive(&request, 1) && session.Send({0, 1, 2, 3}) && false;
     }); },
     22, -1},
};

class HandshakeFaults : public ConnectionHarness, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(HandshakeFaults, FailTheRequestAndCloseTheSocket)
{
    GetParam().script(m_peer);
    std::unique_ptr<LoginState> state = NewAttempt();
    m_connection.Connect(state);
    state = AwaitResult();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_FAILED);
    EXPECT_EQ(state->m_error.m_value, GetParam().error);
    EXPECT_EQ(state->m_replyCode, GetParam().replyCode);
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    EXPECT_TRUE(m_peer.WaitIdle());
}

INSTANTIATE_TEST_SUITE_P(Table, HandshakeFaults, ::testing::ValuesIn(HANDSHAKE_CASES),
                         [](const ::testing::TestParamInfo<HandshakeCase>& info) { return std::string(info.param.name); });

TEST_F(LoginExchangeTest, ConnectFailuresKeepTheSocketsError)
{
    // Bound but not listening: a connect to it is refused, and the port
    // cannot be taken by anyone else meanwhile.
    const int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string refused = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    const std::pair<std::string, int32_t> cases[] = {
        {refused, ECONNREFUSED},
        {":43594", BufferedSocket::RESOLVE_ERROR},
    };
    for (const auto& [target, error] : cases) {
        std::unique_ptr<LoginState> state = NewAttempt(target);
        m_connection.Connect(state);
        state = AwaitResult();
        ASSERT_NE(state, nullptr) << target;
        EXPECT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_FAILED) << target;
        EXPECT_EQ(state->m_error.m_value, error) << target;
        EXPECT_EQ(state->m_replyCode, -1) << target;
    }
    close(bound);
}

} // namespace
} // namespace zun::tidemark::testing_connection
