#include "libs/tidemark/quorl3/client/platform/ErrorReport.h"

#include "libs/hal/http/HTTPRequest.h"
#include "libs/vmk/FatalError.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zun::Callstack;
using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::TestCertificateAuthority;
using namespace zun::tidemark;

__attribute__((noinline)) int FirstFrame(int value)
{
    return value * 3 + 1;
}
__attribute__((noinline)) int SecondFrame(int value)
{
    return value * 5 + 2;
}

std::string ExecutableName()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    const std::string text(path, length > 0 ? static_cast<size_t>(length) : 0);
    return text.substr(text.rfind('/') + 1);
}

HttpTestResponse Ok()
{
    HttpTestResponse response;
    response.m_headers.emplace_back("Content-Type", "text/plain");
    response.m_body = "ok";
    return response;
}

class ErrorReportTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pServer = new LoopbackHttpServer();
        s_pServer->SetHandler("/base/clienterror.ws", [](const HttpTestRequest&) { return Ok(); });
        s_pServer->SetHandler("/fatal/clienterror.ws", [](const HttpTestRequest& request) {
            fprintf(stderr, "report e=<%s>\n", request.QueryValue("e").c_str());
            return Ok();
        });
        s_pServer->SetHandler("/recurse/clienterror.ws", [](const HttpTestRequest&) {
            static std::atomic<int> s_entries{0};
            if (++s_entries > 1) {
                fprintf(stderr, "report path entered again\n");
                _exit(3);
            }
            ZUN_FATAL_ERROR("fatal while reporting");
            return Ok();
        });
        ASSERT_TRUE(s_pServer->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pServer;
        s_pServer = nullptr;
    }
    void SetUp() override { AllowLoopbackHttp(true); }
    void TearDown() override { AllowLoopbackHttp(false); }

    static void AllowLoopbackHttp(bool allow)
    {
        ErrorReportSettings settings;
        settings.m_allowPlainHttpToLoopback = allow;
        ApplyErrorReportSettings(settings);
    }
    static std::string Codebase(const std::string& folder) { return s_pServer->GetBaseUrl() + folder; }

    static LoopbackHttpServer* s_pServer;
};
LoopbackHttpServer* ErrorReportTest::s_pServer = nullptr;

TEST_F(ErrorReportTest, ReportAddressComposition)
{
    Callstack twoFrames;
    twoFrames.m_count = 2;
    twoFrames.m_frames[0] = reinterpret_cast<uint64_t>(&FirstFrame) + 4;
    twoFrames.m_frames[1] = reinterpret_cast<uint64_t>(&SecondFrame) + 4;
    const std::string module = ExecutableName();
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(std::string(FormatReportCallstack(twoFrames)), module + "@0 " + module + "@0");
    // '@' is %40 and a blank '+' in the encoded frames.
    const std::string frames = module + "%400+" + module + "%400";

    struct Case {
        const char* m_name;
        std::string m_user;
        int32_t m_clientType;
        const char* m_message;
        const Callstack* m_pCallstack;
        std::string m_query;
    };
    const std::vector<Case> cases = {
        {"message only", "Jos%E9+%3F", 8, "bad thing: 1&2", nullptr,
         "cv=204&cs=1&u=Jos%E9+%3F&v1=Quorl&v2=1.0&ct=8&e=bad+thing%3A+1%262"},
        {"nothing", "", 0, nullptr, nullptr, "cv=204&cs=1&u=&v1=Quorl&v2=1.0&ct=0&e="},
        {"stack and message", "p", -1, "Unrecognized packet type: 255", &twoFrames,
         "cv=204&cs=1&u=p&v1=Quorl&v2=1.0&ct=-1&e=" + frames + "+%7C+Unrecognized+packet+type%3A+255"},
        {"stack only", "p", 8, nullptr, &twoFrames, "cv=204&cs=1&u=p&v1=Quorl&v2=1.0&ct=8&e=" + frames},
        {"code page", "u", 8, "caf\xc3\xa9 \xe2\x82\xac \xe2\x98\x83", nullptr,
         "cv=204&cs=1&u=u&v1=Quorl&v2=1.0&ct=8&e=caf%E9+%80+%3F"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.m_name);
        ErrorReportInfo info;
        info.m_codebase = Codebase("/base/").c_str();
        info.m_user = testCase.m_user.c_str();
        info.m_clientType = testCase.m_clientType;
        const size_t before = s_pServer->GetRequestCount();
        ReportClientError(info, testCase.m_message, testCase.m_pCallstack);
        ASSERT_EQ(s_pServer->GetRequestCount(), before + 1);
        const HttpTestRequest request = s_pServer->GetRequests().back();
        EXPECT_EQ(request.m_method, "GET");
        EXPECT_EQ(request.m_path, "/base/clienterror.ws");
        EXPECT_EQ(request.m_query, testCase.m_query);
    }
}

