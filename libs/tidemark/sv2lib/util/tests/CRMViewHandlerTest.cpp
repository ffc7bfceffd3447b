// The CRM view's server actions, addresses and polling. Documents are read
// in directly, or fetched from a loopback server the test starts.

#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"

#include "libs/tidemark/sv2lib/util/InterfaceLog.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using zun::tidemark::CRMViewHandler;

// The behaviour object of a document: the endpoint and its parameters (the
// reader keeps them in name order).
void Read(CRMViewHandler& handler, const std::string& behaviour)
{
    const std::string json = R"({"message":{"behaviour":)" + behaviour + "}}";
    ASSERT_EQ(handler.ReadDocument(json.data(), json.size()), zun::CRMData::STATE_READY);
}

TEST(CRMViewHandler, ServerActionsTakeUpToThreeNumbersAndTheUserId)
{
    struct Case {
        const char* m_behaviour;
        bool m_sendable;
        int32_t m_payloads[3];
    };
    const Case cases[] = {
        {R"({"endpoint":"e","a":5,"user_id":"someone","z":6})", true, {5, 6, 0}},
        {R"({"endpoint":"e","a":1,"b":2,"c":3,"d":4})", false, {1, 2, 3}},
        {R"({"endpoint":"e","a":1,"userid":"x"})", false, {1, 0, 0}},
        {R"({"endpoint":"e"})", true, {0, 0, 0}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.m_behaviour);
        CRMViewHandler handler;
        Read(handler, testCase.m_behaviour);
        EXPECT_EQ(handler.PrepareServerAction(), testCase.m_sendable);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(handler.GetActionPayload(i), testCase.m_payloads[i]) << i;
        }
    }
}

TEST(CRMViewHandler, ServerTargetsByEndpoint)
{
    std::vector<std::string> warnings;
    static std::vector<std::string>* s_pWarnings = nullptr;
    s_pWarnings = &warnings;
    const auto previous = zun::tidemark::SetInterfaceLogSink([](const char* m) { s_pWarnings->emplace_back(m); });
    CRMViewHandler handler;
    Read(handler, R"({"endpoint":"claim"})");
    EXPECT_FALSE(handler.HasServerTargets());
    EXPECT_EQ(handler.GetServerTarget(), -1);
    EXPECT_EQ(warnings.size(), 1u);
    handler.SetServerTarget("other", 4);
    EXPECT_TRUE(handler.HasServerTargets());
    EXPECT_EQ(handler.GetServerTarget(), -1);
    handler.SetServerTarget("claim", 9);
    handler.SetServerTarget("claim", 12);
    EXPECT_EQ(handler.GetServerTarget(), 12);
    handler.SetFont(3, 495);
    EXPECT_EQ(handler.GetFont(3), 495);
    EXPECT_EQ(handler.GetFont(4), -1);
    zun::tidemark::SetInterfaceLogSink(previous);
}

