// The entity work of one tick of a full player update, as the player
// information stream drives it: for each of 2000 players an appearance
// block decoded (two worn objects, one customised), a move to the next
// tile, a hit mark and a head bar update; against a memcpy of the same
// appearance bytes, the least a decoder that reads them must do.
//
// Then the player information message itself, entity work included: 2000
// players in view, a quarter walking (east in one message, west in the
// other, the two alternating), a tenth with a hit mark, a head bar, an
// animation and a facing; against a plain walk over the same buffer's bits.
// The counter "allocs/tick" is what the engine heap saw per message of ours
// (the goal is 0).

#include "bench/entities/UpdateMessageBench.h"
#include "libs/heap/HeapInterface.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/gamepeer/PeerPlayerMessages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int32_t PLAYERS = 2000;

void ServeRecords(zun::testcontent::ConfigArchive& config)
{
    zun::testcontent::ObjFields worn;
    worn.recolours = zun::testcontent::ObjFields::ValuePairs{{1, 2}, {3, 4}};
    worn.wearerGroup = 3;
    config.Add(zun::tidemark::ConfigGroups::OBJ, 1, zun::testcontent::ConfigRecord(worn));
    config.Add(zun::tidemark::ConfigGroups::OBJ, 2, zun::testcontent::ConfigRecord(zun::testcontent::ObjFields{}));
    zun::testcontent::HitmarkFields hit;
    hit.duration = 30;
    hit.value12 = 1;
    config.Add(zun::tidemark::ConfigGroups::HITMARK, 0, zun::testcontent::RecordOf(hit));
    config.Add(zun::tidemark::ConfigGroups::HEADBAR, 0, zun::testcontent::ConfigRecord(zun::testcontent::HeadbarFields{}));
    const auto archive = config.OpenLoaded();
    zun::tidemark::ObjType::SetProvider(archive, nullptr, false, nullptr);
    zun::tidemark::HitmarkType::SetProvider(archive, nullptr, nullptr);
    zun::tidemark::HeadbarType::SetProvider(archive, nullptr);
}

// A block with kits, two worn objects (1 customised) and a name.
std::vector<uint8_t> AppearanceBlock(int32_t player)
{
    std::vector<uint8_t> b = {0, 0xFF, 0xFF};
    const uint32_t slots[12] = {0, 0, 0, 512 + 1, 256 + 18, 512 + 2, 256 + 26, 256 + 36, 0, 256 + 33, 256 + 42, 256 + 10};
    for (const uint32_t value : slots) {
        if (value == 0) {
            b.push_back(0);
        } else {
            b.push_back(static_cast<uint8_t>(value >> 8));
            b.push_back(static_cast<uint8_t>(value));
        }
    }
    for (uint8_t colour = 0; colour < 5; ++colour) {
        b.push_back(colour);
    }
    for (const uint16_t animation : {808, 823, 819, 820, 821, 822, 824}) {
        b.push_back(static_cast<uint8_t>(animation >> 8));
        b.push_back(static_cast<uint8_t>(animation));
    }
    char name[16];
    const int length = std::snprintf(name, sizeof(name), "Player %d", player);
    b.insert(b.end(), name, name + length);
    b.push_back(0);
    b.insert(b.end(), {100, 0x05, 0xDC, 0});
    const uint32_t mask = 1u << (12 - 3);
    b.push_back(static_cast<uint8_t>(mask >> 8));
    b.push_back(static_cast<uint8_t>(mask));
    b.insert(b.end(), {0x01, 0xF1, 0x12, 0x34});
    return b;
}

struct Tick {
    std::vector<std::vector<uint8_t>> m_blocks;
    std::vector<zun::Player> m_players = std::vector<zun::Player>(PLAYERS);
    size_t m_bytes = 0;

    Tick()
    {
        for (int32_t i = 0; i < PLAYERS; ++i) {
            m_blocks.push_back(AppearanceBlock(i));
            m_bytes += m_blocks.back().size();
            m_players[size_t(i)].Teleport(10 + i % 80, 10 + i / 80);
        }
    }
};

