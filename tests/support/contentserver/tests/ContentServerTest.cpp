// The test server against a plain socket client: the handshake, the block
// layout of replies and the interruption of a prefetch by an urgent reply.

#include "tests/support/contentserver/ContentServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using zun::testcontent::Bytes;
using zun::testcontent::ContentServer;

class RawClient {
public:
    explicit RawClient(uint16_t port)
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { close(m_socket); }

    bool Send(const Bytes& bytes) { return send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // Exactly `count` bytes, or fewer when the server closes or 10 s pass.
    Bytes Receive(size_t count)
    {
        Bytes bytes(count);
        size_t got = 0;
        while (got < count) {
            pollfd waiting{m_socket, POLLIN, 0};
            if (poll(&waiting, 1, 10000) <= 0) {
                break;
            }
            const ssize_t read = recv(m_socket, bytes.data() + got, count - got, 0);
            if (read <= 0) {
                break;
            }
            got += size_t(read);
        }
        bytes.resize(got);
        return bytes;
    }
    bool Connected() const { return m_connected; }

private:
    int m_socket = -1;
    bool m_connected = false;
};

const Bytes HELLO = {15, 0, 0, 0, 204};

Bytes Request(bool urgent, uint8_t archive, uint16_t group)
{
    return {uint8_t(urgent ? 1 : 0), archive, uint8_t(group >> 8), uint8_t(group)};
}

// A stored container with `payload` bytes after its 5-byte header.
Bytes Stored(size_t payload, uint8_t fill)
{
    Bytes container = {0, uint8_t(payload >> 24), uint8_t(payload >> 16), uint8_t(payload >> 8), uint8_t(payload)};
    for (size_t i = 0; i < payload; ++i) {
        container.push_back(uint8_t(fill + i));
    }
    return container;
}

TEST(ContentServer, RepliesInBlocksWithMarkers)
{
    ContentServer server;
    // 504 bytes after the header fit the first block; 505 need a second
    // block holding the marker and one byte.
    server.SetContainer(2, 300, Stored(504, 1));
    server.SetContainer(2, 301, Stored(505, 2));
    RawClient client(server.GetPort());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send(HELLO));
    EXPECT_EQ(client.Receive(1), Bytes{0});
    EXPECT_EQ(server.GetBuildNumbers(), std::vector<uint32_t>{204});

    ASSERT_TRUE(client.Send(Request(true, 2, 300)));
    Bytes expected = {2, 1, 44};
    const Bytes first = Stored(504, 1);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(expected.size(), 512u);
    EXPECT_EQ(client.Receive(512), expected);

    ASSERT_TRUE(client.Send(Request(false, 2, 301)));
    const Bytes second = Stored(505, 2);
    expected = {2, 1, 45};
    expected.insert(expected.end(), second.begin(), second.begin() + 509);
    expected.push_back(0xFF);
    expected.push_back(second.back());
    EXPECT_EQ(client.Receive(514), expected);
}

TEST(ContentServer, RefusesTheScriptedHandshakes)
{
    ContentServer server;
    server.RefuseHandshakes(1, 7);
    {
        RawClient client(server.GetPort());
        ASSERT_TRUE(client.Send(HELLO));
        EXPECT_EQ(client.Receive(1), Bytes{7});
        EXPECT_EQ(client.Receive(1), Bytes{}) << "closed after refusing";
    }
    RawClient client(server.GetPort());
    ASSERT_TRUE(client.Send(HELLO));
    EXPECT_EQ(client.Receive(1), Bytes{0});
}

TEST(ContentServer, AnUrgentRequestInterruptsAPrefetchAtABlockBoundary)
{
    ContentServer server;
    server.SetContainer(1, 1, Stored(200000, 3));
    server.SetContainer(1, 2, Stored(10, 4));
    // Hold the prefetch back until the urgent request is there too.
    server.PreemptReply(1, 1, 2, 1, 2);
    RawClient client(server.GetPort());
    ASSERT_TRUE(client.Send(HELLO));
    ASSERT_EQ(client.Receive(1), Bytes{0});
    ASSERT_TRUE(client.Send(Request(false, 1, 1)));
    const Bytes start = client.Receive(1024);
    ASSERT_EQ(start.size(), 1024u);
    EXPECT_EQ(start[512], 0xFF);
    ASSERT_TRUE(client.Send(Request(true, 1, 2)));
    // The next block is the urgent reply's header, not a marker.
    const Bytes urgent = client.Receive(3 + 15);
    Bytes expected = {1, 0, 2};
    const Bytes small = Stored(10, 4);
    expected.insert(expected.end(), small.begin(), small.end());
    EXPECT_EQ(urgent, expected);
    // Then the prefetch from its start.
    const Bytes again = client.Receive(1024);
    EXPECT_EQ(again, start);
}

} // namespace
