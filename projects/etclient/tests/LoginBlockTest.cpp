// The login block against the test game server's own reading of it: the
// peer opens the RSA block with the private key, deciphers the tail with its
// own XTEA and reads every field back.

#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/statics/LoginKey.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/session/LoginBlock.h"
#include "tests/support/gamepeer/PeerLoginDetails.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::tidemark;
using zun::test::PeerBytes;
using zun::test::PeerLogin;
using zun::test::PeerLoginDetails;

class TokenWrapper final : public AuthLibWrapper {
public:
    void RequestReview() override {}
    void LogOut() override { ++m_logOuts; }
    void SetToken(const char* text) { m_token.m_text = text; }
    int m_logOuts = 0;
};

std::vector<uint8_t> BlockOf(const AccountLogin& login)
{
    zun::Packet packet(200);
    EXPECT_TRUE(login.WriteLoginBlock(packet));
    EXPECT_EQ(packet.GetPos(), login.GetLoginBlockSize());
    return std::vector<uint8_t>(packet.GetData(), packet.GetData() + packet.GetPos());
}

TEST(AccountLogin, WritesEachMethodsPartOfTheLoginBlock)
{
    TokenWrapper wrapper;
    TokenWrapper emptyWrapper;
    struct Case {
        const char* m_name;
        AuthLibWrapper* m_pWrapper;
        int32_t m_code; // -2: a fresh object; 2: StartTokenLogin
        std::vector<uint8_t> m_expected;
    };
    const Case cases[] = {
        {"fresh", nullptr, -2, {255}},
        {"credential", nullptr, 0, {0, 'a', 'b', 'c', 0}},
        {"one-time", nullptr, 5, {5, 'a', 'b', 'c', 0}},
        {"nothing more", nullptr, 3, {3}},
        {"token, empty", &emptyWrapper, 2, {2, 0}},
        {"token from wrapper", &wrapper, 7, {7, 't', 'o', 'k', 0}},
        {"token without wrapper", nullptr, 8, {8, 'a', 'b', 'c', 0}},
        {"outside the methods", nullptr, 9, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        AccountLogin login(c.m_pWrapper);
        if (c.m_code == 2) {
            login.StartTokenLogin(1);
        } else if (c.m_code != -2) {
            login.SetCredentials("abc", c.m_code, "name");
        }
        // Setting the method clears the wrapper's token: the token comes
        // after.
        wrapper.SetToken("tok");
        EXPECT_EQ(BlockOf(login), c.m_expected);
    }
}

TEST(AccountLogin, HashesTheNormalisedLoginNameAndKeepsItAcrossReset)
{
    struct Case {
        const char* m_name;
        uint32_t m_expected;
    };
    // Beyond 12 characters nothing counts; the hash wraps as 32 bits.
    uint32_t longHash = 0;
    for (const char c : std::string("zzzzzzzzzzzz")) {
        longHash = longHash * 31u + static_cast<uint8_t>(c);
    }
    const Case cases[] = {
        {"ab", 3105}, {"AB", 3105}, {"ab!?", 3105}, {"", 0}, {"__", 0}, {"zzzzzzzzzzzzzzzz", longHash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        AccountLogin login;
        login.SetCredentials("pw", 0, c.m_name);
        EXPECT_EQ(static_cast<uint32_t>(login.GetLoginNameHash()), c.m_expected);
    }
    EXPECT_EQ(NormaliseLoginName("A b-C"), "a_b_c");

    TokenWrapper wrapper;
    wrapper.SetToken("tok");
    AccountLogin login(&wrapper);
    login.SetCredentials("pw", 5, "ab");
    EXPECT_TRUE(login.IsOneTimeLoginTokenRequested());
    login.Reset();
    EXPECT_EQ(login.GetLoginNameHash(), 3105);
    EXPECT_EQ(BlockOf(login), std::vector<uint8_t>{255}) << "the credential is gone";
    EXPECT_TRUE(wrapper.GetTokenText().empty());
    EXPECT_FALSE(login.IsOneTimeLoginTokenRequested());

    login.SetCredentials("pw", 0, "ab");
    login.SignOut();
    EXPECT_EQ(login.GetLoginNameHash(), 0);
    EXPECT_EQ(wrapper.m_logOuts, 1);
    login.SetCredentials("pw", 0, "ab");
    login.StartTokenLogin(7);
    EXPECT_TRUE(login.IsTokenLogin());
    EXPECT_EQ(wrapper.m_tokenLoginFlag, 7);
    EXPECT_EQ(BlockOf(login), (std::vector<uint8_t>{2, 0}));
}

TEST(AccountLogin, ReportsABlockThatDoesNotFit)
{
    AccountLogin login;
    login.SetCredentials("abcdef", 0, "n");
    zun::Packet packet(8);
    packet.PutUInt8(0xAA);
    packet.PutUInt8(0xAA);
    EXPECT_FALSE(login.WriteLoginBlock(packet)) << "needs 8 bytes, 6 are left";
    EXPECT_EQ(packet.GetPos(), 2u);
    EXPECT_EQ(packet.GetData()[2], 0) << "nothing written";
}

// ---- The login message ----

constexpr uint64_t SERVER_SEED = 0x0102030405060708;

class LoginBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_TRUE(m_key.IsLoaded()) << "tests/fixtures/login-key-private.pem";
        m_login.SetCredentials("hunter2", 0, "Tester");
        m_input.m_pAccountLogin = &m_login;
        m_input.m_userName = "Tester";
        m_input.m_serviceFlag = 1;
        m_input.m_resizableCanvas = true;
        m_input.m_canvasWidth = 1024;
        m_input.m_canvasHeight = 768;
        for (uint32_t i = 0; i < LoginBlock::UID_SIZE; ++i) {
            m_input.m_uid[i] = static_cast<uint8_t>(0xA0 + i);
        }
        m_input.m_settingsText = "xyz;A";
        m_input.m_settingsNumber = 77;
        m_input.m_pMachineInfo = &m_machine;
        m_input.m_rememberedValue = 0xCAFEF00D;
        for (int32_t id = 0; id < LoginBlock::ARCHIVE_IDS; ++id) {
            // Four distinct bytes per archive, so that a wrong order shows.
            m_input.m_archiveCrcs[id] = 0x01020304u * uint32_t(id + 1) + 0x10203040u;
        }
        m_input.m_pExponent = &LoginKey::GetExponent();
        m_input.m_pModulus = &LoginKey::GetModulus();
    }

    // Builds and opens the message; the state keeps its seed words.
    std::optional<PeerLogin> BuildAndOpen(LoginState& state, PeerBytes* pRaw = nullptr)
    {
        state.m_serverSeed = SERVER_SEED;
        const LoginBlock::Result result = LoginBlock::Build(m_input, state);
        EXPECT_EQ(result, LoginBlock::Result::OK) << LoginBlock::Describe(result);
        if (result != LoginBlock::Result::OK) {
            return std::nullopt;
        }
        const zun::Packet& p = state.m_loginMessage.p;
        PeerBytes raw(p.GetData(), p.GetData() + p.GetPos());
        if (pRaw != nullptr) {
            *pRaw = raw;
        }
        std::string problem;
        std::optional<PeerLogin> login = test::PeerOpenLoginMessage(m_key, raw, problem);
        EXPECT_TRUE(login.has_value()) << problem;
        return login;
    }
    std::optional<PeerLoginDetails> Details(const PeerLogin& login)
    {
        std::string problem;
        std::optional<PeerLoginDetails> details = test::PeerReadLoginDetails(login, problem);
        EXPECT_TRUE(details.has_value()) << problem;
        return details;
    }

    SecureRandom m_random;
    test::PeerLoginKey m_key;
    AccountLogin m_login;
    MachineInfo m_machine;
    LoginBlock::Input m_input;
};

