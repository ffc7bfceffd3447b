#include "libs/hal/network/ClientSocket.h"

#include "libs/hal/network/AddressInfo.h"
#include "libs/hal/network/tests/SocketTestSupport.h"
#include "tests/support/LoopbackTcpPeer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

using zun::AddressInfo;
using zun::ClientSocket;
using zun::test::LoopbackTcpPeer;
using namespace zun::test;

TEST(ClientSocket, ConnectRecordsThePeerAndSetsNoDelay)
{
    LoopbackTcpPeer peer;
    ClientSocket socket;
    int error = -1;
    ASSERT_TRUE(ConnectTo(socket, peer.GetAddress(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(socket.IsConnected());
    EXPECT_STREQ(socket.GetAddressText(), "127.0.0.1");
    EXPECT_EQ(socket.GetPort(), peer.GetPort());
    EXPECT_EQ(socket.GetSocketType(), SOCK_STREAM);

    int noDelay = 0;
    socklen_t size = sizeof(noDelay);
    ASSERT_EQ(getsockopt(socket.GetDescriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_EQ(noDelay, 1);

    EXPECT_TRUE(socket.Close(&error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_STREQ(socket.GetAddressText(), "");
    EXPECT_EQ(socket.GetPort(), 0);
    EXPECT_FALSE(socket.Close(&error));
}

// A descriptor connected elsewhere becomes the socket's as after Connect
// (peer, no-delay, I/O limit); what cannot be taken stays the caller's.
TEST(ClientSocket, AdoptTakesAConnectedStreamSocket)
{
    LoopbackTcpPeer peer;
    ClientSocket connected;
    ASSERT_TRUE(ConnectTo(connected, peer.GetAddress(), nullptr));
    const int descriptor = dup(connected.GetDescriptor());
    ASSERT_NE(descriptor, -1);
    ClientSocket socket;
    socket.SetIoTimeoutMs(1500);
    int error = -1;
    ASSERT_TRUE(socket.Adopt(descriptor, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(socket.IsConnected());
    EXPECT_EQ(socket.GetDescriptor(), descriptor);
    EXPECT_STREQ(socket.GetAddressText(), "127.0.0.1");
    EXPECT_EQ(socket.GetPort(), peer.GetPort());
    int noDelay = 0;
    socklen_t size = sizeof(noDelay);
    ASSERT_EQ(getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_EQ(noDelay, 1);
    timeval limit{};
    size = sizeof(limit);
    ASSERT_EQ(getsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, &size), 0);
    EXPECT_EQ(limit.tv_sec, 1);
    EXPECT_EQ(limit.tv_usec, 500000);

    // Open already; a datagram socket; no socket at all.
    int local[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, local), 0);
    int datagrams[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagrams), 0);
    const struct {
        ClientSocket* m_pSocket;
        int m_descriptor;
        int m_error;
    } refused[] = {{&socket, local[0], EALREADY}, {&connected, local[0], EALREADY}};
    for (const auto& c : refused) {
        EXPECT_FALSE(c.m_pSocket->Adopt(c.m_descriptor, &error));
        EXPECT_EQ(error, c.m_error);
    }
    ClientSocket unused;
    EXPECT_FALSE(unused.Adopt(datagrams[0], &error));
    EXPECT_EQ(error, EPROTOTYPE);
    EXPECT_FALSE(unused.Adopt(-1, &error));
    EXPECT_EQ(error, EBADF);
    EXPECT_FALSE(unused.IsOpen());
    // Refused descriptors were left open.
    for (const int d : {local[0], datagrams[0]}) {
        EXPECT_NE(fcntl(d, F_GETFD), -1);
    }
    // A local stream socket has no address; it carries bytes all the same.
    ASSERT_TRUE(unused.Adopt(local[0], &error));
    EXPECT_STREQ(unused.GetAddressText(), "");
    ASSERT_EQ(unused.Send("ab", 2, &error), 2u);
    char bytes[2] = {};
    ASSERT_EQ(recv(local[1], bytes, 2, 0), 2);
    EXPECT_EQ(bytes[0], 'a');
    for (const int d : {local[1], datagrams[0], datagrams[1]}) {
        close(d);
    }
}

TEST(ClientSocket, ConnectingTwiceGivesEalreadyAndKeepsTheConnection)
{
    LoopbackTcpPeer peer;
    peer.Send({1, 2, 3});
    ClientSocket socket;
    ASSERT_TRUE(ConnectTo(socket, peer.GetAddress(), nullptr));
    const int descriptor = socket.GetDescriptor();

    LoopbackTcpPeer other;
    int error = 0;
    EXPECT_FALSE(ConnectTo(socket, other.GetAddress(), &error));
    EXPECT_EQ(error, EALREADY);
    EXPECT_EQ(socket.GetDescriptor(), descriptor);
    EXPECT_TRUE(socket.IsConnected());
    EXPECT_EQ(socket.GetPort(), peer.GetPort());

    uint8_t bytes[3] = {};
    EXPECT_EQ(socket.Receive(bytes, 3, &error), 3u);
    EXPECT_EQ(bytes[2], 3);
}

TEST(ClientSocket, FailedConnectsReportTheirError)
{
    ClientSocket socket;
    int error = 0;
    EXPECT_FALSE(ConnectTo(socket, "127.0.0.1:" + std::to_string(ClosedPort()), &error));
    EXPECT_EQ(error, ECONNREFUSED);
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_FALSE(socket.IsConnected());

    // An empty list leaves the error as it was.
    AddressInfo nothing(":80");
    ASSERT_TRUE(nothing.IsEmpty());
    error = 12345;
    EXPECT_FALSE(socket.Connect(nothing, &error));
    EXPECT_EQ(error, 12345);
}

TEST(ClientSocket, ConnectEndsAtItsTimeLimit)
{
    FullBacklogListener listener;
    ClientSocket socket;
    socket.SetConnectTimeoutMs(100);
    int error = 0;
    auto result = std::async(std::launch::async, [&] { return ConnectTo(socket, listener.GetAddress(), &error); });
    ASSERT_EQ(result.wait_for(DEADLINE), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(error, ETIMEDOUT);
    EXPECT_FALSE(socket.IsOpen());
}

TEST(ClientSocket, ReceiveEndsAtTheIoTimeLimit)
{
    LoopbackTcpPeer peer;
    peer.Stall();
    ClientSocket socket;
    ASSERT_TRUE(ConnectTo(socket, peer.GetAddress(), nullptr));
    socket.SetIoTimeoutMs(50);
    uint8_t byte = 0;
    int error = 0;
    EXPECT_EQ(socket.Receive(&byte, 1, &error), 0u);
    EXPECT_EQ(error, ETIMEDOUT);
    EXPECT_TRUE(socket.IsConnected());
}

TEST(ClientSocket, SendAndReceiveNeedAConnection)
{
    ClientSocket socket;
    uint8_t byte = 0;
    EXPECT_DEATH(socket.Send(&byte, 1, nullptr), "Socket is not connected");
    EXPECT_DEATH(socket.Receive(&byte, 1, nullptr), "Socket is not connected");
    EXPECT_EQ(socket.GetAvailableBytes(nullptr), 0u);
}

// The peer reads slowly through a small window while the sender is hit by
// signals: sends come back short or interrupted, and must go on from where
// they stopped. The peer starts reading only once the sender, blocked on the
// full window, has been interrupted a few times, so the interruptions happen
// however fast or slow the machine is.
TEST(ClientSocket, PartialAndInterruptedSendsComplete)
{
    InstallInterruptingSignal();
    LoopbackTcpPeer::Options options;
    options.m_receiveBufferSize = 4096;
    LoopbackTcpPeer peer(options);
    constexpr size_t SIZE = 2 * 1024 * 1024;
    const int before = g_interruptions.load();
    peer.Run([before](int) { WaitUntil([before] { return g_interruptions.load() >= before + 5; }); });
    peer.Receive(SIZE);

    ClientSocket socket;
    ASSERT_TRUE(ConnectTo(socket, peer.GetAddress(), nullptr));
    const int small = 4096;
    setsockopt(socket.GetDescriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));

    const std::vector<uint8_t> bytes = LoopbackTcpPeer::Pattern(SIZE);
    std::atomic<bool> done{false};
    std::atomic<uint32_t> sent{0};
    int error = -1;
    std::thread sender([&] {
        sent = socket.Send(bytes.data(), static_cast<uint32_t>(bytes.size()), &error);
        done = true;
    });
    {
        Interrupter interrupter(sender.native_handle(), done);
        sender.join();
    }
    EXPECT_EQ(sent.load(), SIZE);
    EXPECT_EQ(error, 0);
    EXPECT_GT(g_interruptions.load(), before);
    ASSERT_TRUE(peer.WaitReceived(SIZE));
    EXPECT_TRUE(peer.GetReceived() == bytes);
}

TEST(ClientSocket, InterruptedReceiveResumes)
{
    InstallInterruptingSignal();
    LoopbackTcpPeer peer;
    // Sends only after the receiver has been interrupted a few times.
    peer.Run([](int descriptor) {
        WaitUntil([] { return g_interruptions.load() >= 5; });
        const uint8_t byte = 0x5A;
        send(descriptor, &byte, 1, MSG_NOSIGNAL);
    });
    ClientSocket socket;
    ASSERT_TRUE(ConnectTo(socket, peer.GetAddress(), nullptr));

    std::atomic<bool> done{false};
    uint8_t byte = 0;
    uint32_t received = 0;
    int error = -1;
    std::thread receiver([&] {
        received = socket.Receive(&byte, 1, &error);
        done = true;
    });
    {
        Interrupter interrupter(receiver.native_handle(), done);
        receiver.join();
    }
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(byte, 0x5A);
}

// A peer that neither reads nor writes: a receive and a send blocked on it
// end as soon as another thread closes the socket.
TEST(ClientSocket, CloseWakesCallsBlockedOnAStalledPeer)
{
    LoopbackTcpPeer peer;
    peer.Stall();
    ClientSocket socket;
    ASSERT_TRUE(ConnectTo(socket, peer.GetAddress(), nullptr));

    auto reader = std::async(std::launch::async, [&] {
        uint8_t byte = 0;
        int error = 0;
        return socket.Receive(&byte, 1, &error);
    });
    auto writer = std::async(std::launch::async, [&] {
        // Far more than the two socket buffers hold.
        std::vector<uint8_t> bytes(64 * 1024 * 1024, 0xAB);
        int error = 0;
        return std::make_pair(socket.Send(bytes.data(), static_cast<uint32_t>(bytes.size()), &error), error);
    });
    // Let both block in the system.
    ASSERT_TRUE(WaitUntil([&] {
        int queued = 0;
        ioctl(socket.GetDescriptor(), TIOCOUTQ, &queued);
        return queued > 0;
    }));
    std::this_thread::sleep_for(20ms);

    EXPECT_TRUE(socket.Close());
    ASSERT_EQ(reader.wait_for(DEADLINE), std::future_status::ready);
    ASSERT_EQ(writer.wait_for(DEADLINE), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0u);
    const auto [sent, error] = writer.get();
    EXPECT_LT(sent, 64u * 1024 * 1024);
    EXPECT_NE(error, 0);
}

TEST(ClientSocket, AvailableBytesPeekAndPeerClose)
{
    LoopbackTcpPeer peer;
    peer.Send({10, 20, 30, 40, 50});
    ClientSocket socket;
    ASSERT_TRUE(ConnectTo(socket, peer.GetAddress(), nullptr));
    ASSERT_TRUE(WaitUntil([&] { return socket.GetAvailableBytes(nullptr) == 5; }));
    int error = -1;
    EXPECT_FALSE(socket.HasPeerClosed(&error));
    EXPECT_EQ(error, 0);

    socket.SetConsume(false);
    uint8_t bytes[8] = {};
    EXPECT_EQ(socket.Receive(bytes, 8, &error), 5u);
    EXPECT_EQ(socket.Receive(bytes, 8, &error), 5u);
    EXPECT_EQ(socket.GetAvailableBytes(nullptr), 5u);
    socket.SetConsume(true);
    EXPECT_EQ(socket.Receive(bytes, 2, &error), 2u);
    EXPECT_EQ(bytes[1], 20);
    EXPECT_EQ(socket.GetAvailableBytes(nullptr), 3u);

    peer.Close();
    // Data still waiting is not a close.
    EXPECT_FALSE(socket.HasPeerClosed(&error));
    EXPECT_EQ(socket.Receive(bytes, 8, &error), 3u);
    ASSERT_TRUE(WaitUntil([&] { return socket.HasPeerClosed(nullptr); }));
    EXPECT_EQ(socket.Receive(bytes, 8, &error), 0u);
    EXPECT_EQ(error, 0);
}

} // namespace