void EntityUpdateOurs(benchmark::State& state)
{
    zun::testcontent::ConfigArchive config;
    ServeRecords(config);
    Tick tick;
    zun::EntityService entities;
    zun::PlayerAppearance::DecodeContext context;
    context.m_colourCounts = {12, 16, 8, 6, 30};
    int32_t cycle = 0;
    for (auto _ : state) {
        ++cycle;
        const int32_t step = (cycle & 1) != 0 ? 1 : -1;
        for (int32_t i = 0; i < PLAYERS; ++i) {
            zun::Player& player = tick.m_players[size_t(i)];
            const std::vector<uint8_t>& bytes = tick.m_blocks[size_t(i)];
            zun::CheckedPacket block(bytes.data(), bytes.size());
            if (!zun::PlayerAppearance::Decode(player, block, context)) {
                std::fprintf(stderr, "appearance block %d refused\n", i);
                std::abort();
            }
            player.MoveTo(player.m_routeX[0] + step, player.m_routeZ[0], 1, entities);
            player.AddHitmark(0, cycle % 50, -1, -1, cycle, 0);
            player.AddHeadBar(0, cycle, 10, 0, 255 - cycle % 255, 0);
        }
    }
    benchmark::DoNotOptimize(tick.m_players.data());
    state.SetItemsProcessed(state.iterations() * PLAYERS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tick.m_bytes));
    zun::tidemark::ObjType::SetProvider(nullptr, nullptr, false, nullptr);
    zun::tidemark::HitmarkType::SetProvider(nullptr, nullptr, nullptr);
    zun::tidemark::HeadbarType::SetProvider(nullptr, nullptr);
}

void EntityUpdateMemcpy(benchmark::State& state)
{
    Tick tick;
    std::vector<uint8_t> out(tick.m_bytes);
    for (auto _ : state) {
        uint8_t* pOut = out.data();
        for (const std::vector<uint8_t>& bytes : tick.m_blocks) {
            std::memcpy(pOut, bytes.data(), bytes.size());
            pOut += bytes.size();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PLAYERS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tick.m_bytes));
}


constexpr int32_t LOCAL_INDEX = 1;
constexpr int32_t VIEW_PLAYERS = 2000;
constexpr int32_t BASE_TILE = 3200;
constexpr uint16_t SEQUENCE = 5;

bool Moves(int32_t index) { return index % 4 == 0; }
bool HasBlocks(int32_t index) { return index % 10 == 1 && index != LOCAL_INDEX; }

// The login, the message that brings the others into view, one that
// reaches the steady state, and the two that alternate from it.
struct PlayerInfoMessages {
    std::vector<uint8_t> m_login;
    std::vector<uint8_t> m_enter;
    std::vector<uint8_t> m_settle;
    std::vector<uint8_t> m_east;
    std::vector<uint8_t> m_west;

    PlayerInfoMessages()
    {
        zun::test::PeerUpdateWriter login;
        login.Bits(uint32_t(BASE_TILE + 52) << 14 | uint32_t(BASE_TILE + 52), 30);
        for (int32_t index = 2; index < 2048; ++index) {
            login.Bits(0, 18);
        }
        m_login = login.Bytes();
        zun::test::PeerPlayerView view(LOCAL_INDEX);
        std::map<int, zun::test::PeerPlayerView::Action> enter;
        for (int32_t index = 2; index <= VIEW_PLAYERS; ++index) {
            zun::test::PeerLowRecord record;
            record.x = uint32_t(BASE_TILE + 20 + index % 64);
            record.z = uint32_t(BASE_TILE + 20 + index / 64);
            enter[index] = {[record](zun::test::PeerPlayerInfo& m) { m.Low(record); },
                            zun::test::PeerPlayerView::Change::Enters};
        }
        m_enter = view.Compose(enter).Bytes();
        m_settle = Tick(view, 4);
        m_east = Tick(view, 4);
        m_west = Tick(view, 3);
    }

