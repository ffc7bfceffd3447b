// The HTTP queue against the loopback HTTP server's engine content route:
// the URL it asks for, which answers count as success, the cap on held
// requests and the trailing zero bytes of a group body.

#include "libs/xr4/network/Xr4HTTPQueue.h"

#include "libs/constants/Priority.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/contentserver/EngineContentServer.h"
#include "tests/support/contentserver/EngineHttpContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Priority;
using zun::Xr4HTTPQueue;
using zun::testcontent::Bytes;
using zun::testcontent::BytesOf;
using zun::testcontent::EngineContentServer;
using zun::testcontent::EngineHttpContent;
using zun::testing_support::LoopbackHttpServer;

struct Outcome {
    int32_t archive = 0;
    int32_t group = 0;
    bool urgent = false;
    bool success = false;
    Bytes body;
    Bytes userData;
};

class Xr4HTTPQueueTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_http.Start()); }
    // The route's handler must not outlive the route.
    void TearDown() override { m_http.Stop(); }

    std::unique_ptr<Xr4HTTPQueue> MakeQueue(uint32_t timeLimitSeconds = 10)
    {
        Xr4HTTPQueue::Settings settings;
        settings.m_timeLimitSeconds = timeLimitSeconds;
        return std::make_unique<Xr4HTTPQueue>(m_http.GetBaseUrl().c_str(), settings);
    }

    bool Add(Xr4HTTPQueue& queue, uint32_t archive, uint32_t group, int32_t crc = 0, int32_t version = 0,
             int32_t trailing = 2, const Priority* pPriority = Priority::HIGH, Bytes userData = {})
    {
        vmk::vector<uint8_t> data(userData.begin(), userData.end());
        return queue.AddRequest(
            archive, group, crc, version, trailing, true,
            [this](int32_t a, int32_t g, const vmk::vector<uint8_t>& body, vmk::vector<uint8_t>& user, bool u) {
                m_outcomes.push_back({a, g, u, true, Bytes(body.begin(), body.end()), Bytes(user.begin(), user.end())});
            },
            [this](int32_t a, int32_t g, bool u) { m_outcomes.push_back({a, g, u, false, {}, {}}); }, std::move(data),
            pPriority);
    }

    bool UpdateUntil(Xr4HTTPQueue& queue, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            queue.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    LoopbackHttpServer m_http;
    EngineContentServer m_content;
    EngineHttpContent m_route{m_http, m_content};
    std::vector<Outcome> m_outcomes;
};

TEST(Xr4HTTPQueueUrl, ParametersInTheirOrderAndSigns)
{
    const vmk::string base = "http://127.0.0.1:8080/content";
    EXPECT_EQ(Xr4HTTPQueue::FormatUrl(base, 2, 7, 0, 0), base + "/ms?m=0&a=2&k=920&g=7&c=0&v=0");
    EXPECT_EQ(Xr4HTTPQueue::FormatUrl(base, 255, 255, int32_t(0xFFFFFFFF), -3),
              base + "/ms?m=0&a=255&k=920&g=255&c=-1&v=-3");
    EXPECT_EQ(Xr4HTTPQueue::FormatUrl(base, 61, 4000000000u, 123456789, 2147483647),
              base + "/ms?m=0&a=61&k=920&g=4000000000&c=123456789&v=2147483647");
}

TEST_F(Xr4HTTPQueueTest, AGroupBodyArrivesWithTwoTrailingZeros)
{
    const Bytes container = zun::testcontent::WriteContainer(zun::testcontent::Compression::STORED, BytesOf("group"));
    m_content.SetContainer(2, 7, container);
    auto queue = MakeQueue();
    ASSERT_TRUE(Add(*queue, 2, 7, int32_t(0xFFFFFFFF), 12, 2, Priority::HIGH, {1, 2, 3}));
    ASSERT_TRUE(UpdateUntil(*queue, [&] { return !m_outcomes.empty(); }));
    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_TRUE(m_outcomes[0].success);
    Bytes expected = container;
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(m_outcomes[0].body, expected);
    EXPECT_EQ(m_outcomes[0].userData, (Bytes{1, 2, 3}));
    ASSERT_EQ(m_route.GetSeen().size(), 1u);
    EXPECT_EQ(m_route.GetSeen()[0].target, "/ms?m=0&a=2&k=920&g=7&c=-1&v=12");
    EXPECT_EQ(queue->GetHeldCount(), 0u);
}

