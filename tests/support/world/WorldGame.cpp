#include "tests/support/world/WorldGame.h"

#include "tests/support/gamepeer/PeerHuffman.h"
#include "tests/support/gamepeer/PeerLoginDetails.h"
#include "tests/support/gamepeer/PeerNpcMessages.h"
#include "tests/support/gamepeer/PeerPlayerMessages.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"
#include "tests/support/gamepeer/PeerZoneMessages.h"
#include "tests/support/world/TestWorld.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>

namespace zun::testcontent {

namespace {

using test::GamePeerSession;
using test::PeerBytes;
using test::PeerUpdateWriter;
using Clock = std::chrono::steady_clock;

constexpr uint64_t WORLD_SERVER_SEED = 0x10CA1D0E5EEDULL;
constexpr uint8_t WORLD_HANDSHAKE = 14;
constexpr uint8_t WORLD_CHALLENGE_FIRST = 3;
// The build area around the region's centre zone: base tile and size.
constexpr int32_t AREA_BASE = (TestWorld::CENTRE_ZONE - 6) * 8;
constexpr int32_t AREA_SIZE = 104;
// Routes stay this far inside the build area, clear of its edge.
constexpr int32_t AREA_MARGIN = 16;
constexpr size_t MAX_ROUTE = 25;

// Server message kinds the world sends.
constexpr int KIND_GAME_MESSAGE = 48;
constexpr int KIND_LOGOUT = 50;
constexpr int KIND_IF_OPEN_TOP = 61;
constexpr int KIND_IF_OPEN_SUB = 65;
constexpr int KIND_UPDATE_INV_FULL = 13;
constexpr int KIND_UPDATE_STAT = 25;
constexpr int KIND_VARP_SMALL = 57;
constexpr int KIND_PLAY_SONG = 70;

// Walk directions 0-7 and their steps.
constexpr int32_t WORLD_DX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int32_t WORLD_DZ[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

int DirectionOf(int32_t dx, int32_t dz)
{
    for (int d = 0; d < 8; ++d) {
        if (WORLD_DX[d] == dx && WORLD_DZ[d] == dz) {
            return d;
        }
    }
    return -1;
}

bool InArea(int32_t x, int32_t z)
{
    return x >= AREA_BASE + AREA_MARGIN && x < AREA_BASE + AREA_SIZE - AREA_MARGIN && z >= AREA_BASE + AREA_MARGIN &&
           z < AREA_BASE + AREA_SIZE - AREA_MARGIN;
}

// A player's look: a body of the world's identity kits (head, torso, legs;
// the red torso for `red`), no colour changes, the world's stand and walk
// sequences, the name, combat level 3.
PeerBytes AppearanceOf(const std::string& name, bool red)
{
    PeerBytes bytes = {0, 0xFF, 0xFF};
    for (int32_t slot = 0; slot < 12; ++slot) {
        int32_t kit = -1;
        if (slot == TestWorld::HEAD_SLOT) {
            kit = TestWorld::HEAD_KIT;
        } else if (slot == TestWorld::TORSO_SLOT) {
            kit = red ? TestWorld::RED_TORSO_KIT : TestWorld::TORSO_KIT;
        } else if (slot == TestWorld::LEGS_SLOT) {
            kit = TestWorld::LEGS_KIT;
        }
        if (kit < 0) {
            bytes.push_back(0);
            continue;
        }
        // A kit's slot value is 256 + its id.
        const int32_t value = 256 + kit;
        bytes.push_back(uint8_t(value >> 8));
        bytes.push_back(uint8_t(value));
    }
    bytes.insert(bytes.end(), 5, 0);
    // Ready, turn, walk, walk back, walk left, walk right, run.
    const int32_t animations[7] = {TestWorld::STAND_SEQ, TestWorld::STAND_SEQ, TestWorld::WALK_SEQ, TestWorld::WALK_SEQ,
                                   TestWorld::WALK_SEQ,  TestWorld::WALK_SEQ,  TestWorld::WALK_SEQ};
    for (const int32_t animation : animations) {
        bytes.push_back(uint8_t(animation >> 8));
        bytes.push_back(uint8_t(animation));
    }
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    bytes.push_back(3);
    bytes.push_back(0);
    bytes.push_back(32);
    bytes.push_back(0);
    return bytes;
}

// The chat-text table of the test world: 8 bits for every byte.
const test::PeerHuffman& ChatCodec()
{
    static const test::PeerHuffman s_codec(std::vector<uint8_t>(256, 8));
    return s_codec;
}

std::optional<test::PeerPlayerBlock::Chat> ChatBlock(const std::string& text)
{
    const std::optional<std::vector<uint8_t>> data =
        ChatCodec().Encode(std::vector<uint8_t>(text.begin(), text.end()));
    if (!data) {
        return std::nullopt;
    }
    test::PeerPlayerBlock::Chat chat;
    chat.data = *data;
    return chat;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Someone the world moves: a player or an NPC walking between tiles.
struct Walker {
    int m_index = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_homeX = 0;
    int32_t m_homeZ = 0;
    uint32_t m_type = 0;
    std::string m_name;
    std::deque<std::pair<int32_t, int32_t>> m_route;
};

// One session's world, on the peer's thread.
class WorldSession {
public:
    explicit WorldSession(GamePeerSession& session) : m_session(session), m_view(WorldGame::LOCAL_INDEX)
    {
        m_local.m_index = WorldGame::LOCAL_INDEX;
        m_local.m_x = TestWorld::SPAWN_X;
        m_local.m_z = TestWorld::SPAWN_Z;
        m_local.m_name = WorldGame::ACCOUNT_NAME;
        // Three players walk squares near the spawn.
        const struct {
            int index;
            int32_t dx, dz;
            const char* name;
        } players[] = {{2, -3, 3, "Ada"}, {3, 3, -3, "Brannock"}, {4, -4, -2, "Cyra"}};
        for (const auto& player : players) {
            Walker walker;
            walker.m_index = player.index;
            walker.m_x = walker.m_homeX = TestWorld::SPAWN_X + player.dx;
            walker.m_z = walker.m_homeZ = TestWorld::SPAWN_Z + player.dz;
            walker.m_name = player.name;
            m_players.push_back(walker);
        }
        const struct {
            int index;
            uint32_t type;
            int32_t dx, dz;
        } npcs[] = {{1, TestWorld::GUARD_NPC, 2, 2},
                    {2, TestWorld::CHICKEN_NPC, -2, 1},
                    {3, TestWorld::CHICKEN_NPC, 1, -3}};
        for (const auto& npc : npcs) {
            Walker walker;
            walker.m_index = npc.index;
            walker.m_type = npc.type;
            walker.m_x = walker.m_homeX = TestWorld::SPAWN_X + npc.dx;
            walker.m_z = walker.m_homeZ = TestWorld::SPAWN_Z + npc.dz;
            m_npcs.push_back(walker);
        }
    }

    bool Send(int kind, const PeerBytes& payload) { return m_session.Send(m_session.Frame(kind, payload)); }

    // Reply 2 with the positions and the region.
    bool SendLogin(test::GamePeer& peer)
    {
        test::GamePeer::LoginSuccess success;
        success.m_localPlayerIndex = WorldGame::LOCAL_INDEX;
        success.m_accountId = 1;
        success.m_firstKind = test::PEER_KIND_REBUILD_REGION;
        // Every other player's coarse square: the spawn's.
        const uint32_t coarse = uint32_t(TestWorld::SPAWN_X / 64) << 8 | uint32_t(TestWorld::SPAWN_Z / 64);
        success.m_firstPayload =
            test::PeerLoginPositions(WorldGame::LOCAL_INDEX, 0, TestWorld::SPAWN_X, TestWorld::SPAWN_Z, coarse);
        std::vector<test::PeerRegionKey> keys;
        for (int32_t x = TestWorld::FIRST_SQUARE; x < TestWorld::FIRST_SQUARE + TestWorld::SQUARE_COUNT; ++x) {
            for (int32_t z = TestWorld::FIRST_SQUARE; z < TestWorld::FIRST_SQUARE + TestWorld::SQUARE_COUNT; ++z) {
                keys.push_back(TestWorld::SquareKey(x, z));
            }
        }
        const PeerBytes region = test::BuildRebuildRegion(TestWorld::CENTRE_ZONE, TestWorld::CENTRE_ZONE, keys);
        success.m_firstPayload.insert(success.m_firstPayload.end(), region.begin(), region.end());
        return peer.WriteLoginSuccess(m_session, success);
    }

    // What a new player gets once: interfaces, inventory, stats,
    // variables, a song, messages and the objects on the ground.
    bool SendWelcome()
    {
        PeerUpdateWriter top;
        top.U16LEAdd(uint32_t(TestWorld::ROOT_INTERFACE));
        PeerUpdateWriter tab;
        tab.U8Sub(1);
        tab.U16Add(uint32_t(TestWorld::INVENTORY_INTERFACE));
        tab.I32ME(TestWorld::ROOT_INTERFACE << 16 | TestWorld::ROOT_TAB_COMPONENT);
        PeerUpdateWriter inventory;
        inventory.I32(TestWorld::INVENTORY_INTERFACE << 16 | TestWorld::INVENTORY_COMPONENT);
        inventory.U16(uint32_t(TestWorld::INVENTORY_ID));
        const std::pair<int32_t, uint32_t> slots[] = {
            {TestWorld::COINS_OBJ, 25}, {TestWorld::SWORD_OBJ, 1}, {TestWorld::BREAD_OBJ, 1}, {TestWorld::BREAD_OBJ, 1}};
        inventory.U16(28);
        for (size_t slot = 0; slot < 28; ++slot) {
            if (slot < std::size(slots)) {
                inventory.U16LEAdd(uint32_t(slots[slot].first + 1));
                inventory.U8Sub(slots[slot].second);
            } else {
                inventory.U16LEAdd(0);
                inventory.U8Sub(0);
            }
        }
        if (!Send(KIND_IF_OPEN_TOP, top.Bytes()) || !Send(KIND_IF_OPEN_SUB, tab.Bytes()) ||
            !Send(KIND_UPDATE_INV_FULL, inventory.Bytes())) {
            return false;
        }
        // Stats 0 to 6: level 1 (no experience), hitpoints (3) level 10.
        for (uint32_t stat = 0; stat < 7; ++stat) {
            const uint32_t experience = stat == 3 ? 1154 : 0;
            const uint32_t level = stat == 3 ? 10 : 1;
            PeerBytes payload = {uint8_t(stat),
                                 uint8_t(experience),
                                 uint8_t(experience >> 8),
                                 uint8_t(experience >> 16),
                                 uint8_t(experience >> 24)};
            payload.push_back(uint8_t(128 - level));
            if (!Send(KIND_UPDATE_STAT, payload)) {
                return false;
            }
        }
        // The var-bit's variable (run mode and such live in variables).
        PeerUpdateWriter varp;
        varp.U16LEAdd(TestWorld::VAR_BIT_BASE_VAR);
        varp.U8Add(uint32_t(5 << TestWorld::VAR_BIT_LOW_BIT) & 0x7F);
        PeerUpdateWriter song;
        song.U16(uint32_t(TestWorld::TITLE_SONG_GROUP));
        if (!Send(KIND_VARP_SMALL, varp.Bytes()) || !Send(KIND_PLAY_SONG, song.Bytes())) {
            return false;
        }
        for (const char* text : {WorldGame::WELCOME_MESSAGE, "Tap a tile to walk there."}) {
            if (!SendGameMessage(text)) {
                return false;
            }
        }
        // Ground objects on the spawn's zone.
        const int32_t zoneX = (TestWorld::SPAWN_X - AREA_BASE) & ~7;
        const int32_t zoneZ = (TestWorld::SPAWN_Z - AREA_BASE) & ~7;
        const auto tile = [&](int32_t x, int32_t z) {
            return test::PeerZoneTile{uint8_t(x - AREA_BASE - zoneX), uint8_t(z - AREA_BASE - zoneZ)};
        };
        const std::vector<test::PeerZoneMessage> objects = {
            test::PeerZoneObjAdd(tile(TestWorld::SPAWN_X + 1, TestWorld::SPAWN_Z + 1), TestWorld::COINS_OBJ, 10),
            test::PeerZoneObjAdd(tile(TestWorld::SPAWN_X - 1, TestWorld::SPAWN_Z), TestWorld::BREAD_OBJ, 1),
        };
        return Send(test::PEER_KIND_ZONE_BATCH, test::PeerZoneBatch(uint8_t(zoneX), uint8_t(zoneZ), objects));
    }

    bool SendGameMessage(const std::string& text)
    {
        PeerUpdateWriter message;
        message.Smart(0);
        message.U8(0);
        message.Text(text);
        return Send(KIND_GAME_MESSAGE, message.Bytes());
    }

    // One game tick: everyone moves a step, the messages go out.
    bool Tick()
    {
        ++m_tick;
        return SendPlayers() && SendNpcs();
    }

    bool SendPlayers()
    {
        std::map<int, test::PeerPlayerView::Action> actions;
        // Update blocks go in the order the records flag them, which only
        // composing tells: each record that flags one notes its index.
        std::map<int, test::PeerPlayerBlock> blocks;
        std::vector<int> flagged;
        const auto move = [&flagged](int index, int direction, bool update) {
            return [&flagged, index, direction, update](test::PeerPlayerInfo& info) {
                if (direction >= 0) {
                    info.Walk(uint32_t(direction), update);
                } else {
                    info.UpdateOnly();
                }
                if (update) {
                    flagged.push_back(index);
                }
            };
        };
        // The local player: its look first, then its route's next step.
        {
            test::PeerPlayerBlock block;
            if (m_tick == 1) {
                block.appearance = AppearanceOf(m_local.m_name, false);
            }
            if (!m_pendingChat.empty()) {
                block.chat = ChatBlock(m_pendingChat);
                m_pendingChat.clear();
            }
            const bool update = block.appearance.has_value() || block.chat.has_value();
            const int direction = StepOf(m_local);
            if (direction >= 0 || update) {
                actions[m_local.m_index] = {move(m_local.m_index, direction, update),
                                            test::PeerPlayerView::Change::None};
            }
            if (update) {
                blocks[m_local.m_index] = block;
            }
        }
        for (Walker& player : m_players) {
            const int index = player.m_index;
            if (m_view.High().count(index) == 0) {
                test::PeerLowRecord enter;
                enter.x = uint32_t(player.m_x % 64);
                enter.z = uint32_t(player.m_z % 64);
                enter.update = true;
                actions[index] = {[&flagged, enter, index](test::PeerPlayerInfo& info) {
                                      info.Low(enter);
                                      flagged.push_back(index);
                                  },
                                  test::PeerPlayerView::Change::Enters};
                test::PeerPlayerBlock block;
                block.appearance = AppearanceOf(player.m_name, index % 2 == 0);
                blocks[index] = block;
                continue;
            }
            // A loop round a 3 x 3 square from home.
            if (player.m_route.empty()) {
                const int32_t x = player.m_homeX;
                const int32_t z = player.m_homeZ;
                player.m_route = {{x + 1, z}, {x + 2, z}, {x + 2, z + 1}, {x + 2, z + 2},
                                  {x + 1, z + 2}, {x, z + 2}, {x, z + 1}, {x, z}};
            }
            test::PeerPlayerBlock block;
            if ((m_tick + uint64_t(index)) % 10 == 0) {
                block.chat = ChatBlock("Hello from " + player.m_name + "!");
            }
            const bool update = block.chat.has_value();
            const int direction = StepOf(player);
            if (direction < 0 && !update) {
                continue;
            }
            actions[index] = {move(index, direction, update), test::PeerPlayerView::Change::None};
            if (update) {
                blocks[index] = block;
            }
        }
        test::PeerPlayerInfo info = m_view.Compose(actions);
        for (const int index : flagged) {
            info.Block(blocks[index]);
        }
        return Send(test::PEER_KIND_PLAYER_INFO, info.Bytes());
    }

    bool SendNpcs()
    {
        test::PeerNpcInfo info(false, false);
        if (!m_npcsSent) {
            info.KnownCount(0);
            for (const Walker& npc : m_npcs) {
                test::PeerNewNpc entry;
                entry.index = uint32_t(npc.m_index);
                entry.type = npc.m_type;
                entry.dx = npc.m_x - m_local.m_x;
                entry.dz = npc.m_z - m_local.m_z;
                entry.teleport = true;
                info.New(entry);
            }
            m_npcsSent = true;
        } else {
            info.KnownCount(uint32_t(m_npcs.size()));
            for (Walker& npc : m_npcs) {
                // A step now and then towards a tile near home.
                if (npc.m_route.empty() && (m_tick + uint64_t(npc.m_index) * 3) % 4 == 0) {
                    const int d = int((m_tick * 5 + uint64_t(npc.m_index) * 3) % 8);
                    const int32_t x = npc.m_x + WORLD_DX[d];
                    const int32_t z = npc.m_z + WORLD_DZ[d];
                    if (std::abs(x - npc.m_homeX) <= 3 && std::abs(z - npc.m_homeZ) <= 3 &&
                        !WorldGame::IsBlocked(x, z)) {
                        npc.m_route.push_back({x, z});
                    }
                }
                const int direction = StepOf(npc);
                if (direction >= 0) {
                    info.Walk(uint32_t(direction), false);
                } else {
                    info.Unchanged();
                }
            }
        }
        info.EndNew();
        return Send(test::PEER_KIND_NPC_INFO_SMALL, info.Bytes());
    }

    // Takes the walker's next step; its direction, or -1 when it stands.
    static int StepOf(Walker& walker)
    {
        if (walker.m_route.empty()) {
            return -1;
        }
        const auto [x, z] = walker.m_route.front();
        walker.m_route.pop_front();
        const int direction = DirectionOf(x - walker.m_x, z - walker.m_z);
        if (direction < 0) {
            walker.m_route.clear();
            return -1;
        }
        walker.m_x = x;
        walker.m_z = z;
        return direction;
    }

    Walker& Local() { return m_local; }
    void Say(std::string text) { m_pendingChat = std::move(text); }

private:
    GamePeerSession& m_session;
    test::PeerPlayerView m_view;
    Walker m_local;
    std::vector<Walker> m_players;
    std::vector<Walker> m_npcs;
    bool m_npcsSent = false;
    uint64_t m_tick = 0;
    std::string m_pendingChat;
};

} // namespace

WorldGame::WorldGame()
{
    QueueSession();
}

WorldGame::~WorldGame() = default;

WorldGame::Events WorldGame::GetEvents() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

void WorldGame::QueueSession()
{
    // A session always ends its connection; the next is served by the
    // step queued after it.
    m_peer.Run([this](GamePeerSession& session) {
        ServeSession(session);
        return false;
    });
    m_peer.RunApart([this] { QueueSession(); });
}

bool WorldGame::IsBlocked(int32_t x, int32_t z)
{
    if (TestWorld::IsBridge(x, z)) {
        return false;
    }
    return TestWorld::IsWater(x, z) || TestWorld::HasTree(x, z) || TestWorld::HasFence(x, z);
}

std::vector<std::pair<int32_t, int32_t>> WorldGame::FindRoute(int32_t fromX, int32_t fromZ, int32_t toX, int32_t toZ)
{
    if (!InArea(fromX, fromZ)) {
        return {};
    }
    // Breadth first over the build area; diagonal steps only where both
    // straight neighbours are open, as a walker cannot cut a corner.
    constexpr int32_t size = AREA_SIZE;
    std::vector<int32_t> from(size_t(size * size), -1);
    const auto key = [](int32_t x, int32_t z) { return (x - AREA_BASE) * size + (z - AREA_BASE); };
    std::deque<std::pair<int32_t, int32_t>> open = {{fromX, fromZ}};
    from[size_t(key(fromX, fromZ))] = key(fromX, fromZ);
    std::pair<int32_t, int32_t> best = {fromX, fromZ};
    const auto distance = [&](int32_t x, int32_t z) { return (x - toX) * (x - toX) + (z - toZ) * (z - toZ); };
    while (!open.empty()) {
        const auto [x, z] = open.front();
        open.pop_front();
        if (distance(x, z) < distance(best.first, best.second)) {
            best = {x, z};
        }
        if (x == toX && z == toZ) {
            break;
        }
        for (int d = 0; d < 8; ++d) {
            const int32_t nx = x + WORLD_DX[d];
            const int32_t nz = z + WORLD_DZ[d];
            if (!InArea(nx, nz) || IsBlocked(nx, nz) || from[size_t(key(nx, nz))] != -1) {
                continue;
            }
            if (WORLD_DX[d] != 0 && WORLD_DZ[d] != 0 && (IsBlocked(nx, z) || IsBlocked(x, nz))) {
                continue;
            }
            from[size_t(key(nx, nz))] = key(x, z);
            open.push_back({nx, nz});
        }
    }
    std::vector<std::pair<int32_t, int32_t>> route;
    for (int32_t at = key(best.first, best.second); at != key(fromX, fromZ); at = from[size_t(at)]) {
        route.push_back({AREA_BASE + at / size, AREA_BASE + at % size});
    }
    std::reverse(route.begin(), route.end());
    if (route.size() > MAX_ROUTE) {
        route.resize(MAX_ROUTE);
    }
    return route;
}

bool WorldGame::ServeSession(GamePeerSession& session)
{
    Update([](Events& events) { ++events.m_sessions; });
    uint8_t request = 0;
    if (!session.Receive(&request, 1) || request != WORLD_HANDSHAKE) {
        return false;
    }
    session.SetServerSeed(WORLD_SERVER_SEED);
    PeerBytes answer = {0};
    for (int shift = 56; shift >= 0; shift -= 8) {
        answer.push_back(uint8_t(WORLD_SERVER_SEED >> shift));
    }
    if (!session.Send(answer) || !m_peer.ReadLoginMessage(session)) {
        return false;
    }
    const std::string userName = m_peer.GetLogins().back().m_userName;

    // The proof of work: type 0, its first value, difficulty and text.
    const std::string text = CHALLENGE_TEXT;
    const size_t length = 3 + text.size() + 1;
    PeerBytes reply(3 + length, 0);
    reply[0] = 69;
    reply[1] = uint8_t(length >> 8);
    reply[2] = uint8_t(length);
    reply[4] = WORLD_CHALLENGE_FIRST;
    reply[5] = CHALLENGE_DIFFICULTY;
    std::copy(text.begin(), text.end(), reply.begin() + 6);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%x%x%s", unsigned(WORLD_CHALLENGE_FIRST), unsigned(CHALLENGE_DIFFICULTY),
                  CHALLENGE_TEXT);
    if (!session.Send(reply) || !m_peer.ReadChallengeAnswer(session, prefix, CHALLENGE_DIFFICULTY)) {
        return false;
    }

    if (Lower(userName) != ACCOUNT_NAME) {
        Update([](Events& events) { ++events.m_refusedLogins; });
        return session.Send({static_cast<uint8_t>(UNKNOWN_ACCOUNT_REPLY)});
    }
    WorldSession world(session);
    if (!world.SendLogin(m_peer)) {
        return false;
    }
    Update([](Events& events) {
        ++events.m_logins;
        events.m_playerX = TestWorld::SPAWN_X;
        events.m_playerZ = TestWorld::SPAWN_Z;
    });
    if (!world.SendWelcome()) {
        return false;
    }
    auto nextTick = Clock::now();
    for (;;) {
        if (Clock::now() >= nextTick) {
            if (!world.Tick()) {
                return false;
            }
            Update([&world](Events& events) {
                events.m_playerX = world.Local().m_x;
                events.m_playerZ = world.Local().m_z;
            });
            nextTick += std::chrono::milliseconds(GAME_TICK_MS);
            continue;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        if (!session.WaitReadable(int(std::max<int64_t>(wait.count(), 1)))) {
            // Nothing yet, or the peer stops (the next send then fails).
            continue;
        }
        test::PeerClientMessage message;
        if (!m_peer.ReadClientMessage(session, message)) {
            Update([](Events& events) { ++events.m_closedByClient; });
            return false;
        }
        const PeerBytes& p = message.m_payload;
        switch (message.m_kind) {
        case CLIENT_WALK:
            if (p.size() >= 5) {
                const int32_t z = int32_t(p[0]) << 8 | p[1];
                const int32_t x = int32_t(p[3]) << 8 | uint8_t(p[4] - 128);
                Walker& local = world.Local();
                const auto route = FindRoute(local.m_x, local.m_z, x, z);
                local.m_route.assign(route.begin(), route.end());
                Update([x, z](Events& events) { events.m_walks.push_back({x, z}); });
            }
            break;
        case CLIENT_PUBLIC_CHAT:
            if (p.size() >= 3) {
                size_t used = 0;
                const auto text = ChatCodec().Decode(p.data() + 3, p.size() - 3, used);
                if (text) {
                    std::string said(text->begin(), text->end());
                    world.Say(said);
                    Update([said](Events& events) { events.m_chats.push_back(said); });
                }
            }
            break;
        case CLIENT_BUTTON:
        case CLIENT_LOGOUT_REQUEST: {
            const uint32_t logoutButton = uint32_t(TestWorld::ROOT_INTERFACE) << 16 | TestWorld::ROOT_LOGOUT_COMPONENT;
            const bool logout = message.m_kind == CLIENT_LOGOUT_REQUEST ||
                                (p.size() == 4 && (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 |
                                                   uint32_t(p[2]) << 8 | p[3]) == logoutButton);
            if (!logout) {
                break;
            }
            Update([](Events& events) { ++events.m_logouts; });
            session.Send(session.Frame(KIND_LOGOUT, {}));
            return true;
        }
        case CLIENT_MAP_LOADED:
            Update([](Events& events) { ++events.m_mapLoaded; });
            break;
        default:
            break;
        }
    }
}

} // namespace zun::testcontent
