#include "libs/hal/http/HTTPRequest.h"

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestCertificateAuthority.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::HTTPRequest;
using zun::HTTPRequestState;
using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;
using zun::testing_support::PercentEncode;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::TestCertificateAuthority;

bool WaitFinished(const HTTPRequest& request)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!request.IsFinished()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string BodyOf(const HTTPRequest& request)
{
    return std::string(request.GetResponseBodyText());
}

class HTTPRequestTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pServer = new LoopbackHttpServer();
        s_pServer->AddStandardRoutes();
        ASSERT_TRUE(s_pServer->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pServer;
        s_pServer = nullptr;
    }
    static std::string Url(const std::string& path) { return s_pServer->GetBaseUrl() + path; }

    static LoopbackHttpServer* s_pServer;
};
LoopbackHttpServer* HTTPRequestTest::s_pServer = nullptr;

struct OutcomeCase {
    const char* m_name;
    std::string m_path;
    bool m_followRedirects;
    HTTPRequestState m_state;
    long m_responseCode;
    int m_transferResult;
    std::string m_body;
    std::string m_redirectSuffix;
};

TEST_F(HTTPRequestTest, OutcomesByStatusAndRedirect)
{
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(s_pServer->GetPort()) + "/ok";
    const std::vector<OutcomeCase> cases = {
        {"200", "/ok", true, HTTPRequestState::COMPLETE, 200, CURLE_OK, "ok", ""},
        {"404", "/status/404", true, HTTPRequestState::FAILED, 404, CURLE_OK, "status 404", ""},
        {"500", "/status/500", true, HTTPRequestState::FAILED, 500, CURLE_OK, "status 500", ""},
        {"302 followed", "/redirect/302?to=%2Fok", true, HTTPRequestState::COMPLETE, 200, CURLE_OK, "ok", ""},
        {"302 kept", "/redirect/302?to=%2Fok", false, HTTPRequestState::COMPLETE, 302, CURLE_OK, "moved", "/ok"},
        {"redirect to a 404", "/redirect/301?to=%2Fstatus%2F404", true, HTTPRequestState::FAILED, 404, CURLE_OK,
         "status 404", ""},
        {"redirect to ftp refused", "/redirect/302?to=" + PercentEncode(ftp), true, HTTPRequestState::FAILED, 0,
         CURLE_UNSUPPORTED_PROTOCOL, "", ""},
        {"redirect to file refused", "/redirect/302?to=" + PercentEncode("file:///etc/hostname"), true,
         HTTPRequestState::FAILED, 0, CURLE_UNSUPPORTED_PROTOCOL, "", ""},
    };
    for (const OutcomeCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_name);
        HTTPRequest request;
        request.SetFollowRedirects(testCase.m_followRedirects);
        request.Perform(Url(testCase.m_path));
        EXPECT_EQ(request.GetState(), testCase.m_state);
        EXPECT_EQ(request.GetResponseCode(), testCase.m_responseCode);
        EXPECT_EQ(request.GetTransferResult(), testCase.m_transferResult);
        if (testCase.m_transferResult == CURLE_OK) {
            EXPECT_EQ(BodyOf(request), testCase.m_body);
        } else {
            EXPECT_STREQ(request.GetErrorText(), curl_easy_strerror(static_cast<CURLcode>(testCase.m_transferResult)));
        }
        if (!testCase.m_redirectSuffix.empty()) {
            EXPECT_EQ(std::string(request.GetRedirectUrl()), Url(testCase.m_redirectSuffix));
        }
        EXPECT_FALSE(request.HasTimedOut());
    }
}