TEST_F(LoginBlockTest, NewLoginCarriesEveryFieldTheServerReads)
{
    LoginState state;
    const std::optional<PeerLogin> login = BuildAndOpen(state);
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(state.m_loginMessage.m_kind, 16);
    EXPECT_EQ(login->m_kind, 16);
    EXPECT_EQ(login->m_build, 204u);
    EXPECT_EQ(login->m_subBuild, 1u);
    EXPECT_EQ(login->m_fixedByte, 8);
    EXPECT_EQ(login->m_serviceFlag, 1);
    EXPECT_EQ(login->m_blockMagic, 1);
    EXPECT_EQ(login->m_serverSeed, SERVER_SEED);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(login->m_seedWords[i], state.m_seedWords[i]);
    }
    const std::optional<PeerLoginDetails> details = Details(*login);
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->m_authenticatorType, 0);
    EXPECT_EQ(details->m_authenticatorBytes, (PeerBytes{0xCA, 0xFE, 0xF0, 0x0D, 0, 0, 0, 0}));
    EXPECT_EQ(details->m_method, 0);
    EXPECT_EQ(details->m_credential, "hunter2");
    EXPECT_EQ(details->m_userName, "Tester");
    EXPECT_EQ(details->m_displayFlags, 2);
    EXPECT_EQ(details->m_canvasWidth, 1024);
    EXPECT_EQ(details->m_canvasHeight, 768);
    EXPECT_EQ(memcmp(details->m_uid, m_input.m_uid, 24), 0);
    EXPECT_EQ(details->m_settingsText, "xyz;A");
    EXPECT_EQ(details->m_settingsNumber, 77u);
    EXPECT_EQ(details->m_machineVersion, 8);
    EXPECT_EQ(details->m_machineYear, 2019);
    EXPECT_EQ(details->m_machineVendor, "Intel");
    EXPECT_EQ(details->m_machineAgent.substr(0, 12), "Mozilla/5.0 ");
    EXPECT_EQ(details->m_machineBytes.size(), m_machine.GetSize());
    EXPECT_EQ(details->m_fixedByte, 8);
    EXPECT_EQ(details->m_checkValue, LoginBlock::CHECK_VALUE);
    for (int position = 0; position < 21; ++position) {
        SCOPED_TRACE(position + 1);
        const int archive = test::PEER_CHECKSUM_ARCHIVES[position];
        EXPECT_EQ(details->m_checksums[position], archive < 0 ? 0u : m_input.m_archiveCrcs[archive]);
    }

    // Low memory and the display mode change their own fields only.
    m_input.m_lowMemory = true;
    m_input.m_resizableCanvas = false;
    m_input.m_displayMode = true;
    LoginState second;
    const std::optional<PeerLogin> other = BuildAndOpen(second);
    ASSERT_TRUE(other.has_value());
    const std::optional<PeerLoginDetails> otherDetails = Details(*other);
    ASSERT_TRUE(otherDetails.has_value());
    EXPECT_EQ(otherDetails->m_displayFlags, 1);
    EXPECT_EQ(otherDetails->m_checkValue, LoginBlock::CHECK_VALUE_DISPLAY_MODE);
    EXPECT_NE(other->m_seedWords[0] ^ other->m_seedWords[1], login->m_seedWords[0] ^ login->m_seedWords[1])
        << "fresh seed words for each message";
}

