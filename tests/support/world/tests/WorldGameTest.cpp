// The local world's game server, driven from the client's side of the
// protocol (written here from the game peer's own pieces: its ISAAC, XTEA,
// login key and size tables) through the world's one port.

#include "tests/support/world/WorldGame.h"

#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/gamepeer/PeerHuffman.h"
#include "tests/support/gamepeer/PeerIsaac.h"
#include "tests/support/gamepeer/PeerLoginKey.h"
#include "tests/support/gamepeer/PeerProtocol.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"
#include "tests/support/gamepeer/PeerXtea.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldFront.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zun::testcontent {
namespace {

using test::PeerBytes;

constexpr int WAIT_MS = 20000;
constexpr uint32_t CLIENT_SEED_WORDS[4] = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};

struct ServerMessage {
    int m_kind = -1;
    PeerBytes m_payload;
};

// The client's side of one game connection.
class WorldClient {
public:
    explicit WorldClient(uint16_t port)
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~WorldClient() { close(m_socket); }
    WorldClient(const WorldClient&) = delete;
    WorldClient& operator=(const WorldClient&) = delete;

    bool Send(const PeerBytes& bytes) { return send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }

    // Exactly `length` bytes, or nullopt when the server closed or went
    // quiet.
    std::optional<PeerBytes> Read(size_t length)
    {
        PeerBytes bytes;
        while (bytes.size() < length) {
            pollfd entry{m_socket, POLLIN, 0};
            if (poll(&entry, 1, WAIT_MS) <= 0) {
                return std::nullopt;
            }
            uint8_t buffer[4096];
            const ssize_t got = recv(m_socket, buffer, std::min(sizeof buffer, length - bytes.size()), 0);
            if (got <= 0) {
                return std::nullopt;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    // Handshake, login message and proof of work; the reply code after it.
    std::optional<uint8_t> LogIn(const std::string& name)
    {
        const std::optional<PeerBytes> seed = Send({14}) ? Read(9) : std::nullopt;
        if (!seed || (*seed)[0] != 0) {
            return std::nullopt;
        }
        PeerBytes inner = {1};
        for (const uint32_t word : CLIENT_SEED_WORDS) {
            Append(inner, word, 4);
        }
        inner.insert(inner.end(), seed->begin() + 1, seed->end());
        inner.insert(inner.end(), {2, 0, 0, 0, 0, 0});
        const PeerBytes sealed = test::PeerLoginKey().Seal(inner);
        PeerBytes tail(name.begin(), name.end());
        tail.push_back(0);
        tail.resize((tail.size() + 7) / 8 * 8, 0);
        test::PeerXteaEncipher(tail.data(), tail.size(), CLIENT_SEED_WORDS);
        PeerBytes body;
        Append(body, 204, 4);
        Append(body, 1, 4);
        body.push_back(8);
        body.push_back(0);
        Append(body, sealed.size() + 1, 2);
        body.push_back(0);
        body.insert(body.end(), sealed.begin(), sealed.end());
        body.insert(body.end(), tail.begin(), tail.end());
        PeerBytes message = {16};
        Append(message, body.size(), 2);
        message.insert(message.end(), body.begin(), body.end());
        if (!Send(message)) {
            return std::nullopt;
        }
        // The challenge: reply 69, its length, type, first value,
        // difficulty and text.
        const std::optional<PeerBytes> head = Read(3);
        if (!head || (*head)[0] != 69) {
            return std::nullopt;
        }
        const std::optional<PeerBytes> challenge = Read(size_t((*head)[1]) << 8 | (*head)[2]);
        if (!challenge || challenge->size() < 4) {
            return std::nullopt;
        }
        char prefix[16];
        snprintf(prefix, sizeof prefix, "%x%x", unsigned((*challenge)[1]), unsigned((*challenge)[2]));
        const std::string text(challenge->begin() + 3, challenge->end() - 1);
        const std::optional<uint64_t> answer = test::GamePeer::SolveChallenge(prefix + text, (*challenge)[2], 1u << 22);
        if (!answer) {
            return std::nullopt;
        }
        PeerBytes answerMessage = {19, 0, 8};
        Append(answerMessage, *answer, 8);
        const std::optional<PeerBytes> code = Send(answerMessage) ? Read(1) : std::nullopt;
        return code ? std::optional<uint8_t>((*code)[0]) : std::nullopt;
    }

    // After reply 2: the success block; the first message's kind and
    // payload.
    std::optional<ServerMessage> ReadLoginSuccess()
    {
        uint32_t serverWords[4];
        for (int i = 0; i < 4; ++i) {
            serverWords[i] = CLIENT_SEED_WORDS[i] + 50;
        }
        m_pServerCipher = std::make_unique<test::PeerIsaac>(serverWords);
        m_pClientCipher = std::make_unique<test::PeerIsaac>(CLIENT_SEED_WORDS);
        const std::optional<PeerBytes> length = Read(1);
        const std::optional<PeerBytes> block = length ? Read((*length)[0]) : std::nullopt;
        if (!block || block->size() < 3) {
            return std::nullopt;
        }
        ServerMessage first;
        first.m_kind = uint8_t((*block)[block->size() - 3] - m_pServerCipher->Next());
        const size_t size = size_t((*block)[block->size() - 2]) << 8 | (*block)[block->size() - 1];
        const std::optional<PeerBytes> payload = Read(size);
        if (!payload) {
            return std::nullopt;
        }
        first.m_payload = *payload;
        return first;
    }

    std::optional<ServerMessage> ReadMessage()
    {
        const std::optional<PeerBytes> kindByte = Read(1);
        if (!kindByte) {
            return std::nullopt;
        }
        ServerMessage message;
        message.m_kind = uint8_t((*kindByte)[0] - m_pServerCipher->Next());
        if (message.m_kind >= test::PEER_SERVER_KINDS) {
            return std::nullopt;
        }
        const int size = test::PeerServerSize(message.m_kind);
        size_t length = size_t(size);
        if (size < 0) {
            const std::optional<PeerBytes> bytes = Read(size == test::PEER_LENGTH_BYTE ? 1 : 2);
            if (!bytes) {
                return std::nullopt;
            }
            length = bytes->size() == 1 ? (*bytes)[0] : size_t((*bytes)[0]) << 8 | (*bytes)[1];
        }
        const std::optional<PeerBytes> payload = Read(length);
        if (!payload) {
            return std::nullopt;
        }
        message.m_payload = *payload;
        return message;
    }

    // Reads messages (keeping them) until one satisfies `done`; false when
    // the server closes or none has within the wait (the world keeps
    // sending its ticks, so each read alone would never time out).
    bool ReadUntil(const std::function<bool(const ServerMessage&)>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (std::chrono::steady_clock::now() < end) {
            const std::optional<ServerMessage> message = ReadMessage();
            if (!message) {
                return false;
            }
            m_received.push_back(*message);
            if (done(*message)) {
                return true;
            }
        }
        return false;
    }

    bool SendMessage(int kind, const PeerBytes& payload)
    {
        PeerBytes bytes = {uint8_t(kind + m_pClientCipher->Next())};
        const int size = test::PeerClientSize(kind);
        if (size == test::PEER_LENGTH_BYTE) {
            bytes.push_back(uint8_t(payload.size()));
        }
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return Send(bytes);
    }

    bool IsConnected() const { return m_connected; }
    const std::vector<ServerMessage>& Received() const { return m_received; }

private:
    static void Append(PeerBytes& bytes, uint64_t value, int width)
    {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
            bytes.push_back(uint8_t(value >> shift));
        }
    }

    int m_socket = -1;
    bool m_connected = false;
    std::unique_ptr<test::PeerIsaac> m_pServerCipher;
    std::unique_ptr<test::PeerIsaac> m_pClientCipher;
    std::vector<ServerMessage> m_received;
};

// The whole local world on one port, as world_server serves it.
class WorldGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pContent = ContentServer::Listen(0);
        ASSERT_NE(m_pContent, nullptr);
        ASSERT_TRUE(m_game.GetPeer().HasLoginKey());
        m_pFront = WorldFront::Listen(0, m_pContent->GetPort(), m_game.GetPort());
        ASSERT_NE(m_pFront, nullptr);
    }

