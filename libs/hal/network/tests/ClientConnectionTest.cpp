#include "libs/hal/network/ClientConnection.h"

#include "libs/hal/network/PingService.h"
#include "libs/hal/network/tests/SocketTestSupport.h"
#include "tests/support/LoopbackTcpPeer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <netinet/tcp.h>
#include <vector>

namespace {

using zun::ClientConnection;
using zun::ConnectionStatistics;
using zun::PingService;
using zun::test::LoopbackTcpPeer;
using namespace zun::test;

// The archive queue's sizes.
constexpr int32_t RING = 4194304;
constexpr uint32_t SEND_CAPACITY = 10240;
constexpr int32_t SOCKET_RECEIVE = 1048576;
constexpr int32_t SOCKET_SEND = 8192;

int32_t FixedProbe(const zun::IPAddress&, int32_t)
{
    return 12;
}

class ClientConnectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        PingService::StopProcessService();
        PingService::SetProcessProbe(&FixedProbe);
    }
    void TearDown() override
    {
        PingService::StopProcessService();
        PingService::SetProcessProbe(nullptr);
    }

    static std::unique_ptr<ClientConnection> Open(const std::string& address, int32_t ring = RING,
                                                  bool buffered = true)
    {
        return std::make_unique<ClientConnection>(address.c_str(), ring, SEND_CAPACITY, SOCKET_RECEIVE, SOCKET_SEND,
                                                  buffered);
    }

    // Reads until `count` bytes have come, in pieces of `piece`.
    static std::vector<uint8_t> ReadAll(ClientConnection& connection, size_t count, uint32_t piece)
    {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> buffer(piece);
        WaitUntil([&] {
            const uint32_t got = connection.Read(buffer.data(), piece);
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
            return bytes.size() >= count || connection.GetState() == ClientConnection::STATE_CLOSED;
        });
        return bytes;
    }
};

TEST_F(ClientConnectionTest, UnresolvedAddressLeavesItClosedWithoutAPingService)
{
    ClientConnection connection(":80", RING, SEND_CAPACITY, SOCKET_RECEIVE, SOCKET_SEND, true);
    EXPECT_EQ(connection.GetState(), ClientConnection::STATE_CLOSED);
    EXPECT_FALSE(PingService::GetProcessService());
    uint8_t byte = 0;
    EXPECT_EQ(connection.Send(&byte, 1), 0u);
    EXPECT_EQ(connection.Read(&byte, 1), 0u);
}

TEST_F(ClientConnectionTest, RefusedConnectKeepsTheError)
{
    auto connection = Open("127.0.0.1:" + std::to_string(ClosedPort()));
    EXPECT_EQ(connection->GetState(), ClientConnection::STATE_CLOSED);
    EXPECT_EQ(connection->GetLastError(), ECONNREFUSED);
    EXPECT_FALSE(PingService::GetProcessService());
}

TEST_F(ClientConnectionTest, ConnectsWithTheSocketOptionsAndStartsThePingService)
{
    LoopbackTcpPeer peer;
    auto connection = Open(peer.GetAddress());
    ASSERT_EQ(connection->GetState(), ClientConnection::STATE_CONNECTED);
    EXPECT_EQ(connection->GetRingCapacity(), static_cast<uint32_t>(RING));
    EXPECT_TRUE(PingService::GetProcessService());
    EXPECT_EQ(connection->GetPing(), -1);

    const int descriptor = connection->GetSocket().GetDescriptor();
    int value = 0;
    socklen_t size = sizeof(value);
    getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &value, &size);
    EXPECT_EQ(value, 1);
    // The system doubles what it is given, for its own bookkeeping.
    getsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &value, &size);
    EXPECT_GE(value, SOCKET_RECEIVE);
    getsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &value, &size);
    EXPECT_GE(value, SOCKET_SEND);
    EXPECT_LT(value, 4 * SOCKET_SEND);
}

TEST_F(ClientConnectionTest, ReadsNeverWait)
{
    LoopbackTcpPeer peer;
    peer.Stall();
    auto connection = Open(peer.GetAddress());
    uint8_t bytes[16];
    EXPECT_EQ(connection->Read(bytes, sizeof(bytes)), 0u);
    EXPECT_EQ(connection->GetState(), ClientConnection::STATE_CONNECTED);
}

