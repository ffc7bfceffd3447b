// The password-choice requests against the account-appeal endpoint on a
// loopback HTTPS server with a certificate from the test's own authority.
// The service opens the RSA blocks with the fixture key and deciphers the
// name with its own XTEA, so the client's layout is checked by an
// independent reader; each of its answers maps to a result code.

#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/tidemark/quorl3/client/web/AccountWebLogin.h"
#include "libs/vmk/WarningChannel.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/accountweb/AccountWebService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::tidemark;
using namespace zun::testing_support;

std::vector<std::string> g_warnings;

void CaptureWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

class FakeHost final : public AccountWebHost {
public:
    vmk::string GetServiceBaseUrl() const override { return vmk::string(m_baseUrl); }
    void WriteMachineId(Packet& packet) const override
    {
        for (uint8_t i = 0; i < 24; ++i) {
            packet.PutUInt8(static_cast<uint8_t>(0xA0 + i));
        }
    }
    bool OpenUrl(std::string_view url) override
    {
        m_opened.emplace_back(url);
        return m_opens;
    }

    std::string m_baseUrl;
    bool m_opens = true;
    std::vector<std::string> m_opened;
};

class AccountWebLoginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The client's start-up makes the generator; the test makes its own.
        s_pRandom = new SecureRandom();
        s_pDirectory = new TemporaryDirectory();
        TestCertificateAuthority authority;
        ASSERT_TRUE(authority.IsValid());
        ASSERT_TRUE(authority.WriteCertificate(*s_pDirectory / "ca.pem"));
        ASSERT_TRUE(authority.IssueServerCertificate("IP:127.0.0.1,DNS:localhost", *s_pDirectory / "server.pem",
                                                     *s_pDirectory / "server-key.pem"));
        s_pServer = new LoopbackHttpServer(*s_pDirectory / "server.pem", *s_pDirectory / "server-key.pem");
        s_pService = new AccountWebService(*s_pServer);
        ASSERT_TRUE(s_pServer->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pService;
        delete s_pServer;
        delete s_pDirectory;
        delete s_pRandom;
        s_pService = nullptr;
        s_pServer = nullptr;
        s_pDirectory = nullptr;
        s_pRandom = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_pService->IsKeyLoaded()) << "tests/fixtures/account-web-key-private.pem";
        HTTPSettings settings;
        settings.m_caFile = (*s_pDirectory / "ca.pem").c_str();
        HTTPRequest::ApplySettings(settings);
        m_host.m_baseUrl = s_pServer->GetBaseUrl() + "/";
        g_warnings.clear();
        m_previousSink = AccountWebLogin::GetWarnings().SetSink(CaptureWarning);
    }
    void TearDown() override
    {
        AccountWebLogin::GetWarnings().SetSink(m_previousSink);
        HTTPRequest::ApplySettings({});
    }

    static TemporaryDirectory* s_pDirectory;
    static LoopbackHttpServer* s_pServer;
    static AccountWebService* s_pService;
    static SecureRandom* s_pRandom;

    FakeHost m_host;
    WarningChannel::Sink m_previousSink = nullptr;
};
TemporaryDirectory* AccountWebLoginTest::s_pDirectory = nullptr;
LoopbackHttpServer* AccountWebLoginTest::s_pServer = nullptr;
AccountWebService* AccountWebLoginTest::s_pService = nullptr;
SecureRandom* AccountWebLoginTest::s_pRandom = nullptr;

constexpr uint64_t SEED = 0x0123456789ABCDEFull;

TEST_F(AccountWebLoginTest, SeedComesFromTheFirstEightBytes)
{
    AccountWebLogin login(m_host);
    s_pService->SetSeedBody(AccountWebService::SeedBody(SEED) + "tail");
    EXPECT_EQ(login.RequestSeed(), SEED);
    const std::vector<HttpTestRequest> requests = s_pServer->GetRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().m_path, AccountWebService::ROUTE);
    EXPECT_EQ(requests.back().m_query, "data1=req");
    EXPECT_EQ(requests.back().Header("connection"), "close");

    // Fewer than 8 bytes are no seed.
    s_pService->SetSeedBody(std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
    EXPECT_EQ(login.RequestSeed(), 0u);
}