// Only a 2xx answer whose content type is exactly the octet stream counts.
TEST_F(Xr4HTTPQueueTest, AnswersOtherThanAnOctetStreamFail)
{
    struct Case {
        const char* name;
        EngineHttpContent::Answer answer;
        bool success;
    };
    const auto answer = [](int status, std::optional<std::string> type) {
        EngineHttpContent::Answer a;
        a.status = status;
        a.contentType = std::move(type);
        return a;
    };
    const std::vector<Case> cases = {
        {"octet stream", answer(200, "application/octet-stream"), true},
        {"with a character set", answer(200, "application/octet-stream; charset=binary"), false},
        {"other type", answer(200, "text/plain"), false},
        {"upper case", answer(200, "Application/Octet-Stream"), false},
        {"no content type", answer(200, std::nullopt), false},
        {"server error", answer(500, "application/octet-stream"), false},
        {"not found", answer(404, "application/octet-stream"), false},
        {"redirect", answer(302, std::nullopt), false},
    };
    m_content.SetContainer(1, 1, BytesOf("bytes"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_outcomes.clear();
        m_route.SetDefaultAnswer(c.answer);
        auto queue = MakeQueue();
        ASSERT_TRUE(Add(*queue, 1, 1));
        ASSERT_TRUE(UpdateUntil(*queue, [&] { return !m_outcomes.empty(); }));
        ASSERT_EQ(m_outcomes.size(), 1u);
        EXPECT_EQ(m_outcomes[0].success, c.success);
        EXPECT_EQ(m_outcomes[0].archive, 1);
        EXPECT_EQ(m_outcomes[0].group, 1);
        EXPECT_TRUE(m_outcomes[0].urgent);
    }
}

TEST_F(Xr4HTTPQueueTest, TwentyRequestsAreHeldAtMost)
{
    for (uint32_t group = 0; group < 25; ++group) {
        m_content.SetContainer(1, int32_t(group), BytesOf("g"));
    }
    auto queue = MakeQueue();
    for (uint32_t group = 0; group < Xr4HTTPQueue::MAX_HELD; ++group) {
        ASSERT_TRUE(Add(*queue, 1, group));
    }
    EXPECT_FALSE(Add(*queue, 1, 20));
    queue->Update();
    EXPECT_EQ(queue->GetHeldCount(), 20u);
    EXPECT_EQ(queue->GetSlotCount(), 20u) << "slots grow one at a time";
    EXPECT_FALSE(Add(*queue, 1, 20)) << "in flight counts too";
    ASSERT_TRUE(UpdateUntil(*queue, [&] { return !m_outcomes.empty(); }));
    EXPECT_TRUE(Add(*queue, 1, 20));
    ASSERT_TRUE(UpdateUntil(*queue, [&] { return m_outcomes.size() == 21; }));
    for (const Outcome& outcome : m_outcomes) {
        EXPECT_TRUE(outcome.success);
    }
}

// A waiting request asked for again with a more urgent priority is replaced
// without a word; a request in flight is asked for again.
TEST_F(Xr4HTTPQueueTest, AMoreUrgentRepeatReplacesTheWaitingRequest)
{
    m_content.SetContainer(1, 3, BytesOf("three"));
    auto queue = MakeQueue();
    ASSERT_TRUE(Add(*queue, 1, 3, 0, 0, 2, Priority::LOW, {1}));
    ASSERT_TRUE(Add(*queue, 1, 3, 0, 0, 2, Priority::URGENT, {2}));
    EXPECT_EQ(queue->GetHeldCount(), 1u);
    queue->Update();
    ASSERT_TRUE(Add(*queue, 1, 3, 0, 0, 2, Priority::LOW, {3}));
    EXPECT_EQ(queue->GetHeldCount(), 2u);
    ASSERT_TRUE(UpdateUntil(*queue, [&] { return m_outcomes.size() == 2; }));
    std::vector<Bytes> userData = {m_outcomes[0].userData, m_outcomes[1].userData};
    std::sort(userData.begin(), userData.end());
    EXPECT_EQ(userData, (std::vector<Bytes>{{2}, {3}}));
}

TEST_F(Xr4HTTPQueueTest, ATransferThatTakesTooLongFails)
{
    m_content.SetContainer(1, 1, BytesOf("slow"));
    EngineHttpContent::Answer slow;
    slow.delayMs = 4000;
    m_route.SetAnswer(1, 1, slow);
    auto queue = MakeQueue(1);
    ASSERT_TRUE(Add(*queue, 1, 1));
    ASSERT_TRUE(UpdateUntil(*queue, [&] { return !m_outcomes.empty(); }));
    EXPECT_FALSE(m_outcomes[0].success);
}

TEST_F(Xr4HTTPQueueTest, DestroyingTheQueueRunsNoCallback)
{
    m_content.SetContainer(1, 1, BytesOf("x"));
    auto queue = MakeQueue();
    ASSERT_TRUE(Add(*queue, 1, 1));
    queue->Update();
    queue.reset();
    EXPECT_TRUE(m_outcomes.empty());
}

} // namespace