    static std::vector<uint8_t> Tick(zun::test::PeerPlayerView& view, uint32_t direction)
    {
        std::map<int, zun::test::PeerPlayerView::Action> actions;
        int32_t flagged = 0;
        for (int32_t index = 2; index <= VIEW_PLAYERS; ++index) {
            if (Moves(index)) {
                actions[index] = {[direction](zun::test::PeerPlayerInfo& m) { m.Walk(direction, false); }};
            } else if (HasBlocks(index)) {
                actions[index] = {[](zun::test::PeerPlayerInfo& m) { m.UpdateOnly(); }};
                ++flagged;
            }
        }
        zun::test::PeerPlayerInfo message = view.Compose(actions);
        for (int32_t i = 0; i < flagged; ++i) {
            zun::test::PeerPlayerBlock block;
            block.hits = true;
            block.hitmarks = {{0, uint32_t(i % 50), std::nullopt, 0}};
            block.headBars = {{0, 10, 0, uint8_t(255 - i % 200), 0}};
            block.sequence = zun::test::PeerPlayerBlock::Sequence{SEQUENCE, 0};
            block.orientation = uint16_t(direction * 256);
            message.Block(block);
        }
        return message.Bytes();
    }
};

void ServePlayerInfoRecords(zun::testcontent::ConfigArchive& config)
{
    zun::benchsupport::ServeBlockRecords(config, SEQUENCE);
}

void Require(bool condition, const char* what)
{
    zun::benchsupport::Require(condition, "player information", what);
}

void PlayerInfoOurs(benchmark::State& state)
{
    zun::testcontent::ConfigArchive config;
    ServePlayerInfoRecords(config);
    const PlayerInfoMessages messages;
    auto pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices::MakeNull());
    zun::Client& client = *pClient;
    client.GetBuildArea().SetMapBase(BASE_TILE, BASE_TILE);
    client.GetEntities().SetLocalPlayerIndex(LOCAL_INDEX);
    zun::ReceivePlayerPositions& positions = client.GetPlayerPositions();
    positions.Reset();
    zun::tidemark::CheckedPacket login(messages.m_login.data(), messages.m_login.size());
    Require(positions.InitFromLogin(client, login), "login refused");
    for (const std::vector<uint8_t>* pBytes : {&messages.m_enter, &messages.m_settle}) {
        zun::tidemark::CheckedPacket payload(pBytes->data(), pBytes->size());
        Require(client.HandlePlayerInfo(payload), "set-up message refused");
    }
    Require(positions.GetHighResolutionCount() == VIEW_PLAYERS, "players not in view");
    zun::tidemark::CheckedPacket east(messages.m_east.data(), messages.m_east.size());
    zun::tidemark::CheckedPacket west(messages.m_west.data(), messages.m_west.size());
    zun::tidemark::CheckedPacket* const pMessages[2] = {&west, &east};
    const auto tick = [&](int64_t n) {
        client.SetCycle(client.GetCycle() + 1);
        zun::tidemark::CheckedPacket& payload = *pMessages[n & 1];
        payload.SetPos(0);
        Require(client.HandlePlayerInfo(payload), "message refused");
    };
    state.counters["allocs/tick"] = zun::benchsupport::AllocationsPerTick(tick);

    int64_t n = 0;
    for (auto _ : state) {
        tick(n++);
    }
    state.SetItemsProcessed(state.iterations() * VIEW_PLAYERS);
    state.SetBytesProcessed(state.iterations() * int64_t(messages.m_east.size()));
    pClient = nullptr;
    zun::tidemark::HitmarkType::SetProvider(nullptr, nullptr, nullptr);
    zun::tidemark::HeadbarType::SetProvider(nullptr, nullptr);
    zun::tidemark::SeqType::SetProvider(nullptr, nullptr, nullptr);
}

// Every bit of the two messages read one at a time, most significant first.
void PlayerInfoBitWalk(benchmark::State& state)
{
    const PlayerInfoMessages messages;
    zun::benchsupport::RunBitWalk(state, messages.m_west, messages.m_east, VIEW_PLAYERS);
}

} // namespace

BENCHMARK(PlayerInfoOurs)->Name("PlayerInfo2000Players/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerInfoBitWalk)->Name("PlayerInfo2000Players/base:bitwalk")->Unit(benchmark::kMicrosecond);
BENCHMARK(EntityUpdateOurs)->Name("EntityUpdate2000Players/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(EntityUpdateMemcpy)->Name("EntityUpdate2000Players/base:memcpy")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
