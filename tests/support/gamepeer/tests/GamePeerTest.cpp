#include "tests/support/gamepeer/GamePeer.h"
#include "tests/support/gamepeer/PeerIsaac.h"
#include "tests/support/gamepeer/PeerLoginKey.h"
#include "tests/support/gamepeer/PeerProtocol.h"
#include "tests/support/gamepeer/PeerXtea.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using zun::test::GamePeer;
using zun::test::PeerBytes;
using zun::test::PeerIsaac;
using zun::test::PeerLoginKey;

PeerBytes FromHex(const std::string& text)
{
    PeerBytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The reference program's published output for the zero seed lists the
// second round from its first result: f650e4c8 e448e96d 98db2fb4. Results
// are handed out last first, so these are draws 512, 511 and 510.
TEST(PeerIsaac, ZeroSeedGivesThePublishedSecondRound)
{
    const uint32_t zero[4] = {};
    PeerIsaac isaac(zero);
    std::vector<uint32_t> draws(512);
    for (uint32_t& draw : draws) {
        draw = isaac.Next();
    }
    EXPECT_EQ(draws[511], 0xF650E4C8u);
    EXPECT_EQ(draws[510], 0xE448E96Du);
    EXPECT_EQ(draws[509], 0x98DB2FB4u);
}

// Four-word seeds, as the login seeds the session ciphers: the first draws
// and the round boundaries of the reference algorithm.
TEST(PeerIsaac, FourWordSeedsMatchTheReference)
{
    struct Case {
        uint32_t seed[4];
        uint32_t first[4];
        uint32_t draw256;
        uint32_t draw257;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {0xDAF8863E, 0x74A5CB37, 0xAFD4ED73, 0x877C7C44}, 0x289EDF7A, 0x3C3D3009},
        {{0xDEADBEEF, 0x01234567, 0x89ABCDEF, 0xFFFFFFFF},
         {0x8342B08E, 0xC84808A5, 0x44D3E96A, 0x6247ADA2},
         0x994EE75C,
         0xE8A697A2},
    };
    for (const Case& c : cases) {
        PeerIsaac isaac(c.seed);
        std::vector<uint32_t> draws(257);
        for (uint32_t& draw : draws) {
            draw = isaac.Next();
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(draws[i], c.first[i]) << std::hex << c.seed[0] << " draw " << i + 1;
        }
        EXPECT_EQ(draws[255], c.draw256) << std::hex << c.seed[0];
        EXPECT_EQ(draws[256], c.draw257) << std::hex << c.seed[0];
    }
}

// Published XTEA test vectors (32 cycles, big-endian words).
TEST(PeerXtea, PublishedVectorsBothWays)
{
    struct Vector {
        uint32_t key[4];
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, "4142434445464748", "497df3d072612cb5"},
        {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, "4141414141414141", "e78f2d13744341d8"},
        {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, "5a5b6e278948d77f", "4141414141414141"},
        {{0, 0, 0, 0}, "4142434445464748", "a0390589f8b8efa5"},
        {{0, 0, 0, 0}, "4141414141414141", "ed23375a821a8c2d"},
        {{0, 0, 0, 0}, "70e1225d6e4e7655", "4141414141414141"},
    };
    for (const Vector& v : vectors) {
        PeerBytes bytes = FromHex(v.plain);
        zun::test::PeerXteaEncipher(bytes.data(), bytes.size(), v.key);
        EXPECT_EQ(bytes, FromHex(v.cipher)) << v.plain;
        zun::test::PeerXteaDecipher(bytes.data(), bytes.size(), v.key);
        EXPECT_EQ(bytes, FromHex(v.plain)) << v.cipher;
    }
    // A partial tail stays as it was.
    PeerBytes tail = FromHex("41424344454647480102");
    zun::test::PeerXteaEncipher(tail.data(), tail.size(), vectors[0].key);
    EXPECT_EQ(tail, FromHex("497df3d072612cb50102"));
}

