#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Client;
using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::TestCertificateAuthority;

const char* const DOCUMENT = "# a test document\n"
                             "codebase=http://127.0.0.1/\n"
                             "param=3=TRUE\n"
                             "param=12=3\n"
                             "param=15=2\n"
                             "param=25=  1.2.3  \n"
                             "param=11=first-service\n"
                             "param=2=second-service\n"
                             "[other]\n"
                             "param=24=not-read\n";

std::vector<std::string> g_warnings;

// An HTTPS server and an HTTP server whose certificate and trust come from
// the suite's own authority.
class ClientConfigTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDirectory = new TemporaryDirectory();
        TestCertificateAuthority authority;
        ASSERT_TRUE(authority.IsValid());
        ASSERT_TRUE(authority.WriteCertificate(*s_pDirectory / "ca.pem"));
        ASSERT_TRUE(authority.IssueServerCertificate("IP:127.0.0.1,DNS:localhost", *s_pDirectory / "server.pem",
                                                     *s_pDirectory / "server-key.pem"));
    }
    static void TearDownTestSuite()
    {
        delete s_pDirectory;
        s_pDirectory = nullptr;
    }

    void SetUp() override
    {
        zun::HTTPSettings settings;
        settings.m_caFile = (*s_pDirectory / "ca.pem").c_str();
        zun::HTTPRequest::ApplySettings(settings);
        g_warnings.clear();
        m_previousSink = zun::tidemark::SetConfigDocumentLogSink([](const char* message) {
            g_warnings.emplace_back(message);
        });
        // The null loading stage: loading reaches the title screen at once.
        zun::ClientServices services = m_services.Make();
        services.m_pStages = nullptr;
        m_services.m_pStages = nullptr;
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_constructedState = m_pClient->GetState();
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->m_hostAddress = "127.0.0.1";
    }

    void TearDown() override
    {
        m_pClient->Quit();
        m_pClient->Shutdown();
        m_pClient = nullptr;
        zun::tidemark::SetConfigDocumentLogSink(m_previousSink);
        zun::HTTPRequest::ApplySettings({});
    }

    static HttpTestResponse Document(const char* body)
    {
        HttpTestResponse response;
        response.m_headers.emplace_back("Content-Type", "text/plain");
        response.m_body = body;
        return response;
    }

    // Ticks until the client leaves state 0; the states seen, starting with
    // the one before the first tick.
    std::vector<int32_t> RunConfig()
    {
        std::vector<int32_t> states{m_pClient->GetState()};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_pClient->GetState() == Client::CLIENT_STATE_CONFIG) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "still fetching the configuration";
                break;
            }
            m_pClient->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        states.push_back(m_pClient->GetState());
        return states;
    }

    static TemporaryDirectory* s_pDirectory;
    TemporaryDirectory m_folder;
    zun::InputBase m_input;
    zun::client_test::RecordingServices m_services;
    std::unique_ptr<Client> m_pClient;
    zun::tidemark::ConfigDocumentLogSink m_previousSink = nullptr;
    int32_t m_constructedState = -1;
};
TemporaryDirectory* ClientConfigTest::s_pDirectory = nullptr;

TEST_F(ClientConfigTest, LiveFetchesTheOverrideOnceAppliesItAndLoads)
{
    LoopbackHttpServer server(*s_pDirectory / "server.pem", *s_pDirectory / "server-key.pem");
    server.SetHandler("/jav_config.ws", [](const HttpTestRequest&) { return Document(DOCUMENT); });
    ASSERT_TRUE(server.Start());

    m_pClient->m_environment = Client::ENVIRONMENT_LIVE;
    m_pClient->m_configUrlOverride = server.GetBaseUrl() + "/jav_config.ws";
    std::vector<int32_t> states = RunConfig();
    states.insert(states.begin(), m_constructedState);
    m_pClient->Tick();
    states.push_back(m_pClient->GetState());
    m_pClient->Tick();
    states.push_back(m_pClient->GetState());
    EXPECT_EQ(states, (std::vector<int32_t>{2, 0, 2, 5, 10}));
    EXPECT_EQ(server.GetRequestCount(), 1u);

    EXPECT_TRUE(m_pClient->m_members);
    EXPECT_EQ(m_pClient->m_worldId, 3);
    EXPECT_EQ(m_pClient->m_environment, 2);
    EXPECT_EQ(m_pClient->m_version, "1.2.3");
    EXPECT_EQ(m_pClient->m_commitHash, "unknown");
    EXPECT_EQ(m_pClient->m_signInService1, "first-service");
    EXPECT_EQ(m_pClient->m_signInService2, "second-service");
    EXPECT_EQ(m_pClient->m_hostAddress, "127.0.0.1");
    // The ports follow the environment the document gave.
    EXPECT_EQ(m_pClient->m_contentPort1, 40003);
    EXPECT_EQ(m_pClient->m_contentPort2, 50003);
    ASSERT_NE(m_pClient->GetArchiveLoader(), nullptr);
    EXPECT_NE(m_pClient->GetResourceProvider(), nullptr);
}

} // namespace
