// The TCP queue over a real connection to the engine content server on
// loopback: large containers in blocks, urgent replies between the blocks of
// a prefetch, and a server that misbehaves or goes away.

#include "libs/xr4/network/Xr4NetQueue.h"

#include "libs/constants/Priority.h"
#include "libs/hal/network/ClientConnection.h"
#include "libs/xr4/Xr4Log.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/contentserver/EngineContentServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::ClientConnection;
using zun::Priority;
using zun::Xr4NetQueue;
using zun::testcontent::Bytes;
using zun::testcontent::Compression;
using zun::testcontent::EngineContentServer;
using zun::testcontent::SampleContent;
using zun::testcontent::WriteContainer;

void Quiet(const char*)
{
}

Bytes ServedContainer(size_t size, uint32_t seed)
{
    return WriteContainer(Compression::STORED, SampleContent(size - 5, seed));
}

struct ServedReply {
    int32_t archive = 0;
    int32_t group = 0;
    bool urgent = false;
    Bytes container;
};

class Xr4NetQueueLoopbackTest : public testing::Test {
protected:
    void SetUp() override { m_previousSink = zun::SetXr4LogSink(&Quiet); }
    void TearDown() override { zun::SetXr4LogSink(m_previousSink); }

    // Connects and takes the accept byte of an empty handshake, as the
    // worker does before it hands the connection over. The connection
    // before is closed first: the server serves one at a time.
    vmk::shared_ptr<ClientConnection> Connect()
    {
        if (m_connection) {
            m_connection->Close();
        }
        const std::string address = m_server.GetAddress();
        auto connection =
            vmk::make_shared<ClientConnection>(address.c_str(), 4 << 20, 10240, 1 << 20, 8192, true);
        EXPECT_EQ(connection->GetState(), ClientConnection::STATE_CONNECTED);
        uint8_t accept = 0xFF;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (connection->Read(&accept, 1) == 0 && std::chrono::steady_clock::now() < deadline &&
               connection->GetState() == ClientConnection::STATE_CONNECTED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(accept, 0);
        m_connection = connection;
        return connection;
    }

    void Add(int32_t archive, int32_t group, bool urgent, const Priority* pPriority = Priority::HIGH)
    {
        vmk::vector<uint8_t> none;
        ASSERT_TRUE(m_queue.AddRequest(
            archive, group, 2, urgent,
            [this](int32_t a, int32_t g, vmk::shared_ptr<CheckedPacket>& reply, vmk::vector<uint8_t>&, bool u) {
                m_deliveries.push_back({a, g, u, Bytes(reply->GetData(), reply->GetData() + reply->GetPos())});
            },
            std::move(none), pPriority));
    }

    // Updates until `done`; false when the deadline passed first. Notes
    // whether any Update answered false.
    bool UpdateUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            if (!m_queue.Update()) {
                m_sawFalse = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    zun::Xr4LogSink m_previousSink = nullptr;
    EngineContentServer m_server;
    Xr4NetQueue m_queue;
    std::vector<ServedReply> m_deliveries;
    bool m_sawFalse = false;
    vmk::shared_ptr<ClientConnection> m_connection;
};

TEST_F(Xr4NetQueueLoopbackTest, A250000ByteContainerComesInThreeBlocks)
{
    const Bytes container = ServedContainer(250000, 1);
    m_server.SetContainer(3, 9, container);
    Add(3, 9, true);
    m_queue.SetConnection(Connect(), false);
    ASSERT_TRUE(UpdateUntil([&] { return !m_deliveries.empty(); }));
    ASSERT_EQ(m_deliveries.size(), 1u);
    EXPECT_EQ(m_deliveries[0].container, container);
    // The server records a block after sending it, so the client can hold
    // the whole container a moment before the last block is recorded.
    ASSERT_TRUE(UpdateUntil([&] { return m_server.GetBlockOrder().size() >= 3; }));
    EXPECT_EQ(m_server.GetBlockOrder(), (std::vector<std::pair<int32_t, int32_t>>(3, {3, 9})));
    EXPECT_FALSE(m_sawFalse);

    // The server saw the init and state blocks first.
    const std::vector<Bytes> control = m_server.GetControlMessages();
    ASSERT_EQ(control.size(), 2u);
    EXPECT_EQ(control[0], (Bytes{6, 0, 0, 5, 0, 0, 3, 0x98, 0, 0}));
    EXPECT_EQ(control[1], (Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The server breaks off a prefetch reply after one block for an urgent
// request, answers it whole, then finishes the prefetch.
TEST_F(Xr4NetQueueLoopbackTest, AnUrgentReplyComesBetweenTheBlocksOfAPrefetch)
{
    const Bytes prefetch = ServedContainer(300000, 2);
    const Bytes urgent = ServedContainer(150000, 3);
    m_server.SetContainer(4, 1, prefetch);
    m_server.SetContainer(4, 2, urgent);
    m_server.PreemptReply(4, 1, 1, 4, 2);
    Add(4, 1, false, Priority::LOW);
    m_queue.SetConnection(Connect(), false);
    ASSERT_TRUE(UpdateUntil([&] { return m_server.GetBlockOrder().size() == 1; }));
    Add(4, 2, true, Priority::URGENT);
    ASSERT_TRUE(UpdateUntil([&] { return m_deliveries.size() == 2; }));
    EXPECT_EQ(m_deliveries[0].group, 2);
    EXPECT_EQ(m_deliveries[0].container, urgent);
    EXPECT_EQ(m_deliveries[1].group, 1);
    EXPECT_FALSE(m_deliveries[1].urgent);
    EXPECT_EQ(m_deliveries[1].container, prefetch);
    ASSERT_TRUE(UpdateUntil([&] { return m_server.GetBlockOrder().size() >= 5; }));
    const std::vector<std::pair<int32_t, int32_t>> expected = {{4, 1}, {4, 2}, {4, 2}, {4, 1}, {4, 1}};
    EXPECT_EQ(m_server.GetBlockOrder(), expected);
}

// A server that sends what nobody asked for, a broken container header, or
// goes away in the middle of a reply: the queue closes (or sees the
// connection closed), keeps the request, and gets the group on the next
// connection.
TEST_F(Xr4NetQueueLoopbackTest, AFailedConnectionIsReplacedAndTheRequestServed)
{
    struct Case {
        const char* name;
        std::function<void(EngineContentServer&)> fault;
    };
    const std::vector<Case> cases = {
        {"unknown key", [](EngineContentServer& s) { s.SendUnaskedReply(3, 99); }},
        {"bad container type", [](EngineContentServer& s) { s.BadContainerType(3, 9); }},
        {"negative length", [](EngineContentServer& s) { s.DeclareLength(3, 9, 0x80000010u); }},
        {"peer closes mid-reply", [](EngineContentServer& s) { s.CloseMidReply(3, 9, 120000); }},
    };
    const Bytes container = ServedContainer(200000, 4);
    m_server.SetContainer(3, 9, container);
    int connections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_deliveries.clear();
        m_sawFalse = false;
        c.fault(m_server);
        Add(3, 9, true);
        m_queue.SetConnection(Connect(), false);
        ++connections;
        ASSERT_TRUE(UpdateUntil([&] { return m_sawFalse; }));
        EXPECT_TRUE(m_deliveries.empty());
        EXPECT_FALSE(m_queue.IsConnectionOpen());

        m_queue.SetConnection(Connect(), false);
        ++connections;
        ASSERT_TRUE(UpdateUntil([&] { return !m_deliveries.empty(); }));
        EXPECT_EQ(m_deliveries[0].container, container);
        EXPECT_EQ(m_server.GetConnectionCount(), connections);
    }
}

} // namespace
