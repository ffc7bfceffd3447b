#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"
#include "libs/tidemark/quorl3/xr4/Xr4NetThread.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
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
        // Loading reaches the title screen at once.
        zun::ClientServices services = m_services.Make();
        services.m_pStages = vmk::make_unique<zun::client_test::NoContentStages>();
        m_services.m_pStages = nullptr;
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_constructedState = m_pClient->GetState();
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->GetConfig().SetHostAddress("127.0.0.1");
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

    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    m_pClient->GetConfig().SetConfigUrlOverride(server.GetBaseUrl() + "/jav_config.ws");
    std::vector<int32_t> states = RunConfig();
    states.insert(states.begin(), m_constructedState);
    m_pClient->Tick();
    states.push_back(m_pClient->GetState());
    m_pClient->Tick();
    states.push_back(m_pClient->GetState());
    EXPECT_EQ(states, (std::vector<int32_t>{2, 0, 2, 5, 10}));
    EXPECT_EQ(server.GetRequestCount(), 1u);

    EXPECT_TRUE(m_pClient->GetConfig().IsMembers());
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 3);
    EXPECT_EQ(m_pClient->GetConfig().GetEnvironment(), 2);
    EXPECT_EQ(m_pClient->GetConfig().GetVersion(), "1.2.3");
    EXPECT_EQ(m_pClient->GetConfig().GetCommitHash(), "unknown");
    EXPECT_EQ(m_pClient->GetConfig().GetSignInService1(), "first-service");
    EXPECT_EQ(m_pClient->GetConfig().GetSignInService2(), "second-service");
    EXPECT_EQ(m_pClient->GetConfig().GetHostAddress(), "127.0.0.1");
    // The ports follow the environment the document gave.
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort1(), 40003);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort2(), 50003);
    ASSERT_NE(m_pClient->GetArchiveLoader(), nullptr);
    EXPECT_NE(m_pClient->GetResourceProvider(), nullptr);
    // What the client keeps was copied out; the document's loader is gone.
    EXPECT_EQ(m_pClient->GetConfigLoader(), nullptr);
}

TEST_F(ClientConfigTest, TheLocalEnvironmentFetchesNothingAndAppliesTheBuiltInValues)
{
    LoopbackHttpServer server;
    server.SetHandler("/", [](const HttpTestRequest&) { return Document(DOCUMENT); });
    ASSERT_TRUE(server.Start());
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
    m_pClient->GetConfig().SetWorldId(7);
    m_pClient->Tick();
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOADING);
    EXPECT_EQ(server.GetRequestCount(), 0u);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort1(), 40007);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort2(), 50007);
    // Without a world list the login goes to the launch world's port.
    EXPECT_EQ(m_pClient->GetSession().GetGameServerPort(), 40007);
    EXPECT_NE(m_pClient->GetArchiveLoader(), nullptr);
}

TEST_F(ClientConfigTest, OutsideLiveAFailedHttpsFetchFallsBackToHttp)
{
    LoopbackHttpServer server;
    server.SetHandler("/jav_config.ws", [](const HttpTestRequest&) { return Document(DOCUMENT); });
    ASSERT_TRUE(server.Start());
    m_pClient->GetConfig().SetEnvironment(3);
    m_pClient->GetConfig().SetHostAddress("localhost");
    // The fallback's port is the server's; the HTTPS port (world id +
    // 50000) then has nobody serving HTTPS, or is past the last port.
    m_pClient->GetConfig().SetWorldId(server.GetPort() - Client::CONFIG_HTTP_PORT_OFFSET);
    EXPECT_EQ(RunConfig().back(), Client::CLIENT_STATE_LOADING);
    EXPECT_EQ(m_pClient->GetFetchStage(), Client::FETCH_FALLBACK);
    ASSERT_EQ(server.GetRequestCount(), 1u);
    EXPECT_EQ(server.GetRequests()[0].m_path, "/jav_config.ws");
    // The document's world id and environment, and the codebase's host.
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 3);
    EXPECT_EQ(m_pClient->GetConfig().GetHostAddress(), "127.0.0.1");
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort1(), 40003);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort2(), 50003);
}

TEST_F(ClientConfigTest, OutsideLiveAFailedFallbackLoadsWithTheBuiltInValues)
{
    // A host that no name resolves: both fetches fail.
    m_pClient->GetConfig().SetEnvironment(2);
    m_pClient->GetConfig().SetHostAddress("config.invalid");
    m_pClient->GetConfig().SetWorldId(9);
    EXPECT_EQ(RunConfig().back(), Client::CLIENT_STATE_LOADING);
    EXPECT_EQ(m_pClient->GetFetchStage(), Client::FETCH_FALLBACK);
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 9);
    EXPECT_EQ(m_pClient->GetConfig().GetHostAddress(), "config.invalid");
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort1(), 40009);
    EXPECT_NE(m_pClient->GetArchiveLoader(), nullptr);
}

