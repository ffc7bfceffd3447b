#include "QuorlMobileLib/net/MobileHttpClient.h"

#include "libs/hal/http/HTTPRequest.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zun::MobileHttpClient;
using zun::MobileHttpReply;
using zun::MobileHttpRequest;
using zun::MobileHttpResult;
using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::TestCertificateAuthority;

struct Outcome {
    bool m_done = false;
    bool m_onMainThread = false;
    long m_status = 0;
    std::string m_body;
    bool m_hasJson = false;
    std::optional<int64_t> m_errorCode;
    std::string m_errorStatus;
};

class MobileHttpClientTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDirectory = new TemporaryDirectory();
        TestCertificateAuthority authority;
        ASSERT_TRUE(authority.WriteCertificate(*s_pDirectory / "ca.pem"));
        ASSERT_TRUE(authority.IssueServerCertificate("IP:127.0.0.1", *s_pDirectory / "server.pem",
                                                     *s_pDirectory / "server-key.pem"));
        s_pServer = new LoopbackHttpServer(*s_pDirectory / "server.pem", *s_pDirectory / "server-key.pem");
        s_pServer->AddStandardRoutes();
        s_pServer->SetHandler("/json", [](const HttpTestRequest& request) {
            HttpTestResponse response;
            const std::string type = request.QueryValue("type");
            if (!type.empty()) {
                response.m_headers.emplace_back("Content-Type", type);
            }
            response.m_body = request.QueryValue("body");
            response.m_status = request.QueryValue("status").empty() ? 200 : std::stoi(request.QueryValue("status"));
            return response;
        });
        s_pServer->SetHandler("/big", [](const HttpTestRequest&) {
            HttpTestResponse response;
            response.m_headers.emplace_back("Content-Type", "application/json");
            response.m_body = "[\"" + std::string(4096, 'x') + "\"]";
            return response;
        });
        ASSERT_TRUE(s_pServer->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pServer;
        delete s_pDirectory;
    }
    void SetUp() override
    {
        zun::HTTPSettings settings;
        settings.m_caFile = (*s_pDirectory / "ca.pem").c_str();
        zun::HTTPRequest::ApplySettings(settings);
    }
    void TearDown() override
    {
        zun::HTTPRequest::ApplySettings({});
        MobileHttpClient::ApplySettings({});
    }

    static Outcome Run(MobileHttpRequest request)
    {
        auto pOutcome = std::make_shared<Outcome>();
        const std::thread::id mainId = std::this_thread::get_id();
        MobileHttpClient::Send(std::move(request), [pOutcome, mainId](MobileHttpResult& result) {
            pOutcome->m_done = true;
            pOutcome->m_onMainThread = std::this_thread::get_id() == mainId;
            pOutcome->m_status = result.m_status;
            pOutcome->m_body.assign(result.m_body.begin(), result.m_body.end());
            pOutcome->m_hasJson = !result.m_json.isNull();
            if (result.m_error) {
                pOutcome->m_errorCode = result.m_error->GetCode();
                if (const vmk::string* pStatus = result.m_error->FindUserInfo(MobileHttpClient::STATUS_KEY)) {
                    pOutcome->m_errorStatus = pStatus->c_str();
                }
            }
        });
        EXPECT_TRUE(zun::platform::RunMainQueueUntil([&] { return pOutcome->m_done; }, 30s));
        return *pOutcome;
    }

    static MobileHttpRequest Get(const std::string& path, MobileHttpReply reply)
    {
        MobileHttpRequest request;
        request.m_url = s_pServer->GetBaseUrl() + path;
        request.m_reply = reply;
        return request;
    }

    static LoopbackHttpServer* s_pServer;
    static TemporaryDirectory* s_pDirectory;
};
LoopbackHttpServer* MobileHttpClientTest::s_pServer = nullptr;
TemporaryDirectory* MobileHttpClientTest::s_pDirectory = nullptr;