TEST_F(ErrorReportTest, UserNameIsSentInTheCodePage)
{
    SetErrorReportUser("Jos\xc3\xa9 \xe2\x98\x83");
    EXPECT_EQ(GetErrorReportInfo().m_user, "Jos%E9+%3F");
    SetErrorReportClientType(8);
    EXPECT_EQ(GetErrorReportInfo().m_clientType, 8);
    EXPECT_TRUE(zun::tidemark::g_errorReportEnabled.load());
    SetErrorReportUser("");
}

TEST_F(ErrorReportTest, NothingIsSentToAnEmptyOrRefusedCodebase)
{
    const size_t before = s_pServer->GetRequestCount();
    ErrorReportInfo info;
    ReportClientError(info, "x", nullptr);

    info.m_codebase = ("ftp://127.0.0.1:" + std::to_string(s_pServer->GetPort()) + "/base/").c_str();
    ReportClientError(info, "x", nullptr);

    AllowLoopbackHttp(false);
    info.m_codebase = Codebase("/base/").c_str();
    ReportClientError(info, "x", nullptr);
    EXPECT_EQ(s_pServer->GetRequestCount(), before);

    AllowLoopbackHttp(true);
    ReportClientError(info, "x", nullptr);
    EXPECT_EQ(s_pServer->GetRequestCount(), before + 1);
}

TEST_F(ErrorReportTest, AllowedCodebases)
{
    const std::pair<const char*, bool> loopbackAllowed[] = {
        {"https://www.example.invalid/", true},
        {"HTTPS://www.example.invalid:8443/x/", true},
        {"https:///", false},
        {"http://127.0.0.1:8080/", true},
        {"http://127.1.2.3/", true},
        {"http://localhost/", true},
        {"http://[::1]:80/", true},
        {"http://127.0.0.1.example.invalid/", false},
        {"http://user@127.0.0.1.example.invalid/", false},
        {"http://127.0.0.1@www.example.invalid/", false},
        {"http://www.example.invalid/", false},
        {"ftp://127.0.0.1/", false},
        {"www.example.invalid/", false},
        {"", false},
    };
    for (const auto& [codebase, allowed] : loopbackAllowed) {
        EXPECT_EQ(IsErrorReportCodebaseAllowed(codebase), allowed) << codebase;
    }
    AllowLoopbackHttp(false);
    EXPECT_FALSE(IsErrorReportCodebaseAllowed("http://127.0.0.1:8080/"));
    EXPECT_FALSE(IsErrorReportCodebaseAllowed("http://localhost/"));
    EXPECT_TRUE(IsErrorReportCodebaseAllowed("https://localhost/"));
}

TEST_F(ErrorReportTest, CodebaseFromTheConfigurationAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.example.invalid:443/jav_config.ws?binaryType=2", "https://www.example.invalid:443/"},
        {"https://h.invalid/a/b/jav_config.ws", "https://h.invalid/a/b/"},
        {"https://h.invalid/jav_config.ws?next=/x/y", "https://h.invalid/"},
        {"https://h.invalid/service", "https://h.invalid/service/"},
        {"https://h.invalid/service/", "https://h.invalid/service/"},
        {"page.ws", ""},
    };
    for (const auto& [url, codebase] : cases) {
        SetErrorReportCodebase(url);
        EXPECT_EQ(GetErrorReportInfo().m_codebase, codebase) << url;
    }
    SetErrorReportCodebase("https://kept.invalid/");
    SetErrorReportCodebase("");
    EXPECT_EQ(GetErrorReportInfo().m_codebase, "https://kept.invalid/");
    SetErrorReportInfo(ErrorReportInfo{});
}