TEST_F(ClientConfigTest, ContentPortsPastTheLastPortStopInTheErrorState)
{
    // A launch world id whose content ports cannot exist: no loader, the
    // error state, and the process goes on.
    for (int32_t worldId : {30000, 2147483647, -2147483647 - 1}) {
        m_pClient->Quit();
        m_pClient->Shutdown();
        m_pClient = nullptr;
        m_pClient = std::make_unique<Client>(nullptr);
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->GetConfig().SetHostAddress("127.0.0.1");
        m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
        m_pClient->GetConfig().SetWorldId(worldId);
        m_pClient->Tick();
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_ERROR) << worldId;
        EXPECT_EQ(m_pClient->GetArchiveLoader(), nullptr) << worldId;
    }
    // And the document's addresses of such a world id are never made.
    m_pClient->GetConfig().SetEnvironment(2);
    m_pClient->GetConfig().SetHostAddress("config.invalid");
    m_pClient->GetConfig().SetWorldId(2147483647);
    m_pClient->SetState(Client::CLIENT_STATE_CONFIG);
    EXPECT_EQ(RunConfig().back(), Client::CLIENT_STATE_ERROR);
    EXPECT_EQ(m_pClient->GetFetchStage(), Client::FETCH_FALLBACK);
}

// A document of comments past the size limit, with a good codebase first.
const std::string OVERSIZED_DOCUMENT = [] {
    std::string document = DOCUMENT;
    document.resize(zun::tidemark::LoaderConfig::MAX_DOCUMENT_BYTES + 1, '#');
    return document;
}();

struct FailureCase {
    const char* m_name;
    const char* m_document;
    int m_status;
};

class ClientConfigFailureTest : public ClientConfigTest, public testing::WithParamInterface<FailureCase> {};

// With an explicit address (or live) a failure is final: the error state,
// and no archive loader.
TEST_P(ClientConfigFailureTest, ALiveFetchThatFailsEndsInTheErrorState)
{
    const FailureCase& row = GetParam();
    LoopbackHttpServer server(*s_pDirectory / "server.pem", *s_pDirectory / "server-key.pem");
    server.SetHandler("/jav_config.ws", [&row](const HttpTestRequest&) {
        HttpTestResponse response = Document(row.m_document);
        response.m_status = row.m_status;
        return response;
    });
    ASSERT_TRUE(server.Start());
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    m_pClient->GetConfig().SetConfigUrlOverride(server.GetBaseUrl() + "/jav_config.ws");
    EXPECT_EQ(RunConfig().back(), Client::CLIENT_STATE_ERROR) << row.m_name;
    EXPECT_EQ(server.GetRequestCount(), 1u);
    EXPECT_EQ(m_pClient->GetArchiveLoader(), nullptr);
    EXPECT_EQ(m_pClient->GetResourceProvider(), nullptr);
    // Nothing leaves the error state.
    for (int i = 0; i < 3; ++i) {
        m_pClient->Tick();
    }
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_ERROR);
    EXPECT_EQ(server.GetRequestCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Failures, ClientConfigFailureTest,
                         testing::Values(FailureCase{"no codebase", "param=12=3\n", 200},
                                         FailureCase{"codebase without a value", "codebase\nparam=12=3\n", 200},
                                         FailureCase{"codebase without a host", "codebase=https:///path\n", 200},
                                         FailureCase{"server error", DOCUMENT, 500},
                                         FailureCase{"past the size limit", OVERSIZED_DOCUMENT.c_str(), 200}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             std::string name = info.param.m_name;
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST_F(ClientConfigTest, LiveNeverFetchesOverPlainHttpFromAnotherHost)
{
    LoopbackHttpServer server;
    server.SetHandler("/jav_config.ws", [](const HttpTestRequest&) { return Document(DOCUMENT); });
    ASSERT_TRUE(server.Start());
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    // The server is reachable as "localhost", but a plain address that is not
    // a loopback literal is refused in live; so is a loopback name with
    // credentials in front of the host.
    for (const std::string& url :
         {"http://" + std::string("example.invalid:") + std::to_string(server.GetPort()) + "/jav_config.ws",
          "http://user@127.0.0.1:" + std::to_string(server.GetPort()) + "/jav_config.ws"}) {
        m_pClient->Quit();
        m_pClient->Shutdown();
        m_pClient = nullptr;
        m_pClient = std::make_unique<Client>(nullptr);
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
        m_pClient->GetConfig().SetConfigUrlOverride(url.c_str());
        m_pClient->Tick();
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_ERROR) << url;
    }
    EXPECT_EQ(server.GetRequestCount(), 0u);
    EXPECT_FALSE(g_warnings.empty());
}

// The live rule holds for every hop: an https address that redirects to
// plain http is a failed fetch, and nothing is asked of the http address.
TEST_F(ClientConfigTest, LiveRefusesARedirectToPlainHttp)
{
    LoopbackHttpServer plain;
    plain.SetHandler("/jav_config.ws", [](const HttpTestRequest&) { return Document(DOCUMENT); });
    ASSERT_TRUE(plain.Start());
    LoopbackHttpServer secure(*s_pDirectory / "server.pem", *s_pDirectory / "server-key.pem");
    const std::string target = plain.GetBaseUrl() + "/jav_config.ws";
    secure.SetHandler("/jav_config.ws", [&target](const HttpTestRequest&) {
        HttpTestResponse response;
        response.m_status = 302;
        response.m_headers.emplace_back("Location", target);
        return response;
    });
    ASSERT_TRUE(secure.Start());

    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    m_pClient->GetConfig().SetConfigUrlOverride(secure.GetBaseUrl() + "/jav_config.ws");
    EXPECT_EQ(RunConfig().back(), Client::CLIENT_STATE_ERROR);
    EXPECT_EQ(secure.GetRequestCount(), 1u);
    EXPECT_EQ(plain.GetRequestCount(), 0u);
    EXPECT_EQ(m_pClient->GetArchiveLoader(), nullptr);
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 1) << "nothing of the document was applied";
}