    template <class P>
    bool WaitFor(P predicate)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!predicate(m_game.GetEvents())) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::unique_ptr<ContentServer> m_pContent;
    WorldGame m_game;
    std::unique_ptr<WorldFront> m_pFront;
};

bool HasKind(const std::vector<ServerMessage>& messages, int kind)
{
    for (const ServerMessage& message : messages) {
        if (message.m_kind == kind) {
            return true;
        }
    }
    return false;
}

TEST_F(WorldGameTest, TheTestAccountLogsInToTheRegionAndWalksAcrossTheBridgeThenLogsOut)
{
    WorldClient client(m_pFront->GetPort());
    ASSERT_TRUE(client.IsConnected());
    ASSERT_EQ(client.LogIn("LocalHero"), 2) << "the account's name in any case";
    const std::optional<ServerMessage> first = client.ReadLoginSuccess();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->m_kind, test::PEER_KIND_REBUILD_REGION);
    // The positions, then the region around the spawn with one key per map
    // square, in the squares' order.
    std::vector<test::PeerRegionKey> keys;
    for (int32_t x = TestWorld::FIRST_SQUARE; x < TestWorld::FIRST_SQUARE + TestWorld::SQUARE_COUNT; ++x) {
        for (int32_t z = TestWorld::FIRST_SQUARE; z < TestWorld::FIRST_SQUARE + TestWorld::SQUARE_COUNT; ++z) {
            keys.push_back(TestWorld::SquareKey(x, z));
        }
    }
    const PeerBytes region = test::BuildRebuildRegion(TestWorld::CENTRE_ZONE, TestWorld::CENTRE_ZONE, keys);
    ASSERT_GT(first->m_payload.size(), region.size());
    EXPECT_TRUE(std::equal(region.begin(), region.end(), first->m_payload.end() - std::ptrdiff_t(region.size())));
    // The local player's 30 bits: level 0 and the spawn.
    const uint32_t local = uint32_t(first->m_payload[0]) << 22 | uint32_t(first->m_payload[1]) << 14 |
                           uint32_t(first->m_payload[2]) << 6 | uint32_t(first->m_payload[3]) >> 2;
    EXPECT_EQ(local, uint32_t(TestWorld::SPAWN_X) << 14 | uint32_t(TestWorld::SPAWN_Z));

    // What a new player gets, up to the first player and NPC information.
    ASSERT_TRUE(client.ReadUntil([](const ServerMessage& m) { return m.m_kind == 6; }));
    for (const int kind : {61, 65, 13, 25, 57, 70, 48, 81, 49}) {
        EXPECT_TRUE(HasKind(client.Received(), kind)) << kind;
    }
    const std::string welcome = WorldGame::WELCOME_MESSAGE;
    bool welcomed = false;
    for (const ServerMessage& message : client.Received()) {
        if (message.m_kind == 48) {
            const std::string text(message.m_payload.begin() + 2, message.m_payload.end() - 1);
            welcomed = welcomed || text == welcome;
        }
    }
    EXPECT_TRUE(welcomed);
    EXPECT_TRUE(m_game.GetPeer().GetProblems().empty()) << m_game.GetPeer().GetProblems().front();

    // Walk east over the river: the route takes the bridge and the player
    // arrives a tile at a tick.
    const int32_t targetX = TestWorld::RIVER_LAST_X + 2;
    const int32_t targetZ = TestWorld::SPAWN_Z;
    ASSERT_TRUE(client.SendMessage(WorldGame::CLIENT_WALK,
                                   {uint8_t(targetZ >> 8), uint8_t(targetZ), 128, uint8_t(targetX >> 8),
                                    uint8_t(targetX + 128)}));
    ASSERT_TRUE(WaitFor([](const WorldGame::Events& e) { return !e.m_walks.empty(); }));
    EXPECT_EQ(m_game.GetEvents().m_walks.front(), std::make_pair(targetX, targetZ));
    // Keep reading, as a client does, while the player walks.
    ASSERT_TRUE(client.ReadUntil([&](const ServerMessage&) {
        return m_game.GetEvents().m_playerX == targetX;
    }));
    EXPECT_EQ(m_game.GetEvents().m_playerZ, targetZ);

    // Public chat comes back on the local player.
    const std::optional<std::vector<uint8_t>> said =
        test::PeerHuffman(std::vector<uint8_t>(256, 8)).Encode({'h', 'i', ' ', 'a', 'l', 'l'});
    ASSERT_TRUE(said.has_value());
    PeerBytes chat = {0, 0, 0};
    chat.insert(chat.end(), said->begin(), said->end());
    ASSERT_TRUE(client.SendMessage(WorldGame::CLIENT_PUBLIC_CHAT, chat));
    ASSERT_TRUE(WaitFor([](const WorldGame::Events& e) { return !e.m_chats.empty(); }));
    EXPECT_EQ(m_game.GetEvents().m_chats.front(), "hi all");

    // A logout request: the logout message, then the server closes.
    ASSERT_TRUE(client.SendMessage(WorldGame::CLIENT_LOGOUT_REQUEST, {}));
    ASSERT_TRUE(client.ReadUntil([](const ServerMessage& m) { return m.m_kind == 50; }));
    EXPECT_FALSE(client.ReadMessage().has_value());
    EXPECT_EQ(m_game.GetEvents().m_logouts, 1);
    EXPECT_TRUE(m_game.GetPeer().GetProblems().empty()) << m_game.GetPeer().GetProblems().front();

    // The world takes the next session.
    WorldClient again(m_pFront->GetPort());
    EXPECT_EQ(again.LogIn(WorldGame::ACCOUNT_NAME), 2);
}

