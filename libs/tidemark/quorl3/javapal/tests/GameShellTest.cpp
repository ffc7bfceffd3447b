#include "libs/tidemark/quorl3/javapal/GameShell.h"
#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"

#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;
using zun::testing_support::PercentEncode;
using zun::tidemark::GameShell;

// Ticks the load until it ends; the state seen at each change.
std::vector<int32_t> RunLoad(GameShell& shell)
{
    std::vector<int32_t> states;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const int32_t state = shell.UpdateConfigLoad();
        if (states.empty() || states.back() != state) {
            states.push_back(state);
        }
        if (state != GameShell::CONFIG_FETCHING) {
            return states;
        }
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "configuration still loading";
            return states;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::map<std::string, std::string> Params(const GameShell& shell)
{
    std::map<std::string, std::string> result;
    for (const auto& [key, value] : shell.GetParams()) {
        result.emplace(std::string(key), std::string(value));
    }
    return result;
}

std::vector<std::string> g_loadWarnings;

class GameShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousSink =
            zun::tidemark::SetConfigDocumentLogSink([](const char* message) { g_loadWarnings.emplace_back(message); });
    }
    void TearDown() override { zun::tidemark::SetConfigDocumentLogSink(m_previousSink); }

    static void SetUpTestSuite()
    {
        s_pServer = new LoopbackHttpServer();
        s_pServer->AddStandardRoutes();
        s_pServer->SetHandler("/jav_config.ws", [](const HttpTestRequest& request) {
            HttpTestResponse response;
            response.m_headers.emplace_back("Content-Type", "text/plain; charset=ISO-8859-1");
            response.m_body = request.QueryValue("doc");
            return response;
        });
        ASSERT_TRUE(s_pServer->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pServer;
        s_pServer = nullptr;
    }
    static std::string DocumentUrl(const std::string& document)
    {
        return s_pServer->GetBaseUrl() + "/jav_config.ws?doc=" + PercentEncode(document);
    }

    static LoopbackHttpServer* s_pServer;
    zun::tidemark::ConfigDocumentLogSink m_previousSink = nullptr;
};
LoopbackHttpServer* GameShellTest::s_pServer = nullptr;

TEST_F(GameShellTest, LoadOutcomes)
{
    struct Case {
        const char* m_name;
        std::string m_url;
        int32_t m_state;
        std::map<std::string, std::string> m_params;
        std::string m_codebase;
        size_t m_warnings = 0;
    };
    const std::vector<Case> cases = {
        {"codebase and params", DocumentUrl("codebase=http://www.example.invalid:80/x/\nparam=1=1\nparam=7=true\n"),
         GameShell::CONFIG_LOADED, {{"1", "1"}, {"7", "true"}}, "http://www.example.invalid:80/x/"},
        {"all after a header", DocumentUrl("[extra]\ncodebase=http://h/\nparam=1=1\nparam=7=true\n"),
         GameShell::CONFIG_FAILED, {}, ""},
        {"no codebase: params kept", DocumentUrl("param=2=two\n"), GameShell::CONFIG_FAILED, {{"2", "two"}}, ""},
        {"keys read as numbers", DocumentUrl("codebase=c\nparam=07=seven\nparam=abc=zero\nparam=12x=twelve\n"),
         GameShell::CONFIG_LOADED, {{"7", "seven"}, {"0", "zero"}, {"12", "twelve"}}, "c"},
        // Out of 32 bits a key would wrap into another parameter
        // (99999999999 into 1215752191): ignored with a warning each.
        {"keys out of range",
         DocumentUrl("codebase=c\nparam=99999999999=wrapped\nparam=2147483648=over\nparam=-2147483649=under\n"
                     "param=99999999999999999999=long\nparam=2147483647=max\nparam=-2147483648=min\n"),
         GameShell::CONFIG_LOADED, {{"2147483647", "max"}, {"-2147483648", "min"}}, "c", 4},
        {"document missing", s_pServer->GetBaseUrl() + "/status/404", GameShell::CONFIG_FAILED, {}, ""},
        {"no address", "", GameShell::CONFIG_FAILED, {}, ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.m_name);
        g_loadWarnings.clear();
        GameShell shell;
        shell.StartConfigLoad(testCase.m_url);
        EXPECT_EQ(shell.GetConfigLoadState(), GameShell::CONFIG_NOT_STARTED);
        const std::vector<int32_t> states = RunLoad(shell);
        EXPECT_EQ(states.back(), testCase.m_state);
        EXPECT_EQ(shell.GetConfigLoadState(), testCase.m_state);
        EXPECT_EQ(Params(shell), testCase.m_params);
        EXPECT_EQ(std::string(shell.GetCodebase()), testCase.m_codebase);
        EXPECT_EQ(g_loadWarnings.size(), testCase.m_warnings);
    }
}

