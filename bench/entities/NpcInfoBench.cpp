// The NPC information message for a full view: 250 NPCs in the small view,
// every one walking a step each tick (east, then west), one in five with an
// update block (a hit mark, a head bar and an animation), decoded and
// applied by the client each tick (route steps, blocks, the removal list),
// against the floor of reading every bit of the same two messages one at a
// time. No decoder reads fewer bits; the ratio says what the entity work
// costs per NPC. The counter "allocs/tick" is what the engine heap saw in a
// steady tick.

#include "bench/entities/UpdateMessageBench.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/gamepeer/PeerNpcMessages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using zun::test::PeerNewNpc;
using zun::test::PeerNpcBlock;
using zun::test::PeerNpcInfo;

constexpr int32_t NPCS = 250;
constexpr int32_t NPC_TYPE = 1;
constexpr int32_t SEQUENCE = 10;
constexpr int32_t BASE_TILE = 3200;
constexpr int32_t LOCAL_TILE = 52;
constexpr int KIND = zun::test::PEER_KIND_NPC_INFO_SMALL;

bool HasBlock(int32_t i)
{
    return i % 5 == 0;
}

struct NpcInfoMessages {
    std::vector<uint8_t> m_enter;
    std::vector<uint8_t> m_east;
    std::vector<uint8_t> m_west;

    NpcInfoMessages()
    {
        PeerNpcInfo enter(false, false);
        enter.KnownCount(0);
        for (int32_t i = 0; i < NPCS; ++i) {
            PeerNewNpc npc;
            npc.index = uint32_t(i + 1);
            npc.type = NPC_TYPE;
            npc.dx = i % 29 - 14;
            npc.dz = i / 29 - 4;
            enter.New(npc);
        }
        enter.EndNew();
        m_enter = enter.Bytes();
        m_east = Tick(4);
        m_west = Tick(3);
    }

    static std::vector<uint8_t> Tick(uint32_t direction)
    {
        PeerNpcInfo message(false, false);
        message.KnownCount(uint32_t(NPCS));
        int32_t blocks = 0;
        for (int32_t i = 0; i < NPCS; ++i) {
            message.Walk(direction, HasBlock(i));
            blocks += HasBlock(i) ? 1 : 0;
        }
        message.EndNew();
        for (int32_t i = 0; i < blocks; ++i) {
            PeerNpcBlock block;
            block.hits = true;
            block.hitmarks = {{0, uint32_t(i % 50), std::nullopt, 0}};
            block.headBars = {{0, 10, 0, uint8_t(255 - i % 200), 0}};
            block.sequence = PeerNpcBlock::Sequence{SEQUENCE, 0};
            message.Block(block);
        }
        return message.Bytes();
    }
};

void ServeRecords(zun::testcontent::ConfigArchive& config)
{
    zun::testcontent::NpcFields npc;
    npc.size = 1;
    npc.readyAnim = 808;
    npc.walkAnim = 819;
    config.Add(zun::tidemark::ConfigGroups::NPC, NPC_TYPE, zun::testcontent::ConfigRecord(npc));
    zun::tidemark::NpcType::SetProvider(zun::benchsupport::ServeBlockRecords(config, SEQUENCE), nullptr);
}

void DropRecords()
{
    zun::tidemark::NpcType::SetProvider(nullptr, nullptr);
    zun::tidemark::HitmarkType::SetProvider(nullptr, nullptr, nullptr);
    zun::tidemark::HeadbarType::SetProvider(nullptr, nullptr);
    zun::tidemark::SeqType::SetProvider(nullptr, nullptr, nullptr);
}

void Require(bool condition, const char* what)
{
    zun::benchsupport::Require(condition, "NPC information", what);
}

void NpcInfoOurs(benchmark::State& state)
{
    zun::testcontent::ConfigArchive config;
    ServeRecords(config);
    const NpcInfoMessages messages;
    auto pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices::MakeNull());
    zun::Client& client = *pClient;
    client.SetState(zun::Client::CLIENT_STATE_GAME);
    client.GetBuildArea().SetMapBase(BASE_TILE, BASE_TILE);
    client.GetEntities().SetLocalPlayer(vmk::make_shared<zun::Player>());
    client.GetLocalPlayer()->Teleport(LOCAL_TILE, LOCAL_TILE);
    {
        zun::tidemark::CheckedPacket enter(messages.m_enter.data(), messages.m_enter.size());
        Require(client.HandleNpcInfo(KIND, enter), "set-up message refused");
    }
    Require(client.GetNpcCount() == NPCS, "NPCs not in view");
    zun::tidemark::CheckedPacket east(messages.m_east.data(), messages.m_east.size());
    zun::tidemark::CheckedPacket west(messages.m_west.data(), messages.m_west.size());
    zun::tidemark::CheckedPacket* const pMessages[2] = {&east, &west};
    const auto tick = [&](int64_t n) {
        client.SetCycle(client.GetCycle() + 1);
        zun::tidemark::CheckedPacket& payload = *pMessages[n & 1];
        payload.SetPos(0);
        Require(client.HandleNpcInfo(KIND, payload), "message refused");
    };
    state.counters["allocs/tick"] = zun::benchsupport::AllocationsPerTick(tick);
    Require(client.GetNpcCount() == NPCS, "NPCs left the view");

    int64_t n = 0;
    for (auto _ : state) {
        tick(n++);
    }
    state.SetItemsProcessed(state.iterations() * NPCS);
    state.SetBytesProcessed(state.iterations() * int64_t(messages.m_east.size()));
    pClient = nullptr;
    DropRecords();
}

// Every bit of the two messages read one at a time, most significant first.
void NpcInfoBitWalk(benchmark::State& state)
{
    const NpcInfoMessages messages;
    zun::benchsupport::RunBitWalk(state, messages.m_east, messages.m_west, NPCS);
}

} // namespace

BENCHMARK(NpcInfoOurs)->Name("NpcInfo250Npcs/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(NpcInfoBitWalk)->Name("NpcInfo250Npcs/base:bitwalk")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
