#include "libs/tidemark/quorl3/core/io/net/BufferedSocket.h"

#include "libs/hal/network/AddressInfo.h"
#include "tests/support/LoopbackTcpPeer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::tidemark::BufferedSocket;
using zun::test::LoopbackTcpPeer;
using namespace std::chrono_literals;

constexpr auto DEADLINE = 20s;

template <class PREDICATE>
bool WaitUntil(PREDICATE predicate)
{
    const auto end = std::chrono::steady_clock::now() + DEADLINE;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A game-server-sized socket connected to `peer`, with everything the peer
// was told to send already waiting in the system.
void ConnectAndWait(BufferedSocket& socket, const LoopbackTcpPeer& peer, uint32_t waiting)
{
    int error = -1;
    ASSERT_TRUE(socket.Connect(peer.GetAddress().c_str(), &error));
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(WaitUntil([&] { return socket.GetAvailableBytes(nullptr) >= waiting; }));
}

TEST(BufferedSocket, ReadsTenThousandBytesThroughAFourKilobyteWindow)
{
    LoopbackTcpPeer peer;
    peer.Send(LoopbackTcpPeer::Pattern(10000));
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    ConnectAndWait(socket, peer, 10000);

    std::vector<uint8_t> bytes(10000);
    int error = -1;
    ASSERT_TRUE(socket.Read(bytes.data(), 10000, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bytes, LoopbackTcpPeer::Pattern(10000));
    // 4096 + 4096 + 1808.
    EXPECT_EQ(socket.GetReceiveCount(), 3u);
    EXPECT_EQ(socket.GetBufferedCount(), 0u);
}

// Small reads of every size walk over the window's edges; whole windows
// are asked of the system, not one read's worth.
TEST(BufferedSocket, SmallReadsAcrossWindowEdgesKeepTheStream)
{
    constexpr uint32_t SIZE = 20000;
    LoopbackTcpPeer peer;
    peer.Send(LoopbackTcpPeer::Pattern(SIZE));
    BufferedSocket socket(1000);
    ConnectAndWait(socket, peer, SIZE);

    std::vector<uint8_t> bytes;
    uint8_t buffer[64];
    uint32_t reads = 0;
    for (uint32_t length = 1; bytes.size() < SIZE; length = length % 64 + 1) {
        const uint32_t take = std::min<uint32_t>(length, SIZE - static_cast<uint32_t>(bytes.size()));
        ASSERT_TRUE(socket.Read(buffer, take, nullptr));
        bytes.insert(bytes.end(), buffer, buffer + take);
        ++reads;
    }
    EXPECT_EQ(bytes, LoopbackTcpPeer::Pattern(SIZE));
    EXPECT_EQ(socket.GetReceiveCount(), SIZE / 1000);
    EXPECT_GT(reads, 20 * socket.GetReceiveCount());
}

TEST(BufferedSocket, PeekByteLeavesTheByteInPlace)
{
    LoopbackTcpPeer peer;
    peer.Send({0x11, 0x22, 0x33});
    BufferedSocket socket(2);
    ConnectAndWait(socket, peer, 3);

    uint8_t byte = 0;
    int error = -1;
    ASSERT_TRUE(socket.PeekByte(&byte, &error));
    EXPECT_EQ(byte, 0x11);
    ASSERT_TRUE(socket.PeekByte(&byte, &error));
    EXPECT_EQ(byte, 0x11);
    ASSERT_TRUE(socket.Read(&byte, 1, &error));
    EXPECT_EQ(byte, 0x11);
    ASSERT_TRUE(socket.Read(&byte, 1, &error));
    EXPECT_EQ(byte, 0x22);
    // The window of 2 is used up: the peek refills it, the read finds it.
    ASSERT_TRUE(socket.PeekByte(&byte, &error));
    EXPECT_EQ(byte, 0x33);
    ASSERT_TRUE(socket.Read(&byte, 1, &error));
    EXPECT_EQ(byte, 0x33);
    EXPECT_EQ(socket.GetReceiveCount(), 2u);
}

TEST(BufferedSocket, ReadsAfterThePeerClosedFail)
{
    LoopbackTcpPeer peer;
    peer.Send({1, 2, 3, 4, 5, 6});
    peer.Close();
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    int error = -1;
    ASSERT_TRUE(socket.Connect(peer.GetAddress().c_str(), &error));
    ASSERT_TRUE(peer.WaitIdle());

    uint8_t bytes[8] = {};
    ASSERT_TRUE(socket.Read(bytes, 4, &error));
    // Two bytes are there, the other six never come.
    EXPECT_FALSE(socket.Read(bytes, 8, &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(socket.Read(bytes, 1, &error));
    EXPECT_FALSE(socket.PeekByte(bytes, &error));
    // A read of nothing still succeeds on the connected socket.
    EXPECT_TRUE(socket.Read(bytes, 0, &error));
}

TEST(BufferedSocket, EmptyReadsAndWritesMakeNoSystemCall)
{
    LoopbackTcpPeer peer;
    peer.Stall();
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    ConnectAndWait(socket, peer, 0);
    int error = -1;
    EXPECT_TRUE(socket.Read(nullptr, 0, &error));
    EXPECT_TRUE(socket.Write(nullptr, 0, &error));
    EXPECT_EQ(socket.GetReceiveCount(), 0u);
}

TEST(BufferedSocket, UnconnectedSocketsRefuseReadsAndWrites)
{
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    uint8_t byte = 0;
    int error = 0;
    EXPECT_FALSE(socket.Read(&byte, 1, &error));
    EXPECT_EQ(error, ENOTCONN);
    EXPECT_FALSE(socket.PeekByte(&byte, &error));
    EXPECT_FALSE(socket.Write(&byte, 1, &error));
    EXPECT_EQ(error, ENOTCONN);
}

TEST(BufferedSocket, NullReadDestinationIsFatal)
{
    LoopbackTcpPeer peer;
    peer.Stall();
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    ConnectAndWait(socket, peer, 0);
    EXPECT_DEATH(socket.Read(nullptr, 1, nullptr), "readDest != nullptr");
}

TEST(BufferedSocket, ConnectErrors)
{
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    int error = 0;
    EXPECT_FALSE(socket.Connect(":43594", &error));
    EXPECT_EQ(error, BufferedSocket::RESOLVE_ERROR);
    EXPECT_FALSE(socket.Connect(nullptr, &error));
    EXPECT_EQ(error, BufferedSocket::RESOLVE_ERROR);

    // Connecting twice: EALREADY, and what was in the window stays.
    LoopbackTcpPeer peer;
    peer.Send({7, 8});
    ConnectAndWait(socket, peer, 2);
    uint8_t byte = 0;
    ASSERT_TRUE(socket.Read(&byte, 1, &error));
    LoopbackTcpPeer other;
    EXPECT_FALSE(socket.Connect(other.GetAddress().c_str(), &error));
    EXPECT_EQ(error, EALREADY);
    ASSERT_TRUE(socket.Read(&byte, 1, &error));
    EXPECT_EQ(byte, 8);
}

TEST(BufferedSocket, ReconnectStartsWithAnEmptyWindow)
{
    LoopbackTcpPeer first;
    first.Send({1, 2, 3});
    LoopbackTcpPeer second;
    second.Send({9});
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    ConnectAndWait(socket, first, 3);
    uint8_t byte = 0;
    ASSERT_TRUE(socket.Read(&byte, 1, nullptr));
    socket.Close();
    ConnectAndWait(socket, second, 1);
    ASSERT_TRUE(socket.Read(&byte, 1, nullptr));
    EXPECT_EQ(byte, 9);
}

TEST(BufferedSocket, ReadFromAStalledPeerEndsAtTheTimeLimit)
{
    LoopbackTcpPeer peer;
    peer.Stall();
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    ConnectAndWait(socket, peer, 0);
    socket.SetIoTimeoutMs(50);
    uint8_t byte = 0;
    int error = 0;
    EXPECT_FALSE(socket.Read(&byte, 1, &error));
    EXPECT_EQ(error, ETIMEDOUT);
}

// The game connection's shutdown: its reader is blocked on a peer that
// says nothing, and closing the socket must end that read.
TEST(BufferedSocket, StalledPeerDoesNotHangDisconnect)
{
    LoopbackTcpPeer peer;
    peer.Stall();
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    ConnectAndWait(socket, peer, 0);
    std::atomic<bool> reading{false};
    auto reader = std::async(std::launch::async, [&] {
        uint8_t bytes[16];
        reading = true;
        return socket.Read(bytes, sizeof(bytes), nullptr);
    });
    ASSERT_TRUE(WaitUntil([&] { return reading.load(); }));
    std::this_thread::sleep_for(20ms);
    socket.Close();
    ASSERT_EQ(reader.wait_for(DEADLINE), std::future_status::ready);
    EXPECT_FALSE(reader.get());
    EXPECT_FALSE(socket.IsConnected());
}

// A reader thread and a writer thread on one socket, as the game connection
// uses it, against a peer that echoes.
TEST(BufferedSocket, ReaderAndWriterThreadsShareTheSocket)
{
    constexpr uint32_t SIZE = 1 << 20;
    LoopbackTcpPeer peer;
    peer.Echo();
    BufferedSocket socket(BufferedSocket::GAME_WINDOW_SIZE);
    ConnectAndWait(socket, peer, 0);
    const std::vector<uint8_t> bytes = LoopbackTcpPeer::Pattern(SIZE);

    auto writer = std::async(std::launch::async, [&] {
        for (uint32_t offset = 0; offset < SIZE; offset += 1000) {
            if (!socket.Write(bytes.data() + offset, std::min(1000u, SIZE - offset), nullptr)) {
                return false;
            }
        }
        return true;
    });
    std::vector<uint8_t> echoed(SIZE);
    for (uint32_t offset = 0; offset < SIZE; offset += 333) {
        ASSERT_TRUE(socket.Read(echoed.data() + offset, std::min(333u, SIZE - offset), nullptr));
    }
    EXPECT_TRUE(writer.get());
    EXPECT_TRUE(echoed == bytes);
}

} // namespace