// A document past the size limit is a failed fetch, ended while it arrives
// (with or without a declared length); one at the limit loads.
TEST_F(GameShellTest, DocumentsPastTheSizeLimitFailWhileTheyDownload)
{
    struct Row {
        const char* m_route;
        uint64_t m_size;
        bool m_declared;
        int32_t m_state;
    };
    const uint64_t limit = zun::tidemark::LoaderConfig::MAX_DOCUMENT_BYTES;
    const Row rows[] = {
        {"/doc-at-limit", limit, true, GameShell::CONFIG_LOADED},
        {"/doc-past-limit", limit + 1, true, GameShell::CONFIG_FAILED},
        {"/doc-far-past-limit", 16 * limit, false, GameShell::CONFIG_FAILED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_route);
        s_pServer->SetHandler(row.m_route, [row](const HttpTestRequest&) {
            HttpTestResponse response;
            response.m_headers.emplace_back("Content-Type", "text/plain");
            response.m_body = "codebase=http://www.example.invalid/\n";
            response.m_body.resize(row.m_size, '#');
            response.m_declareLength = row.m_declared;
            return response;
        });
        GameShell shell;
        shell.StartConfigLoad(s_pServer->GetBaseUrl() + row.m_route);
        EXPECT_EQ(RunLoad(shell).back(), row.m_state);
        EXPECT_EQ(shell.GetCodebase().empty(), row.m_state != GameShell::CONFIG_LOADED);
    }
}

TEST_F(GameShellTest, LoadRunsOnceThroughItsStates)
{
    GameShell shell;
    EXPECT_EQ(shell.UpdateConfigLoad(), GameShell::CONFIG_FAILED); // no loader
    EXPECT_EQ(shell.GetConfigLoadState(), GameShell::CONFIG_NOT_STARTED);

    const std::string url = DocumentUrl("codebase=https://a.invalid/\nmsg=loading_config=Fetching\n");
    shell.StartConfigLoad(url);
    const size_t before = s_pServer->GetRequestCount();
    const std::vector<int32_t> states = RunLoad(shell);
    EXPECT_EQ(states, (std::vector<int32_t>{GameShell::CONFIG_FETCHING, GameShell::CONFIG_LOADED}));
    EXPECT_EQ(s_pServer->GetRequestCount(), before + 1);
    // Final: no second fetch.
    EXPECT_EQ(shell.UpdateConfigLoad(), GameShell::CONFIG_LOADED);
    EXPECT_EQ(s_pServer->GetRequestCount(), before + 1);
    EXPECT_EQ(s_pServer->GetRequests().back().m_method, "GET");

    // The document's messages replace the built-in English ones.
    const auto& messages = shell.GetConfigLoader()->GetUniversal().m_messages;
    EXPECT_EQ(messages.at("loading_config"), "Fetching");
    EXPECT_EQ(messages.at("quit"), "Quit");
    EXPECT_EQ(std::string(shell.GetConfigLoader()->GetUrl()), url);

    // A new load starts from the beginning.
    shell.StartConfigLoad(DocumentUrl("param=1=x\n"));
    EXPECT_EQ(shell.GetConfigLoadState(), GameShell::CONFIG_NOT_STARTED);
    EXPECT_EQ(RunLoad(shell).back(), GameShell::CONFIG_FAILED);
}

TEST_F(GameShellTest, StartingAgainDropsALoadInFlight)
{
    GameShell shell;
    shell.StartConfigLoad(s_pServer->GetBaseUrl() + "/slow?ms=300");
    EXPECT_EQ(shell.UpdateConfigLoad(), GameShell::CONFIG_FETCHING);
    shell.StartConfigLoad(DocumentUrl("codebase=c\n"));
    EXPECT_EQ(RunLoad(shell).back(), GameShell::CONFIG_LOADED);
}

TEST_F(GameShellTest, MissingParamIsOneSharedEmptyString)
{
    GameShell shell;
    shell.SetParam(3, "three");
    shell.SetParam(-4, "minus");
    EXPECT_EQ(shell.GetParam("3"), "three");
    EXPECT_EQ(shell.GetParam("-4"), "minus");
    const vmk::string& first = shell.GetParam("99");
    GameShell other;
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(&first, &other.GetParam("anything"));
}

TEST_F(GameShellTest, CodebaseHost)
{
    const std::pair<std::string, std::string> cases[] = {
        {"https://www.example.invalid:443/path/", "www.example.invalid"},
        {"http://www.example.invalid/", "www.example.invalid"},
        {"www.example.invalid/path", "www.example.invalid"},
        {"host:8080", "host"},
        {"://", ""},
        {"", ""},
    };
    for (const auto& [codebase, host] : cases) {
        SCOPED_TRACE(codebase);
        GameShell shell;
        shell.StartConfigLoad(DocumentUrl("codebase=" + codebase + "\n"));
        RunLoad(shell);
        EXPECT_EQ(std::string(shell.GetCodebase()), codebase);
        EXPECT_EQ(std::string(shell.GetCodebaseHost()), host);
    }
}

} // namespace