TEST_F(AccountWebLoginTest, EachAnswerGivesItsCode)
{
    AccountWebLogin login(m_host);
    ASSERT_TRUE(login.IsKeyUsable());
    const std::string address = "https://www.example.test/passwordchoice.ws?token=abc";
    enum Kind { ADDRESS, BODY, STATUS };
    const struct {
        const char* m_name;
        Kind m_kind;
        std::string m_reply;
        int m_status;
        bool m_opens;
        int32_t m_code;
    } cases[] = {
        {"opened", ADDRESS, address, 0, true, 2},
        {"reload", BODY, "RELOAD", 0, true, 3},
        {"offline with more text", BODY, "OFFLINE and more", 0, true, 4},
        {"social account", BODY, "Not permitted for social network accounts.", 0, true, 6},
        {"wrong", BODY, "WRONG", 0, true, 7},
        {"not found", STATUS, "", 404, true, 5},
        {"platform refuses", ADDRESS, address, 0, false, 5},
        // Not whole 8-byte blocks, and a word cut short ("OFFLIN").
        {"odd body", BODY, "OFFLIN", 0, true, 5},
        {"control character", ADDRESS, "https://www.example.test/\x01x", 0, true, 5},
        {"not https", ADDRESS, "http://www.example.test/passwordchoice.ws", 0, true, 5},
        {"other scheme", ADDRESS, "itms://www.example.test/", 0, true, 5},
        {"too long", ADDRESS, "https://www.example.test/" + std::string(2100, 'a'), 0, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_host.m_opened.clear();
        m_host.m_opens = c.m_opens;
        switch (c.m_kind) {
        case ADDRESS:
            s_pService->ReplyWithAddress(c.m_reply);
            break;
        case BODY:
            s_pService->ReplyWithBody(c.m_reply);
            break;
        case STATUS:
            s_pService->ReplyWithStatus(c.m_status);
            break;
        }
        EXPECT_EQ(login.OpenPasswordChoice(SEED, "Ada Lovelace"), c.m_code);
        const AccountWebService::Seen seen = s_pService->GetSeen();
        ASSERT_TRUE(seen.m_decoded) << seen.m_problem;
        EXPECT_EQ(seen.m_name, "Ada Lovelace");
        EXPECT_EQ(seen.m_seed, SEED);
        EXPECT_EQ(seen.m_dest, "passwordchoice.ws");
        EXPECT_EQ(seen.m_machineId[0], 0xA0);
        EXPECT_EQ(seen.m_machineId[23], 0xB7);
        if (c.m_kind == ADDRESS && c.m_code == 2) {
            ASSERT_EQ(m_host.m_opened.size(), 1u);
            EXPECT_EQ(m_host.m_opened[0], address);
        } else if (!c.m_opens) {
            EXPECT_EQ(m_host.m_opened.size(), 1u);
        } else {
            EXPECT_TRUE(m_host.m_opened.empty());
        }
    }
    // The log says what failed, never the name, the seed or the address.
    ASSERT_FALSE(g_warnings.empty());
    for (const std::string& warning : g_warnings) {
        EXPECT_EQ(warning.find("Ada"), std::string::npos) << warning;
        EXPECT_EQ(warning.find("example"), std::string::npos) << warning;
        EXPECT_EQ(warning.find("127.0.0.1"), std::string::npos) << warning;
        EXPECT_EQ(warning.find("89abcdef"), std::string::npos) << warning;
    }
}

TEST_F(AccountWebLoginTest, NameBlockIsTheNamePaddedToWholeBlocks)
{
    AccountWebLogin login(m_host);
    s_pService->ReplyWithBody("WRONG");
    const struct {
        std::string m_name;
        std::string m_codePage;
        size_t m_blockSize;
    } cases[] = {
        {"Seven77", "Seven77", 8},
        {"Eight888", "Eight888", 16},
        // Two UTF-8 bytes, one code-page byte: the UTF-8 length sets the size.
        {"Zo\xC3\xAB" "12345", "Zo\xEB" "12345", 16},
        {"", "", 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(login.OpenPasswordChoice(SEED, c.m_name), AccountWebLogin::RESULT_WRONG);
        const AccountWebService::Seen seen = s_pService->GetSeen();
        ASSERT_TRUE(seen.m_decoded) << seen.m_problem;
        EXPECT_EQ(seen.m_name, c.m_codePage);
        EXPECT_EQ(seen.m_nameBlockSize, c.m_blockSize) << c.m_name;
    }
    // The payload's Base64 signs appear only percent-encoded in the query.
    const std::vector<HttpTestRequest> requests = s_pServer->GetRequests();
    const std::string query = requests.back().m_query;
    const std::string data2 = query.substr(0, query.find('&'));
    ASSERT_EQ(data2.rfind("data2=", 0), 0u);
    EXPECT_EQ(data2.find_first_of("+/=", 6), std::string::npos) << data2;
    // Undoing the escapes gives whole Base64 quads (the RSA block's length
    // varies with its leading bytes, so whether padding shows varies too).
    std::string base64;
    for (size_t i = 6; i < data2.size(); ++i) {
        if (data2[i] != '%') {
            base64 += data2[i];
            continue;
        }
        const std::string escape = data2.substr(i, 3);
        ASSERT_TRUE(escape == "%2B" || escape == "%2F" || escape == "%3D") << data2;
        base64 += escape == "%2B" ? '+' : escape == "%2F" ? '/' : '=';
        i += 2;
    }
    EXPECT_EQ(base64.size() % 4, 0u) << base64;
    EXPECT_EQ(base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos)
        << base64;
}

TEST_F(AccountWebLoginTest, OnlyHttpsOrLoopbackServicesAreAsked)
{
    const size_t before = s_pServer->GetRequestCount();
    m_host.m_baseUrl = "http://services.example.test/";
    AccountWebLogin login(m_host);
    EXPECT_EQ(login.RequestSeed(), 0u);
    EXPECT_EQ(login.OpenPasswordChoice(SEED, "Ada"), AccountWebLogin::RESULT_FAILED);
    EXPECT_EQ(s_pServer->GetRequestCount(), before);

    const struct {
        const char* m_url;
        bool m_allowed;
    } urls[] = {
        {"https://services.example.test/", true},
        {"http://127.0.0.1:8080/", true},
        {"http://localhost/", true},
        {"http://[::1]:80/", true},
        {"http://127.0.0.1.example.test/", false},
        {"http://localhost@evil.test/", false},
        {"ftp://services.example.test/", false},
        {"https://services.example.test/\n", false},
    };
    for (const auto& u : urls) {
        EXPECT_EQ(AccountWebLogin::IsServiceUrlAllowed(u.m_url), u.m_allowed) << u.m_url;
    }
}

TEST_F(AccountWebLoginTest, UnusableKeysFailWithoutStopping)
{
    const size_t before = s_pServer->GetRequestCount();
    s_pService->ReplyWithBody("WRONG");
    const struct {
        const char* m_name;
        const char* m_exponent;
        const char* m_modulus;
    } keys[] = {
        // 3233 = 61 x 53: shorter than the plain texts.
        {"short modulus", "17", "3233"},
        {"not decimal", "65537", "12ab"},
        {"zero modulus", "65537", "0"},
        {"empty", "", ""},
        // 1024 bits: the block no longer fits its 128-byte packet.
        {"too long for the packet", "65537", "1797693134862315907729305190789024733617976978942306572734300811577326758055009631327084773224075360211201138798713933576587897688144166224928474306394741243777678934248654852763022196012460941194530829520850057688381506823424628814739131105408272371633505106845862982399472459384797163048353563296242241372161"},
    };
    for (const auto& k : keys) {
        AccountWebKeySettings settings;
        settings.m_exponentDecimal = k.m_exponent;
        settings.m_modulusDecimal = k.m_modulus;
        AccountWebLogin login(m_host, settings);
        EXPECT_EQ(login.OpenPasswordChoice(SEED, "Ada"), AccountWebLogin::RESULT_FAILED) << k.m_name;
    }
    EXPECT_EQ(s_pServer->GetRequestCount(), before);
}

TEST(AccountWebReply, WordsNeedTheirWholeLengthAndBlocksMustBeWhole)
{
    const uint32_t key[4] = {1, 2, 3, 4};
    vmk::string address;
    EXPECT_EQ(AccountWebLogin::ReadReply("WRONGLY", key, address), AccountWebLogin::RESULT_WRONG);
    EXPECT_EQ(AccountWebLogin::ReadReply("WRON", key, address), AccountWebLogin::RESULT_FAILED);
    EXPECT_EQ(AccountWebLogin::ReadReply("RELOADED", key, address), AccountWebLogin::RESULT_RELOAD);
    EXPECT_EQ(AccountWebLogin::ReadReply("Not permitted for social network accounts", key, address),
              AccountWebLogin::RESULT_FAILED);

    std::string body = "https://a.test/x";
    body.resize(24, '\0');
    AccountWebService::XteaEncipher(key, reinterpret_cast<uint8_t*>(body.data()), body.size());
    EXPECT_EQ(AccountWebLogin::ReadReply(body, key, address), 0);
    EXPECT_EQ(address, "https://a.test/x");
    EXPECT_EQ(AccountWebLogin::ReadReply(body + "x", key, address), AccountWebLogin::RESULT_FAILED);
}

} // namespace