TEST_F(WorldGameTest, TheLogoutButtonLogsOutAndOtherButtonsDoNot)
{
    WorldClient client(m_pFront->GetPort());
    ASSERT_EQ(client.LogIn(WorldGame::ACCOUNT_NAME), 2);
    ASSERT_TRUE(client.ReadLoginSuccess().has_value());
    const auto button = [](int32_t component) {
        return PeerBytes{uint8_t(component >> 24), uint8_t(component >> 16), uint8_t(component >> 8), uint8_t(component)};
    };
    ASSERT_TRUE(client.SendMessage(WorldGame::CLIENT_BUTTON, button(TestWorld::ROOT_INTERFACE << 16 | 2)));
    ASSERT_TRUE(client.SendMessage(WorldGame::CLIENT_BUTTON,
                                   button(TestWorld::ROOT_INTERFACE << 16 | TestWorld::ROOT_LOGOUT_COMPONENT)));
    ASSERT_TRUE(client.ReadUntil([](const ServerMessage& m) { return m.m_kind == 50; }))
        << ::testing::PrintToString(m_game.GetPeer().GetProblems()) << " "
        << m_game.GetPeer().GetClientMessages().size();
    EXPECT_FALSE(client.ReadMessage().has_value());
    EXPECT_EQ(m_game.GetEvents().m_logouts, 1);
    EXPECT_EQ(m_game.GetPeer().GetClientMessages().size(), 2u);
}