TEST(PeerLoginKey, OpensWhatItsPublicHalfSealed)
{
    PeerLoginKey key;
    ASSERT_TRUE(key.IsLoaded()) << "tests/fixtures/login-key-private.pem";
    const PeerBytes plain = {1, 2, 3, 4, 5, 0, 0, 9};
    const PeerBytes sealed = key.Seal(plain);
    ASSERT_FALSE(sealed.empty());
    EXPECT_NE(sealed, plain);
    EXPECT_EQ(key.Open(sealed.data(), sealed.size()), plain);
    // A value not below the modulus opens to nothing.
    const PeerBytes tooLarge(129, 0xFF);
    EXPECT_TRUE(key.Open(tooLarge.data(), tooLarge.size()).empty());
}

TEST(PeerProtocol, SizeTablesHaveTheirKindsCounted)
{
    int fixed = 0, byteLength = 0, shortLength = 0;
    for (int kind = 0; kind < zun::test::PEER_SERVER_KINDS; ++kind) {
        const int size = zun::test::PeerServerSize(kind);
        fixed += size >= 0;
        byteLength += size == zun::test::PEER_LENGTH_BYTE;
        shortLength += size == zun::test::PEER_LENGTH_SHORT;
    }
    EXPECT_EQ(fixed, 70);
    EXPECT_EQ(byteLength, 9);
    EXPECT_EQ(shortLength, 25);
    EXPECT_EQ(zun::test::PeerServerSize(103), 17);
    EXPECT_EQ(zun::test::PeerClientSize(4), zun::test::PEER_LENGTH_BYTE);
    EXPECT_EQ(zun::test::PeerClientSize(106), 22);
}

// A raw client against the peer's handshake, refusal and silence.
class RawClient {
public:
    explicit RawClient(uint16_t port)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        timeval limit{20, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~RawClient() { close(m_socket); }
    bool IsConnected() const { return m_connected; }
    void Send(const PeerBytes& bytes) { ASSERT_EQ(send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // Everything until the peer closes (or the time limit).
    PeerBytes ReceiveAll()
    {
        PeerBytes bytes;
        uint8_t buffer[256];
        ssize_t got;
        while ((got = recv(m_socket, buffer, sizeof buffer, 0)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

private:
    int m_socket = -1;
    bool m_connected = false;
};

TEST(GamePeer, AnswersRefusesAndReportsABadRequest)
{
    GamePeer peer;
    peer.AnswerHandshake(0x0102030405060708);
    peer.Close();
    peer.RefuseHandshake(7);
    peer.Close();
    peer.AnswerHandshake(1);
    {
        RawClient client(peer.GetPort());
        ASSERT_TRUE(client.IsConnected());
        client.Send({14});
        EXPECT_EQ(client.ReceiveAll(), (PeerBytes{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    }
    {
        RawClient client(peer.GetPort());
        client.Send({14});
        EXPECT_EQ(client.ReceiveAll(), PeerBytes{7});
    }
    {
        RawClient client(peer.GetPort());
        client.Send({15});
        EXPECT_EQ(client.ReceiveAll(), PeerBytes{});
    }
    ASSERT_TRUE(peer.WaitIdle());
    EXPECT_EQ(peer.GetProblems(), std::vector<std::string>{"handshake request 15"});
    EXPECT_EQ(peer.GetConnectionCount(), 3);
}

TEST(GamePeer, SilentHandshakeEndsWhenTheClientCloses)
{
    GamePeer peer;
    peer.IgnoreHandshake();
    {
        RawClient client(peer.GetPort());
        client.Send({14});
        ASSERT_TRUE(peer.WaitHolding());
    }
    EXPECT_TRUE(peer.WaitIdle());
}

TEST(GamePeer, SolvesChallengesAsTheCoreutilsDigestsSay)
{
    // printf 114abc3b4 | sha256sum starts 00189c30: the first n with at
    // least 8 zero bits.
    EXPECT_EQ(GamePeer::SolveChallenge("114abc", 8, 10000), 948u);
    EXPECT_EQ(GamePeer::SolveChallenge("114abc", 8, 947), std::nullopt);
    EXPECT_EQ(GamePeer::SolveChallenge("x", 0, 0), 0u);
}

} // namespace