TEST(CRMViewHandler, AddressesReplaceTheFirstPlaceholderOfEachParameter)
{
    struct Case {
        const char* m_behaviour;
        const char* m_url;
    };
    const std::string longText(5000, 'a');
    const std::string longCase = R"({"endpoint":"https://h/%t%","t":")" + longText + R"("})";
    const Case cases[] = {
        {R"({"endpoint":"https://h/%x%/%x%","x":7})", "https://h/7/%x%"},
        {R"({"endpoint":"http://h/?a=%a%&b=%b%","a":"%b%","b":"two"})", "http://h/?a=two&b=%b%"},
        {R"({"endpoint":"HTTPS://h/%n%","n":-3,"unused":"x"})", "HTTPS://h/-3"},
        // Only web addresses, of bounded length, without control characters.
        {R"j({"endpoint":"javascript:alert(%x%)","x":1})j", ""},
        {R"({"endpoint":"file:///etc/passwd"})", ""},
        {R"({"endpoint":"https://h/%t%","t":"a\nb"})", ""},
        {longCase.c_str(), ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.m_behaviour);
        CRMViewHandler handler;
        Read(handler, testCase.m_behaviour);
        EXPECT_EQ(handler.BuildUrl(), testCase.m_url);
    }
}

class PathBuilder : public zun::CRMUrlBuilder {
public:
    explicit PathBuilder(std::string base) : m_base(std::move(base)) {}
    bool BuildUrl(vmk::string& url, const uint8_t* pBytes, uint32_t length) override
    {
        url = m_base.c_str();
        url.append(reinterpret_cast<const char*>(pBytes), length);
        return true;
    }

private:
    std::string m_base;
};

TEST(CRMViewHandler, PollAnswersTrueOnceForEachChangeIntoReady)
{
    zun::testing_support::LoopbackHttpServer server;
    server.SetHandler("/doc", [](const zun::testing_support::HttpTestRequest&) {
        zun::testing_support::HttpTestResponse response;
        response.m_headers = {{"Content-Type", "application/json"}};
        response.m_body = R"({"message":{"behaviour":{"endpoint":"https://h/"}}})";
        return response;
    });
    server.SetHandler("/gone", [](const zun::testing_support::HttpTestRequest&) {
        zun::testing_support::HttpTestResponse response;
        response.m_status = 404;
        return response;
    });
    ASSERT_TRUE(server.Start());
    PathBuilder builder(server.GetBaseUrl());

    CRMViewHandler empty;
    EXPECT_FALSE(empty.Load({}, &builder));
    EXPECT_EQ(server.GetRequestCount(), 0u);

    struct Case {
        const char* m_path;
        int32_t m_finalState;
    };
    for (const Case& testCase : {Case{"/doc", zun::CRMData::STATE_READY},
                                 Case{"/gone", zun::CRMData::STATE_REQUEST_FAILED}}) {
        SCOPED_TRACE(testCase.m_path);
        CRMViewHandler handler;
        EXPECT_EQ(handler.GetLastSeenState(), -1);
        const std::string path = testCase.m_path;
        ASSERT_TRUE(handler.Load(vmk::vector<uint8_t>(path.begin(), path.end()), &builder));
        int trues = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (handler.GetState() != testCase.m_finalState && std::chrono::steady_clock::now() < deadline) {
            trues += handler.Poll() ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        trues += handler.Poll() ? 1 : 0;
        trues += handler.Poll() ? 1 : 0;
        EXPECT_EQ(handler.GetState(), testCase.m_finalState);
        EXPECT_EQ(handler.GetLastSeenState(), testCase.m_finalState);
        EXPECT_EQ(trues, testCase.m_finalState == zun::CRMData::STATE_READY ? 1 : 0);
    }
    server.Stop();
}

} // namespace

namespace {

class HeldUrlBuilder : public zun::CRMUrlBuilder {
public:
    explicit HeldUrlBuilder(std::string url) : m_url(std::move(url)) {}
    bool BuildUrl(vmk::string& url, const uint8_t*, uint32_t) override
    {
        url = m_url.c_str();
        return true;
    }
    std::string m_url;
};

} // namespace

// Scripts drop views whose document is still on its way (a view replaced or
// its component deleted): the view goes at once, ending its request, rather
// than holding the logic thread until the server answers. The server here
// answers only after the view is gone, so a view that waited would never
// return.
TEST(CRMViewHandler, DroppingAViewEndsItsRequestWithoutWaitingForTheServer)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool released = false;
    zun::testing_support::LoopbackHttpServer server;
    server.SetHandler("/held", [&](const zun::testing_support::HttpTestRequest&) {
        std::unique_lock<std::mutex> lock(mutex);
        arrived = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return zun::testing_support::HttpTestResponse{};
    });
    ASSERT_TRUE(server.Start());
    HeldUrlBuilder builder(server.GetBaseUrl() + "/held");
    auto pView = std::make_unique<CRMViewHandler>();
    ASSERT_TRUE(pView->Load(vmk::vector<uint8_t>{'k'}, &builder));
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return arrived; });
    }
    pView = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    server.Stop();
}