TEST_F(WorldGameTest, AnotherNameGetsTheUnknownAccountReplyAfterItsProofOfWork)
{
    WorldClient client(m_pFront->GetPort());
    ASSERT_EQ(client.LogIn("stranger"), uint8_t(WorldGame::UNKNOWN_ACCOUNT_REPLY));
    EXPECT_EQ(m_game.GetEvents().m_refusedLogins, 1);
    EXPECT_EQ(m_game.GetPeer().GetAnswers().size(), 1u);
    EXPECT_TRUE(m_game.GetPeer().GetProblems().empty());
}

TEST_F(WorldGameTest, TheFrontRoutesContentAndRefusesOtherFirstBytes)
{
    // Content: the hello goes to the content server, which accepts it.
    WorldClient content(m_pFront->GetPort());
    ASSERT_TRUE(content.Send({15, 0, 0, 0, 204}));
    const std::optional<PeerBytes> accepted = content.Read(1);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ((*accepted)[0], 0);

    WorldClient other(m_pFront->GetPort());
    ASSERT_TRUE(other.Send({99}));
    EXPECT_FALSE(other.Read(1).has_value()) << "closed without an answer";
}

TEST(WorldGameRoutes, RoutesGoAroundWaterAndTreesAndOverTheBridge)
{
    // Across the river far from the bridge: the route leaves the bank only
    // over the bridge's tiles.
    const int32_t fromX = TestWorld::RIVER_FIRST_X - 3;
    const int32_t toX = TestWorld::RIVER_LAST_X + 3;
    const int32_t z = TestWorld::BRIDGE_FIRST_Z + 6;
    const auto route = WorldGame::FindRoute(fromX, z, toX, z);
    ASSERT_FALSE(route.empty());
    EXPECT_EQ(route.back(), std::make_pair(toX, z));
    std::pair<int32_t, int32_t> at = {fromX, z};
    for (const auto& step : route) {
        EXPECT_LE(std::abs(step.first - at.first), 1);
        EXPECT_LE(std::abs(step.second - at.second), 1);
        EXPECT_FALSE(WorldGame::IsBlocked(step.first, step.second)) << step.first << "," << step.second;
        if (TestWorld::IsWater(step.first, step.second)) {
            EXPECT_TRUE(TestWorld::IsBridge(step.first, step.second));
        }
        at = step;
    }

    // Already there: no steps. A blocked target: as near as it gets.
    EXPECT_TRUE(WorldGame::FindRoute(TestWorld::SPAWN_X, TestWorld::SPAWN_Z, TestWorld::SPAWN_X, TestWorld::SPAWN_Z)
                    .empty());
    const auto toWater =
        WorldGame::FindRoute(TestWorld::SPAWN_X, TestWorld::SPAWN_Z, TestWorld::RIVER_FIRST_X + 1, z);
    ASSERT_FALSE(toWater.empty());
    EXPECT_EQ(toWater.back(), std::make_pair(TestWorld::RIVER_FIRST_X - 1, z));
}

} // namespace
} // namespace zun::testcontent
