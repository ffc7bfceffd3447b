// The connection timing report's numbers and message, and the user-id link.

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "projects/etclient/state/ConnectionTimingReport.h"
#include "projects/etclient/state/UserIdLinkExpander.h"
#include "tests/support/gamepeer/PeerIsaac.h"

#include <gtest/gtest.h>

#include <vector>

namespace zun {
namespace {

using Bytes = std::vector<uint8_t>;

int64_t g_now = 0;
int64_t Now()
{
    return g_now;
}

constexpr uint32_t REPORT_SEED[4] = {5, 6, 7, 8};

class ConnectionTimingReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        g_now = 1000000;
    }
    void TearDown() override { EXPECT_EQ(tidemark::PacketPool::GetHandedOut(1), 0); }

    // The payload of the report message as the server reads it.
    Bytes Take()
    {
        auto message = m_report.TakeMessage(&m_cipher);
        if (!message) {
            return {};
        }
        const uint8_t* pBytes = message->p.GetData();
        EXPECT_EQ((pBytes[0] - m_peerCipher.Next()) & 0xFF, static_cast<uint32_t>(CLIENT_MESSAGE_CONNECTION_TIMING));
        EXPECT_EQ(pBytes[1], ConnectionTimingReport::PAYLOAD_SIZE);
        EXPECT_EQ(message->p.GetPos(), 2u + ConnectionTimingReport::PAYLOAD_SIZE);
        return Bytes(pBytes + 2, pBytes + message->p.GetPos());
    }

    static Bytes Numbers(std::initializer_list<uint16_t> values)
    {
        Bytes bytes;
        for (const uint16_t value : values) {
            bytes.push_back(static_cast<uint8_t>(value >> 8));
            bytes.push_back(static_cast<uint8_t>(value));
        }
        return bytes;
    }

    ConnectionTimingReport m_report{&Now};
    IsaacRandom m_cipher{REPORT_SEED};
    test::PeerIsaac m_peerCipher{REPORT_SEED};
};

TEST_F(ConnectionTimingReportTest, ReportsAttemptAndSilenceInTensOfMilliseconds)
{
    EXPECT_TRUE(Take().empty());

    m_report.Start(ConnectionTimingReport::REASON_TITLE_LOGIN);
    g_now += 12345;
    m_report.Finish();
    EXPECT_TRUE(m_report.IsPending());
    EXPECT_EQ(Take(), Numbers({0, 1234, 0, 20, 0, 1, 0}));
    EXPECT_FALSE(m_report.IsPending());
    EXPECT_TRUE(Take().empty());

    // A loss after 700000 ms of silence, then a reconnection.
    m_report.MarkServerMessage();
    g_now += 700000;
    m_report.StopIdleTimer();
    m_report.Start(ConnectionTimingReport::REASON_RECONNECT);
    g_now += 999;
    m_report.Finish();
    EXPECT_EQ(Take(), Numbers({4464, 99, 0, 40, 0, 2, 0}));

    // A second login without a loss repeats the silence; the idle timer
    // stopped again without a message changes nothing.
    m_report.StopIdleTimer();
    m_report.Start(ConnectionTimingReport::REASON_SERVER_ORDER);
    g_now += 50;
    m_report.Finish();
    EXPECT_EQ(Take(), Numbers({4464, 5, 0, 45, 0, 3, 0}));

    // Finishing without a started attempt keeps the last duration.
    m_report.Finish();
    EXPECT_EQ(Take(), Numbers({4464, 5, 0, 45, 0, 4, 0}));
}

TEST(UserIdLinkExpanderTest, ReplacesTheFirstPlaceholder)
{
    int64_t userId = 42;
    const UserIdLinkExpander expander([&] { return userId; });
    struct Case {
        const char* link;
        int64_t userId;
        bool expanded;
        const char* out;
    };
    const Case cases[] = {
        {"page?u=%userid%&b=%userid%", 42, true, "page?u=42&b=%userid%"},
        {"page?u=%userid%", -1, false, "unchanged"},
        {"plain page", -1, true, "plain page"},
        {"%userid", 42, true, "%userid"},
        {"%%userid%%", 7, true, "%7%"},
        {"%userid%", -2, true, "18446744073709551614"},
        {"", 42, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        userId = c.userId;
        vmk::string out = "unchanged";
        EXPECT_EQ(expander.Expand(c.link, out), c.expanded);
        EXPECT_EQ(out, c.out);
    }
}

} // namespace
} // namespace zun