TEST_F(HTTPRequestTest, RefusesSchemesOtherThanHttpAndHttpsAndEmptyUrls)
{
    const std::string port = std::to_string(s_pServer->GetPort());
    const std::vector<std::pair<std::string, int>> cases = {
        {"", CURLE_OK},
        {"file:///etc/hostname", CURLE_UNSUPPORTED_PROTOCOL},
        {"ftp://127.0.0.1:" + port + "/", CURLE_UNSUPPORTED_PROTOCOL},
        {"gopher://127.0.0.1:" + port + "/", CURLE_UNSUPPORTED_PROTOCOL},
    };
    const size_t before = s_pServer->GetRequestCount();
    for (const auto& [url, result] : cases) {
        SCOPED_TRACE(url);
        HTTPRequest request;
        request.Perform(url);
        EXPECT_EQ(request.GetState(), HTTPRequestState::FAILED);
        EXPECT_EQ(request.GetResponseCode(), 0);
        EXPECT_EQ(request.GetTransferResult(), result);
        EXPECT_TRUE(request.GetResponseBody().empty());
    }
    EXPECT_EQ(s_pServer->GetRequestCount(), before);
}

TEST_F(HTTPRequestTest, TrailingZerosFollowOnlyBodiesWithAContentType)
{
    HTTPRequest typed(2);
    typed.Perform(Url("/ok"));
    ASSERT_EQ(typed.GetState(), HTTPRequestState::COMPLETE);
    EXPECT_EQ(typed.GetContentType(), "text/plain");
    EXPECT_EQ(BodyOf(typed), std::string("ok\0\0", 4));

    HTTPRequest untyped(2);
    untyped.Perform(Url("/no-content-type"));
    ASSERT_EQ(untyped.GetState(), HTTPRequestState::COMPLETE);
    EXPECT_TRUE(untyped.GetContentType().empty());
    EXPECT_EQ(BodyOf(untyped), "no type");
    EXPECT_EQ(untyped.GetDownloadedBytes(), 7u);
}