TEST(ClientConfigAddressTest, OnlyHttpsOrLoopbackIsFetchedInLive)
{
    struct Row {
        const char* m_url;
        bool m_live;
        bool m_allowed;
    };
    const Row rows[] = {
        {"https://config.example/jav_config.ws", true, true},
        {"HTTPS://config.example/jav_config.ws", true, true},
        {"http://config.example/jav_config.ws", true, false},
        {"http://config.example/jav_config.ws", false, true},
        {"http://127.0.0.1:8080/jav_config.ws", true, true},
        {"http://localhost/jav_config.ws", true, true},
        {"http://[::1]:80/jav_config.ws", true, true},
        {"http://127.0.0.1.example/jav_config.ws", true, false},
        {"http://localhost.example/", true, false},
        {"http://127.0.0.1@config.example/", true, false},
        {"ftp://127.0.0.1/jav_config.ws", false, false},
        {"file:///etc/passwd", false, false},
        {"http://", false, false},
        {"", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Client::IsConfigUrlAllowed(row.m_url, row.m_live), row.m_allowed)
            << row.m_url << (row.m_live ? " (live)" : "");
    }
}

TEST(ClientConfigAddressTest, DocumentAddressesCarryTheirPortOrNothing)
{
    EXPECT_EQ(Client::BuildConfigUrl("https", "www.example", 1 + 50000), "https://www.example:50001/jav_config.ws");
    EXPECT_EQ(Client::BuildConfigUrl("http", "www.example", 1 + 7000), "http://www.example:7001/jav_config.ws");
    EXPECT_EQ(Client::BuildConfigUrl("https", "www.example", 65535), "https://www.example:65535/jav_config.ws");
    EXPECT_EQ(Client::BuildConfigUrl("https", "www.example", 65536), "");
    EXPECT_EQ(Client::BuildConfigUrl("https", "www.example", 0), "");
    EXPECT_EQ(Client::BuildConfigUrl("https", "", 50001), "");
}

class ClientParamsTest : public ClientConfigTest {};

TEST_F(ClientParamsTest, ParametersAreReadWithTheirRanges)
{
    struct Row {
        const char* m_param;
        const char* m_value;
        bool m_warned;
    };
    // Each row on a fresh client: the value, and whether it was refused.
    const Row rows[] = {
        {"12", "15535", false}, {"12", "15536", true}, {"12", "-1", true},       {"12", "99999999999", true},
        {"15", "5", false},     {"15", "6", true},     {"10", "4", false},       {"10", "6", true},
        {"6", "1", false},      {"12", "abc", false},  {"5", "2147483648", true},
    };
    for (const Row& row : rows) {
        Client& client = *m_pClient;
        client.GetConfig().SetWorldId(1);
        client.GetConfig().SetEnvironment(0);
        client.GetConfig().SetModeGame(zun::ModeGame::TIDEMARK);
        client.GetConfig().SetGameModeValue(0);
        client.GetConfig().SetWorldFlags(0);
        client.GetConfig().SetLanguage(zun::Language::ENGLISH);
        client.GetConfig().SetHostGiven(true);
        g_warnings.clear();
        client.SetParam(atoi(row.m_param), row.m_value);
        client.ReadConfigParams();
        EXPECT_EQ(!g_warnings.empty(), row.m_warned) << "param " << row.m_param << " = " << row.m_value;
        const std::string param = row.m_param;
        if (param == "12") {
            EXPECT_EQ(client.GetConfig().GetWorldId(), row.m_warned ? 1 : atoi(row.m_value)) << row.m_value;
        } else if (param == "15") {
            EXPECT_EQ(client.GetConfig().GetEnvironment(), row.m_warned ? 0 : atoi(row.m_value)) << row.m_value;
        } else if (param == "10") {
            EXPECT_EQ(client.GetConfig().GetModeGame()->id, row.m_warned ? 5 : atoi(row.m_value)) << row.m_value;
            EXPECT_EQ(client.GetConfig().GetGameModeValue(), row.m_warned ? 0 : -1) << row.m_value;
        } else if (param == "6") {
            EXPECT_EQ(client.GetConfig().GetLanguage()->id, 1);
        } else if (param == "5") {
            EXPECT_EQ(client.GetConfig().GetWorldFlags(), 0);
        }
        client.SetParam(atoi(row.m_param), "");
    }
}