TEST_F(ClientConnectionTest, RingCounts)
{
    LoopbackTcpPeer peer;
    peer.Send(LoopbackTcpPeer::Pattern(100));
    auto connection = Open(peer.GetAddress());
    ASSERT_TRUE(WaitUntil([&] { return connection->GetSocket().GetAvailableBytes(nullptr) == 100; }));

    const ConnectionStatistics before = ClientConnection::GetStatistics();
    uint8_t bytes[100];
    EXPECT_EQ(connection->Read(bytes, 40), 40u);
    EXPECT_EQ(connection->GetRingCount(), 60u);
    EXPECT_EQ(ClientConnection::GetStatistics().m_lastAvailable, 100u);
    EXPECT_EQ(connection->Read(bytes + 40, 100), 60u);
    EXPECT_EQ(connection->GetRingCount(), 0u);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 100), LoopbackTcpPeer::Pattern(100));
    EXPECT_EQ(connection->Read(bytes, 10), 0u);

    const ConnectionStatistics after = ClientConnection::GetStatistics();
    EXPECT_EQ(after.m_readCalls - before.m_readCalls, 3u);
    EXPECT_EQ(after.m_bytesRead - before.m_bytesRead, 100u);
}

// A ring of 64 bytes: the data wraps around its end many times, and the
// ring never takes more than it has room for.
TEST_F(ClientConnectionTest, SmallRingWrapsAndKeepsTheOrder)
{
    constexpr size_t SIZE = 5000;
    LoopbackTcpPeer peer;
    peer.Send(LoopbackTcpPeer::Pattern(SIZE));
    auto connection = Open(peer.GetAddress(), 64);
    ASSERT_TRUE(WaitUntil([&] { return connection->GetSocket().GetAvailableBytes(nullptr) == SIZE; }));
    std::vector<uint8_t> bytes;
    uint8_t buffer[50];
    for (uint32_t piece = 1; bytes.size() < SIZE; piece = piece % 50 + 7) {
        const uint32_t got = connection->Read(buffer, std::min<uint32_t>(piece, 50));
        ASSERT_GT(got, 0u);
        ASSERT_LE(connection->GetRingCount(), 64u);
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    EXPECT_EQ(bytes, LoopbackTcpPeer::Pattern(SIZE));
}

TEST_F(ClientConnectionTest, PeerCloseIsSeenByARead)
{
    LoopbackTcpPeer peer;
    peer.Send({1, 2, 3});
    peer.Close();
    auto connection = Open(peer.GetAddress());
    // Everything sent before the close arrives first.
    const std::vector<uint8_t> bytes = ReadAll(*connection, 3, 16);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(WaitUntil([&] {
        uint8_t byte;
        connection->Read(&byte, 1);
        return connection->GetState() == ClientConnection::STATE_CLOSED;
    }));
    EXPECT_FALSE(connection->GetSocket().IsOpen());
    uint8_t byte = 0;
    EXPECT_EQ(connection->Send(&byte, 1), 0u);
}

TEST_F(ClientConnectionTest, BufferedSendsWaitForFlushAndRefuseWhatDoesNotFit)
{
    LoopbackTcpPeer peer;
    peer.Receive(SEND_CAPACITY + 100);
    auto connection = Open(peer.GetAddress());
    const std::vector<uint8_t> bytes = LoopbackTcpPeer::Pattern(SEND_CAPACITY + 100);

    EXPECT_EQ(connection->Send(bytes.data(), 100), 100u);
    EXPECT_EQ(connection->GetPendingSendBytes(), 100u);
    // 10240 more would overflow by 100: refused whole, nothing taken.
    EXPECT_EQ(connection->Send(bytes.data() + 100, SEND_CAPACITY), 0u);
    EXPECT_EQ(connection->GetPendingSendBytes(), 100u);
    EXPECT_EQ(connection->GetState(), ClientConnection::STATE_CONNECTED);

    const ConnectionStatistics before = ClientConnection::GetStatistics();
    connection->Flush();
    EXPECT_EQ(connection->GetPendingSendBytes(), 0u);
    const ConnectionStatistics after = ClientConnection::GetStatistics();
    EXPECT_EQ(after.m_sendCalls - before.m_sendCalls, 1u);
    EXPECT_EQ(after.m_bytesSent - before.m_bytesSent, 100u);

    EXPECT_EQ(connection->Send(bytes.data() + 100, SEND_CAPACITY), SEND_CAPACITY);
    connection->Flush();
    ASSERT_TRUE(peer.WaitReceived(bytes.size()));
    EXPECT_EQ(peer.GetReceived(), bytes);
}

// Flushes far larger than the socket's send buffer, from a thread hit by
// signals: the system takes each in pieces, and all of it must go out.
TEST_F(ClientConnectionTest, FlushSendsEverythingGathered)
{
    constexpr uint32_t CAPACITY = 1024 * 1024;
    constexpr int ROUNDS = 4;
    InstallInterruptingSignal();
    LoopbackTcpPeer::Options options;
    options.m_receiveBufferSize = 4096;
    LoopbackTcpPeer peer(options);
    peer.Receive(CAPACITY * ROUNDS);
    ClientConnection connection(peer.GetAddress().c_str(), RING, CAPACITY, SOCKET_RECEIVE, SOCKET_SEND, true);
    const std::vector<uint8_t> bytes = LoopbackTcpPeer::Pattern(CAPACITY * ROUNDS);

    std::atomic<bool> done{false};
    const int before = g_interruptions.load();
    std::thread flusher([&] {
        for (int round = 0; round < ROUNDS; ++round) {
            EXPECT_EQ(connection.Send(bytes.data() + round * CAPACITY, CAPACITY), CAPACITY);
            connection.Flush();
            EXPECT_EQ(connection.GetState(), ClientConnection::STATE_CONNECTED);
        }
        done = true;
    });
    {
        Interrupter interrupter(flusher.native_handle(), done);
        flusher.join();
    }
    EXPECT_GT(g_interruptions.load(), before);
    ASSERT_TRUE(peer.WaitReceived(bytes.size()));
    EXPECT_TRUE(peer.GetReceived() == bytes);
}

TEST_F(ClientConnectionTest, FailedFlushClosesTheConnection)
{
    LoopbackTcpPeer peer;
    peer.Close();
    auto connection = Open(peer.GetAddress());
    ASSERT_TRUE(peer.WaitIdle());
    const uint8_t bytes[64] = {};
    // The first bytes may still be taken by the system; the reset that
    // answers them fails a later flush.
    ASSERT_TRUE(WaitUntil([&] {
        connection->Send(bytes, sizeof(bytes));
        connection->Flush();
        return connection->GetState() == ClientConnection::STATE_CLOSED;
    }));
    EXPECT_NE(connection->GetLastError(), 0);
    EXPECT_EQ(connection->GetPendingSendBytes(), 0u);
}

TEST_F(ClientConnectionTest, UnbufferedSendsGoAtOnce)
{
    LoopbackTcpPeer peer;
    peer.Receive(5);
    auto connection = Open(peer.GetAddress(), RING, false);
    const uint8_t bytes[5] = {9, 8, 7, 6, 5};
    EXPECT_EQ(connection->Send(bytes, 5), 5u);
    EXPECT_EQ(connection->GetPendingSendBytes(), 0u);
    ASSERT_TRUE(peer.WaitReceived(5));
    EXPECT_EQ(peer.GetReceived(), std::vector<uint8_t>(bytes, bytes + 5));
}

TEST_F(ClientConnectionTest, FlushRefreshesThePing)
{
    LoopbackTcpPeer peer;
    auto connection = Open(peer.GetAddress());
    EXPECT_EQ(connection->GetPing(), -1);
    ASSERT_TRUE(WaitUntil([&] {
        connection->Flush();
        return connection->GetPing() == 12;
    }));
}

TEST_F(ClientConnectionTest, DestroyingOneConnectionStopsThePingServiceForAll)
{
    LoopbackTcpPeer firstPeer;
    LoopbackTcpPeer secondPeer;
    LoopbackTcpPeer thirdPeer;
    auto first = Open(firstPeer.GetAddress());
    auto second = Open(secondPeer.GetAddress());
    vmk::shared_ptr<PingService> service = PingService::GetProcessService();
    ASSERT_TRUE(service);
    ASSERT_TRUE(WaitUntil([&] {
        second->Flush();
        return second->GetPing() == 12;
    }));

    first.reset();
    EXPECT_TRUE(service->IsStopping());
    EXPECT_FALSE(PingService::GetProcessService());
    second->Flush();
    EXPECT_EQ(second->GetPing(), -1);

    auto third = Open(thirdPeer.GetAddress());
    vmk::shared_ptr<PingService> next = PingService::GetProcessService();
    ASSERT_TRUE(next);
    EXPECT_NE(next.get(), service.get());
    EXPECT_FALSE(next->IsStopping());
}

TEST_F(ClientConnectionTest, RingSizesZeroAndNone)
{
    LoopbackTcpPeer peer;
    peer.Send({1, 2, 3});
    auto empty = Open(peer.GetAddress(), 0);
    uint8_t byte = 0;
    EXPECT_EQ(empty->Read(&byte, 1), 0u);

    auto none = Open(peer.GetAddress(), ClientConnection::NO_RING);
    EXPECT_DEATH(none->Read(&byte, 1), "c.size\\(\\) >= 1");
}

} // namespace