TEST_F(MobileHttpClientTest, RepliesAreJudgedByStatusContentTypeAndBody)
{
    struct Case {
        const char* m_name;
        std::string m_path;
        MobileHttpReply m_reply;
        std::optional<int64_t> m_error;
        bool m_hasJson;
    };
    const std::vector<Case> cases = {
        {"json object", "/json?type=application/json&body=%7B%22a%22%3A1%7D", MobileHttpReply::JSON, std::nullopt, true},
        {"json array", "/json?type=text/json&body=%5B1%5D", MobileHttpReply::JSON, std::nullopt, true},
        {"empty json body", "/json?type=application/json", MobileHttpReply::JSON, std::nullopt, false},
        {"json type with charset", "/json?type=application/json%3B%20charset%3Dutf-8&body=%7B%7D",
         MobileHttpReply::JSON, std::nullopt, true},
        {"plain text refused as json", "/json?type=text/plain&body=%7B%7D", MobileHttpReply::JSON,
         MobileHttpClient::ERROR_UNACCEPTABLE_CONTENT_TYPE, false},
        {"plain text taken by any type", "/json?type=text/plain&body=%7B%7D", MobileHttpReply::JSON_ANY_TYPE,
         std::nullopt, true},
        {"no type taken by any type", "/json?body=%7B%7D", MobileHttpReply::JSON_ANY_TYPE, std::nullopt, true},
        {"bad json", "/json?type=application/json&body=%7B", MobileHttpReply::JSON,
         MobileHttpClient::ERROR_CANNOT_PARSE, false},
        {"trailing bytes", "/json?type=application/json&body=%7B%7Dx", MobileHttpReply::JSON,
         MobileHttpClient::ERROR_CANNOT_PARSE, false},
        {"a bare number is no document", "/json?type=application/json&body=7", MobileHttpReply::JSON,
         MobileHttpClient::ERROR_CANNOT_PARSE, false},
        {"status 404", "/status/404", MobileHttpReply::DATA, MobileHttpClient::ERROR_BAD_SERVER_RESPONSE, false},
        {"redirects are not followed", "/redirect/302?to=%2Fok", MobileHttpReply::DATA,
         MobileHttpClient::ERROR_BAD_SERVER_RESPONSE, false},
        {"data as it came", "/ok", MobileHttpReply::DATA, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        const Outcome outcome = Run(Get(c.m_path, c.m_reply));
        EXPECT_TRUE(outcome.m_onMainThread);
        EXPECT_EQ(outcome.m_errorCode, c.m_error);
        EXPECT_EQ(outcome.m_hasJson, c.m_hasJson);
    }
    const Outcome notFound = Run(Get("/status/404", MobileHttpReply::DATA));
    EXPECT_EQ(notFound.m_errorStatus, "404");
    EXPECT_EQ(notFound.m_body, "status 404") << "a refusal's body stays readable";
}

TEST_F(MobileHttpClientTest, OnlyHttpsAddressesAreAsked)
{
    const size_t before = s_pServer->GetRequestCount();
    const std::string plain = "http://127.0.0.1:" + std::to_string(s_pServer->GetPort()) + "/ok";
    MobileHttpRequest request;
    request.m_url = plain;
    EXPECT_EQ(Run(std::move(request)).m_errorCode, MobileHttpClient::ERROR_INSECURE_URL);
    MobileHttpRequest garbage;
    garbage.m_url = "not a url";
    EXPECT_EQ(Run(std::move(garbage)).m_errorCode, MobileHttpClient::ERROR_BAD_URL);
    EXPECT_EQ(s_pServer->GetRequestCount(), before);
}

TEST_F(MobileHttpClientTest, AnUntrustedPeerARefusedConnectionAStallAndAnOversizedReplyFail)
{
    zun::HTTPRequest::ApplySettings({});
    EXPECT_EQ(Run(Get("/ok", MobileHttpReply::DATA)).m_errorCode, MobileHttpClient::ERROR_CANNOT_CONNECT)
        << "the peer's certificate is not trusted by the system's authorities";
    SetUp();

    MobileHttpRequest refused;
    refused.m_url = "https://127.0.0.1:1/ok";
    EXPECT_EQ(Run(std::move(refused)).m_errorCode, MobileHttpClient::ERROR_CANNOT_CONNECT);

    MobileHttpClient::Settings settings;
    settings.m_maxResponseBytes = 1024;
    MobileHttpClient::ApplySettings(settings);
    EXPECT_EQ(Run(Get("/big", MobileHttpReply::JSON)).m_errorCode, MobileHttpClient::ERROR_TOO_LARGE);

    settings = {};
    settings.m_timeLimitSeconds = 1;
    MobileHttpClient::ApplySettings(settings);
    const Outcome stalled = Run(Get("/stall?ms=5000", MobileHttpReply::DATA));
    EXPECT_EQ(stalled.m_errorCode, MobileHttpClient::ERROR_TIMED_OUT);
}

} // namespace