TEST_F(ClientParamsTest, TextParametersReplaceOnlyWhenGivenAndTheCodebaseHostFollowsUnlessAHostWasGiven)
{
    Client& client = *m_pClient;
    client.SetParam(23, "main");
    client.SetParam(3, "yes");
    client.GetConfig().SetMembers(true);
    client.ReadConfigParams();
    EXPECT_EQ(client.GetConfig().GetBranch(), "main");
    EXPECT_EQ(client.GetConfig().GetVersion(), "unknown");
    EXPECT_FALSE(client.GetConfig().IsMembers());
    // No codebase was read: its host is empty.
    EXPECT_EQ(client.GetConfig().GetHostAddress(), "");

    client.GetConfig().SetHostAddress("game.example");
    client.GetConfig().SetHostGiven(true);
    client.ReadConfigParams();
    EXPECT_EQ(client.GetConfig().GetHostAddress(), "game.example");
}

TEST_F(ClientParamsTest, WebAddressesFollowTheEnvironmentLanguageAndExtra)
{
    Client& client = *m_pClient;
    client.GetConfig().SetEnvironment(2);
    client.GetConfig().SetLanguage(zun::Language::FromId(1));
    client.GetConfig().SetAffiliate(0);
    EXPECT_EQ(client.BuildWebUrl("secure", true), "https://secure-wtqa.eldertide.example/l=de/a=0/");
    client.GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
    client.GetConfig().SetLanguage(zun::Language::ENGLISH);
    client.GetConfig().SetAffiliate(12);
    client.GetConfig().SetWebPageExtra("abc");
    EXPECT_EQ(client.BuildWebUrl("secure", false), "http://local.eldertide.example/l=en/a=12/p=abc/");
    client.GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    client.GetConfig().SetWebPageExtra("");
    EXPECT_EQ(client.BuildWebUrl("www", true), "https://www.eldertide.example/l=en/a=12/");
}

// The threads of this process by id.
std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    if (DIR* pDirectory = opendir("/proc/self/task")) {
        while (const dirent* pEntry = readdir(pDirectory)) {
            if (pEntry->d_name[0] != '.') {
                ids.insert(pEntry->d_name);
            }
        }
        closedir(pDirectory);
    }
    return ids;
}

// A thread's system name; "/proc/self/comm" is the process's.
std::string ReadThreadName(const std::string& commPath)
{
    std::ifstream in(commPath);
    std::string name;
    std::getline(in, name);
    return name;
}

TEST_F(ClientConfigTest, QuitStopsTheArchiveLoaderAndShutdownReleasesIt)
{
    const std::set<std::string> threadsBefore = ThreadIds();
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
    m_pClient->Tick();
    ASSERT_NE(m_pClient->GetArchiveLoader(), nullptr);
    zun::tidemark::Xr4RemoteLoader& loader = *m_pClient->GetArchiveLoader();
    for (int i = 0; i < 5; ++i) {
        m_pClient->Tick();
    }
    EXPECT_GT(ThreadIds().size(), threadsBefore.size());
    m_pClient->Quit();
    ASSERT_NE(loader.GetNetThread(), nullptr);
    EXPECT_FALSE(loader.GetNetThread()->IsConnected());
    // The loader's network and cache threads were joined. A thread that a
    // runtime started meanwhile (the thread sanitizer's own) stays; it never
    // named itself, so it keeps the process's name, which none of the
    // engine's threads has.
    const std::string processName = ReadThreadName("/proc/self/comm");
    for (const std::string& id : ThreadIds()) {
        if (threadsBefore.count(id) == 0) {
            EXPECT_EQ(ReadThreadName("/proc/self/task/" + id + "/comm"), processName) << "thread " << id;
        }
    }
    m_pClient->Shutdown();
    EXPECT_EQ(m_pClient->GetArchiveLoader(), nullptr);
    EXPECT_EQ(m_pClient->GetResourceProvider(), nullptr);
    EXPECT_EQ(Client::m_pMyThis, nullptr);
}

} // namespace