// The logic thread changes the record while a fatal error on another thread
// may read it: every reader sees one whole record as it was set.
TEST_F(ErrorReportTest, TheRecordIsReadWholeWhileItChanges)
{
    SetErrorReportInfo(ErrorReportInfo{});
    const std::string codebases[] = {"https://first.invalid/a/", "https://second.invalid/much/longer/path/b/"};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            SetErrorReportCodebase(codebases[i % 2]);
            SetErrorReportUser(i % 2 == 0 ? "first" : "second player");
            SetErrorReportClientType(i);
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads == 0) {
        const ErrorReportInfo info = GetErrorReportInfo();
        const std::string codebase(info.m_codebase.c_str());
        EXPECT_TRUE(codebase.empty() || codebase == codebases[0] || codebase == codebases[1]) << codebase;
        const std::string user(info.m_user.c_str());
        EXPECT_TRUE(user.empty() || user == "first" || user == "second+player") << user;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(GetErrorReportInfo().m_clientType, 1999);
    SetErrorReportInfo(ErrorReportInfo{});
}

TEST_F(ErrorReportTest, FatalErrorsAreReportedWithTheirStack)
{
    EXPECT_DEATH(
        {
            SetErrorReportCodebase(Codebase("/fatal/jav_config.ws"));
            ZUN_FATAL_ERROR("boom %d", 7);
        },
        "report e=<[^ ]+@0 .* \\| boom 7>");
}

TEST_F(ErrorReportTest, CodebaseNeverReplacesAnInstalledFatalErrorCallback)
{
    EXPECT_DEATH(
        {
            zun::SetFatalErrorCallback([](const char*) { fprintf(stderr, "own callback\n"); });
            SetErrorReportCodebase(Codebase("/fatal/jav_config.ws"));
            ZUN_FATAL_ERROR("boom");
        },
        "own callback");
}

TEST_F(ErrorReportTest, FatalErrorOnTheReportPathDoesNotReportAgain)
{
    EXPECT_EXIT(
        {
            SetErrorReportCodebase(Codebase("/recurse/jav_config.ws"));
            ZUN_FATAL_ERROR("first");
        },
        testing::KilledBySignal(SIGABRT), "Fatal error: fatal while reporting");
}

// Reports need https outside loopback test runs: one to a peer with the
// test's own certificate authority arrives without the plain-http setting.
TEST_F(ErrorReportTest, HttpsCodebaseReceivesReports)
{
    AllowLoopbackHttp(false);
    TemporaryDirectory directory;
    TestCertificateAuthority authority;
    ASSERT_TRUE(authority.WriteCertificate(directory / "ca.pem"));
    ASSERT_TRUE(authority.IssueServerCertificate("IP:127.0.0.1", directory / "cert.pem", directory / "key.pem"));
    LoopbackHttpServer server(directory / "cert.pem", directory / "key.pem");
    server.SetHandler("/clienterror.ws", [](const HttpTestRequest&) { return Ok(); });
    ASSERT_TRUE(server.Start());
    zun::HTTPSettings settings;
    settings.m_caFile = (directory / "ca.pem").c_str();
    zun::HTTPRequest::ApplySettings(settings);

    ErrorReportInfo info;
    info.m_codebase = (server.GetBaseUrl() + "/").c_str();
    ReportClientError(info, "over tls", nullptr);
    zun::HTTPRequest::ApplySettings({});
    ASSERT_EQ(server.GetRequestCount(), 1u);
    EXPECT_EQ(server.GetRequests()[0].QueryValue("e"), "over tls");
}

} // namespace