TEST_F(LoginBlockTest, ReconnectDiffersOnlyInKindInnerBlockAndKey)
{
    LoginState fresh;
    const std::optional<PeerLogin> first = BuildAndOpen(fresh);
    ASSERT_TRUE(first.has_value());
    m_input.m_reconnect = true;
    memcpy(m_input.m_previousSeedWords, fresh.m_seedWords, sizeof fresh.m_seedWords);
    LoginState again;
    const std::optional<PeerLogin> second = BuildAndOpen(again);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(again.m_loginMessage.m_kind, 18);
    EXPECT_EQ(second->m_kind, 18);
    const std::optional<PeerLoginDetails> details = Details(*second);
    ASSERT_TRUE(details.has_value());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(details->m_previousSeedWords[i], fresh.m_seedWords[i]);
        EXPECT_EQ(second->m_seedWords[i], again.m_seedWords[i]) << "the tail's key is the new words";
    }
    EXPECT_EQ(second->m_tail, first->m_tail);
    EXPECT_EQ(second->m_build, first->m_build);
    EXPECT_EQ(second->m_serviceFlag, first->m_serviceFlag);
}

TEST_F(LoginBlockTest, AuthenticatorPartFollowsItsType)
{
    struct Case {
        const char* m_name;
        bool m_dateOfBirth;
        int32_t m_type;
        uint32_t m_remembered;
        uint8_t m_expectedType;
        PeerBytes m_expectedBytes;
    };
    const Case cases[] = {
        {"date of birth", true, 1, 0, 4, {0x00, 0x12, 0x34, 0x56}},
        {"type 0, none remembered", false, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"type 1 code", false, 1, 0, 1, {0x12, 0x34, 0x56, 0}},
        {"type 3 code", false, 3, 0, 3, {0x12, 0x34, 0x56, 0}},
        {"type 2", false, 2, 0, 2, {0, 0, 0, 0}},
        {"type 4", false, 4, 0, 4, {0, 0, 0, 0}},
        {"other type", false, 9, 0, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_input.m_dateOfBirthPending = c.m_dateOfBirth;
        m_input.m_dateOfBirth = 0x123456;
        m_input.m_authenticatorType = c.m_type;
        m_input.m_authenticatorCode = 0x123456;
        m_input.m_rememberedValue = c.m_remembered;
        LoginState state;
        const std::optional<PeerLogin> login = BuildAndOpen(state);
        ASSERT_TRUE(login.has_value());
        const std::optional<PeerLoginDetails> details = Details(*login);
        ASSERT_TRUE(details.has_value());
        EXPECT_EQ(details->m_authenticatorType, c.m_expectedType);
        EXPECT_EQ(details->m_authenticatorBytes, c.m_expectedBytes);
        EXPECT_EQ(details->m_credential, "hunter2");
    }
}

TEST_F(LoginBlockTest, TailLeavesItsPartialBlockInTheClear)
{
    // Each longer user name moves the tail's end by one byte: every
    // remainder of 8 appears.
    std::string name = "n";
    std::vector<bool> seen(8, false);
    for (int i = 0; i < 8; ++i, name.push_back('n')) {
        m_input.m_userName = name;
        LoginState state;
        PeerBytes raw;
        const std::optional<PeerLogin> login = BuildAndOpen(state, &raw);
        ASSERT_TRUE(login.has_value());
        const size_t clear = login->m_tail.size() % 8;
        seen[clear] = true;
        SCOPED_TRACE(clear);
        const PeerBytes rawTail(raw.end() - static_cast<std::ptrdiff_t>(login->m_tail.size()), raw.end());
        // The last `clear` bytes are sent as they are; the block before them
        // is not.
        EXPECT_TRUE(std::equal(rawTail.end() - static_cast<std::ptrdiff_t>(clear), rawTail.end(),
                               login->m_tail.end() - static_cast<std::ptrdiff_t>(clear)));
        EXPECT_FALSE(std::equal(rawTail.end() - static_cast<std::ptrdiff_t>(clear) - 8,
                                rawTail.end() - static_cast<std::ptrdiff_t>(clear),
                                login->m_tail.end() - static_cast<std::ptrdiff_t>(clear) - 8));
        std::string problem;
        EXPECT_TRUE(test::PeerReadLoginDetails(*login, problem).has_value()) << problem;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 8);
}

TEST_F(LoginBlockTest, TextsThatDoNotFitFailTheAttemptNotTheProcess)
{
    // 25 bytes of magic and seeds, 9 of the type-0 authenticator and the
    // method byte leave 91 code-page bytes and the terminator below the
    // 128-byte modulus.
    struct Case {
        const char* m_name;
        std::string m_credential;
        std::string m_userName;
        std::string m_settings;
        LoginBlock::Result m_expected;
    };
    std::string twoByteChars;
    for (int i = 0; i < 91; ++i) {
        twoByteChars += "\xC3\xA9"; // one code-page byte each
    }
    const Case cases[] = {
        {"credential of 91", std::string(91, 'p'), "n", ";A", LoginBlock::Result::OK},
        {"91 two-byte characters", twoByteChars, "n", ";A", LoginBlock::Result::OK},
        {"credential of 92", std::string(92, 'p'), "n", ";A", LoginBlock::Result::CREDENTIAL_TOO_LONG},
        {"credential beyond the block", std::string(600, 'p'), "n", ";A",
         LoginBlock::Result::CREDENTIAL_TOO_LONG},
        {"user name", "pw", std::string(4800, 'u'), ";A", LoginBlock::Result::MESSAGE_TOO_LONG},
        {"settings text", "pw", "n", std::string(4800, 's') + ";A", LoginBlock::Result::MESSAGE_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_login.SetCredentials(c.m_credential, 0, "n");
        m_input.m_userName = c.m_userName;
        m_input.m_settingsText = c.m_settings;
        LoginState state;
        state.m_serverSeed = SERVER_SEED;
        EXPECT_EQ(LoginBlock::Build(m_input, state), c.m_expected);
        if (c.m_expected != LoginBlock::Result::OK) {
            EXPECT_EQ(state.m_loginMessage.p.GetSize(), 0u) << "no message to send";
            EXPECT_EQ(state.m_loginMessage.m_kind, -1);
            const uint32_t zero[4] = {};
            EXPECT_EQ(memcmp(state.m_seedWords, zero, sizeof zero), 0);
        }
    }
}

} // namespace