TEST_F(HTTPRequestTest, TimeLimitEndsASlowReply)
{
    HTTPRequest request;
    request.SetTimeLimit(1);
    request.Perform(Url("/slow?ms=20000"));
    EXPECT_EQ(request.GetState(), HTTPRequestState::FAILED);
    EXPECT_TRUE(request.HasTimedOut());
    EXPECT_EQ(request.GetTransferResult(), CURLE_OPERATION_TIMEDOUT);
    EXPECT_STREQ(request.GetErrorText(), curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
}

TEST_F(HTTPRequestTest, StallLimitAbortsAReplyThatStopsHalfway)
{
    HTTPRequest request;
    request.SetTimeLimit(0);
    request.SetStallLimit(1);
    request.Perform(Url("/stall?ms=20000"));
    EXPECT_EQ(request.GetState(), HTTPRequestState::FAILED);
    EXPECT_EQ(request.GetTransferResult(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_FALSE(request.HasTimedOut());
    // The first half arrived before the stall.
    EXPECT_EQ(request.GetResponseBody().size(), 1024u);
    EXPECT_EQ(request.GetExpectedBytes(), 2048u);
}

TEST_F(HTTPRequestTest, PostSendsTheWholeBinaryBodyAndTheHeaders)
{
    const std::string body("a\0b\0\xff\0c", 7);
    HTTPRequest request;
    request.AddHeader("X-Quorl-Test", "one two");
    request.AddHeader("Content-Type", "application/octet-stream");
    request.Perform(Url("/echo"), body);
    ASSERT_EQ(request.GetState(), HTTPRequestState::COMPLETE);
    EXPECT_EQ(BodyOf(request), body);

    const std::vector<HttpTestRequest> seen = s_pServer->GetRequests();
    ASSERT_FALSE(seen.empty());
    const HttpTestRequest& last = seen.back();
    EXPECT_EQ(last.m_method, "POST");
    EXPECT_EQ(last.m_body, body);
    EXPECT_EQ(last.Header("Content-Length"), "7");
    EXPECT_EQ(last.Header("X-Quorl-Test"), "one two");

    HTTPRequest get;
    get.Perform(Url("/echo"));
    EXPECT_EQ(s_pServer->GetRequests().back().m_method, "GET");
}

TEST_F(HTTPRequestTest, OversizedResponsesFailInsteadOfGrowingWithoutBound)
{
    s_pServer->SetHandler("/large", [](const HttpTestRequest&) {
        HttpTestResponse response;
        response.m_headers = {{"Content-Type", "application/octet-stream"}};
        response.m_body.assign(300000, 'x');
        return response;
    });
    const zun::HTTPSettings saved = HTTPRequest::GetSettings();
    zun::HTTPSettings small = saved;
    small.m_maxResponseBytes = 100000;
    HTTPRequest::ApplySettings(small);
    HTTPRequest refused;
    refused.Perform(Url("/large"));
    HTTPRequest::ApplySettings(saved);
    EXPECT_EQ(refused.GetState(), HTTPRequestState::FAILED);
    EXPECT_LE(refused.GetResponseBody().size(), 100000u);

    HTTPRequest accepted;
    accepted.Perform(Url("/large"));
    EXPECT_EQ(accepted.GetState(), HTTPRequestState::COMPLETE);
    EXPECT_EQ(accepted.GetResponseBody().size(), 300000u);
}

// A request's own limit ends the transfer while the body arrives: before it
// when the length is declared, at the limit when it is not.
TEST_F(HTTPRequestTest, ARequestsOwnLimitRefusesLargerBodiesWhileTheyArrive)
{
    constexpr uint64_t LIMIT = 4096;
    struct Row {
        const char* m_route;
        size_t m_size;
        bool m_declared;
        HTTPRequestState m_state;
        int m_result;
    };
    const Row rows[] = {
        {"/limit-declared-at", LIMIT, true, HTTPRequestState::COMPLETE, CURLE_OK},
        {"/limit-undeclared-at", LIMIT, false, HTTPRequestState::COMPLETE, CURLE_OK},
        {"/limit-declared-past", LIMIT + 1, true, HTTPRequestState::FAILED, CURLE_FILESIZE_EXCEEDED},
        {"/limit-undeclared-past", 8u << 20, false, HTTPRequestState::FAILED, CURLE_WRITE_ERROR},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_route);
        s_pServer->SetHandler(row.m_route, [row](const HttpTestRequest&) {
            HttpTestResponse response;
            response.m_headers = {{"Content-Type", "text/plain"}};
            response.m_body.assign(row.m_size, 'x');
            response.m_declareLength = row.m_declared;
            return response;
        });
        HTTPRequest request;
        request.SetMaxResponseBytes(LIMIT);
        request.Perform(Url(row.m_route));
        EXPECT_EQ(request.GetState(), row.m_state);
        EXPECT_EQ(request.GetTransferResult(), row.m_result);
        EXPECT_LE(request.GetResponseBody().size(), LIMIT);
        if (row.m_state == HTTPRequestState::COMPLETE) {
            EXPECT_EQ(request.GetResponseBody().size(), row.m_size);
        }
    }
}

TEST_F(HTTPRequestTest, ResponseHeadersAreKeptRaw)
{
    HTTPRequest request;
    request.Perform(Url("/ok"));
    const std::string headers(request.GetResponseHeaders().begin(), request.GetResponseHeaders().end());
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("Content-Type: text/plain\r\n"), std::string::npos);
}

TEST_F(HTTPRequestTest, IgnoresProxiesNamedByTheEnvironment)
{
    // Nothing listens on port 1: a request that went through this proxy
    // would fail.
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
    HTTPRequest request;
    request.Perform(Url("/ok"));
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    EXPECT_EQ(request.GetState(), HTTPRequestState::COMPLETE);
}

TEST_F(HTTPRequestTest, AsynchronousRequestsRunOnThePool)
{
    std::vector<std::unique_ptr<HTTPRequest>> requests;
    for (int i = 0; i < 6; ++i) {
        requests.push_back(std::make_unique<HTTPRequest>());
        EXPECT_EQ(requests.back()->GetState(), HTTPRequestState::NOTSENT);
        requests.back()->StartAsync(Url(i % 2 == 0 ? "/ok" : "/status/404"));
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        ASSERT_TRUE(WaitFinished(*requests[i]));
        EXPECT_EQ(requests[i]->GetState(), i % 2 == 0 ? HTTPRequestState::COMPLETE : HTTPRequestState::FAILED);
        EXPECT_EQ(requests[i]->GetResponseCode(), i % 2 == 0 ? 200 : 404);
    }
}

// A peer that accepted the request and then says nothing: cancelling, or
// destroying the request, ends the transfer at once instead of waiting out
// the peer or a time limit. The destructor still waits for the job (its own
// check fails when the job is still running after the wait). The deadline
// is generous; the peer holds its answer for far longer.
TEST_F(HTTPRequestTest, CancelAndDestructionEndAStalledTransferAtOnce)
{
    LoopbackHttpServer server;
    server.AddStandardRoutes();
    ASSERT_TRUE(server.Start());
    const std::string url = server.GetBaseUrl() + "/slow?ms=120000";
    const auto inTransfer = [&server](size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (server.GetRequestCount() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return server.GetRequestCount() >= count;
    };
    constexpr auto DEADLINE = std::chrono::seconds(20);

    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        auto pRequest = std::make_unique<HTTPRequest>();
        pRequest->SetTimeLimit(0);
        const size_t before = server.GetRequestCount();
        pRequest->StartAsync(url);
        ASSERT_TRUE(inTransfer(before + 1));
        std::future<void> ended = std::async(std::launch::async, [&pRequest, destroy] {
            if (destroy) {
                pRequest.reset();
                return;
            }
            pRequest->Cancel();
            while (!pRequest->IsFinished()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const bool endedInTime = ended.wait_for(DEADLINE) == std::future_status::ready;
        // Ends the peer's pause, so that a transfer that was not cancelled
        // ends too and the helper can be joined.
        if (!endedInTime) {
            server.Stop();
        }
        ended.wait();
        ASSERT_TRUE(endedInTime);
        if (!destroy) {
            EXPECT_EQ(pRequest->GetState(), HTTPRequestState::FAILED);
            EXPECT_EQ(pRequest->GetTransferResult(), CURLE_ABORTED_BY_CALLBACK);
            EXPECT_EQ(pRequest->GetResponseCode(), 0);
        }
    }

    // Cancelled before its job runs: it fails without a transfer.
    HTTPRequest early;
    early.Cancel();
    const size_t before = server.GetRequestCount();
    early.Perform(url);
    EXPECT_EQ(early.GetState(), HTTPRequestState::FAILED);
    EXPECT_EQ(early.GetTransferResult(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(server.GetRequestCount(), before);
}

TEST_F(HTTPRequestTest, StartingTwiceIsFatal)
{
    EXPECT_DEATH(
        {
            HTTPRequest request;
            request.Perform("");
            request.Perform("");
        },
        "oldState == HTTPRequestState::NOTSENT");
    EXPECT_DEATH(
        {
            HTTPRequest request;
            request.StartAsync("");
            request.StartAsync("");
        },
        "oldState == HTTPRequestState::NOTSENT");
}

// HTTPS against a server whose certificate comes from the test's own CA.
class HTTPSRequestTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDirectory = new TemporaryDirectory();
        TestCertificateAuthority authority;
        ASSERT_TRUE(authority.IsValid());
        ASSERT_TRUE(authority.WriteCertificate(*s_pDirectory / "ca.pem"));
        ASSERT_TRUE(authority.IssueServerCertificate("IP:127.0.0.1,DNS:localhost", *s_pDirectory / "loopback.pem",
                                                     *s_pDirectory / "loopback-key.pem"));
        ASSERT_TRUE(authority.IssueServerCertificate("DNS:other-host.invalid", *s_pDirectory / "other.pem",
                                                     *s_pDirectory / "other-key.pem"));
        s_pServer = new LoopbackHttpServer(*s_pDirectory / "loopback.pem", *s_pDirectory / "loopback-key.pem");
        s_pServer->AddStandardRoutes();
        ASSERT_TRUE(s_pServer->Start());
        s_pOtherHost = new LoopbackHttpServer(*s_pDirectory / "other.pem", *s_pDirectory / "other-key.pem");
        s_pOtherHost->AddStandardRoutes();
        ASSERT_TRUE(s_pOtherHost->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pServer;
        delete s_pOtherHost;
        delete s_pDirectory;
    }
    void TearDown() override { HTTPRequest::ApplySettings({}); }

    static void TrustTestAuthority()
    {
        zun::HTTPSettings settings;
        settings.m_caFile = (*s_pDirectory / "ca.pem").c_str();
        HTTPRequest::ApplySettings(settings);
    }

    static TemporaryDirectory* s_pDirectory;
    static LoopbackHttpServer* s_pServer;
    static LoopbackHttpServer* s_pOtherHost;
};
TemporaryDirectory* HTTPSRequestTest::s_pDirectory = nullptr;
LoopbackHttpServer* HTTPSRequestTest::s_pServer = nullptr;
LoopbackHttpServer* HTTPSRequestTest::s_pOtherHost = nullptr;

TEST_F(HTTPSRequestTest, TrustedPeerAnswers)
{
    TrustTestAuthority();
    HTTPRequest request;
    request.Perform(s_pServer->GetBaseUrl() + "/ok");
    EXPECT_EQ(request.GetState(), HTTPRequestState::COMPLETE);
    EXPECT_EQ(request.GetResponseCode(), 200);
    EXPECT_EQ(BodyOf(request), "ok");

    HTTPRequest notFound;
    notFound.Perform(s_pServer->GetBaseUrl() + "/status/404");
    EXPECT_EQ(notFound.GetState(), HTTPRequestState::FAILED);
    EXPECT_EQ(notFound.GetResponseCode(), 404);
}

TEST_F(HTTPSRequestTest, PeerUnknownToTheSystemStoreIsRefused)
{
    const size_t before = s_pServer->GetRequestCount();
    HTTPRequest request;
    request.Perform(s_pServer->GetBaseUrl() + "/ok");
    EXPECT_EQ(request.GetState(), HTTPRequestState::FAILED);
    EXPECT_EQ(request.GetTransferResult(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(request.GetResponseCode(), 0);
    EXPECT_EQ(s_pServer->GetRequestCount(), before);
}

TEST_F(HTTPSRequestTest, CertificateForAnotherHostIsRefused)
{
    TrustTestAuthority();
    const size_t before = s_pOtherHost->GetRequestCount();
    HTTPRequest request;
    request.Perform(s_pOtherHost->GetBaseUrl() + "/ok");
    EXPECT_EQ(request.GetState(), HTTPRequestState::FAILED);
    EXPECT_EQ(request.GetTransferResult(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(s_pOtherHost->GetRequestCount(), before);
}

// A request that may follow redirects to https only refuses a hop to plain
// http before anything is sent there; https hops are still followed.
TEST_F(HTTPSRequestTest, HttpsOnlyRedirectsRefuseAPlainHop)
{
    TrustTestAuthority();
    LoopbackHttpServer plain;
    plain.AddStandardRoutes();
    ASSERT_TRUE(plain.Start());
    struct Row {
        std::string m_target;
        bool m_httpsOnly;
        HTTPRequestState m_state;
        int m_result;
        size_t m_plainRequests;
    };
    const std::string toPlain = plain.GetBaseUrl() + "/ok";
    const std::string toSecure = s_pServer->GetBaseUrl() + "/ok";
    const Row rows[] = {
        {toPlain, true, HTTPRequestState::FAILED, CURLE_UNSUPPORTED_PROTOCOL, 0},
        {toSecure, true, HTTPRequestState::COMPLETE, CURLE_OK, 0},
        {toPlain, false, HTTPRequestState::COMPLETE, CURLE_OK, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_target + (row.m_httpsOnly ? " (https only)" : ""));
        const size_t before = plain.GetRequestCount();
        HTTPRequest request;
        request.SetHttpsRedirectsOnly(row.m_httpsOnly);
        request.Perform(s_pServer->GetBaseUrl() + "/redirect/302?to=" + PercentEncode(row.m_target));
        EXPECT_EQ(request.GetState(), row.m_state);
        EXPECT_EQ(request.GetTransferResult(), row.m_result);
        EXPECT_EQ(plain.GetRequestCount() - before, row.m_plainRequests);
        if (row.m_state == HTTPRequestState::COMPLETE) {
            EXPECT_EQ(BodyOf(request), "ok");
        }
    }
}

} // namespace
