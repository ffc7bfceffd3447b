// A full in-game tick of 100 messages for 200 entities, from the
// connection to their handlers, as a busy spot of the world sends it: the
// player information for 100 players in view (each with an update block:
// an animation and a facing), the NPC information for 100 NPCs (each with
// an animation and a spot animation block), then 98 NPC animations and NPC
// spot animations spread over those NPCs; then the rest of the tick (the
// entities' movement and animation steps). The same block goes every tick,
// so every update leaves the entities as they were. The baseline copies the
// same payloads: the least any handling of them costs. Goal: under 2 ms.

#include "bench/gameserver/DispatchHarness.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/gamepeer/PeerNpcMessages.h"
#include "tests/support/gamepeer/PeerPlayerMessages.h"
#include "tests/support/gamepeer/PeerZoneMessages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using zun::benchdispatch::Message;
using namespace zun::test;

constexpr uint32_t ENTITY_TICK_NPCS = 100;
constexpr int32_t ENTITY_TICK_PLAYERS = 100;
constexpr int32_t ENTITY_TICK_LOCAL = 1;
constexpr int32_t ENTITY_TICK_BASE = 3200;
constexpr uint16_t ENTITY_TICK_SEQ = 1;
constexpr uint16_t ENTITY_TICK_EFFECT = 2;

void ServeEntityTickRecords(zun::testcontent::ConfigArchive& config)
{
    zun::testcontent::NpcFields npc;
    npc.size = 1;
    config.Add(zun::tidemark::ConfigGroups::NPC, 0, zun::testcontent::ConfigRecord(npc));
    zun::testcontent::SeqFields seq;
    seq.frames = std::vector<zun::testcontent::SeqFields::Frame>{{4, 0, 0}, {4, 0, 1}, {4, 0, 2}};
    seq.replayMode = 1;
    config.Add(zun::tidemark::ConfigGroups::SEQ, ENTITY_TICK_SEQ, zun::testcontent::ConfigRecord(seq));
    zun::testcontent::ClientEffectAnimFields effect;
    effect.seqId = ENTITY_TICK_SEQ;
    config.Add(zun::tidemark::ConfigGroups::EFFECT_ANIM, ENTITY_TICK_EFFECT, zun::testcontent::ConfigRecord(effect));
    const auto archive = config.OpenLoaded();
    zun::tidemark::NpcType::SetProvider(archive, nullptr);
    zun::tidemark::SeqType::SetProvider(archive, nullptr, nullptr);
    zun::tidemark::EffectAnimType::SetProvider(archive, nullptr);
}

void ClearEntityTickRecords()
{
    zun::tidemark::NpcType::SetProvider(nullptr, nullptr);
    zun::tidemark::SeqType::SetProvider(nullptr, nullptr, nullptr);
    zun::tidemark::EffectAnimType::SetProvider(nullptr, nullptr);
}

// The player information: the login's positions, the message that brings
// the others into view, and the steady tick (every player updated in
// place, the local player too, so that no index changes its pass).
struct EntityTickPlayers {
    std::vector<uint8_t> m_login;
    std::vector<uint8_t> m_enter;
    std::vector<uint8_t> m_settle;
    std::vector<uint8_t> m_tick;

    EntityTickPlayers()
    {
        PeerUpdateWriter login;
        login.Bits(uint32_t(ENTITY_TICK_BASE + 52) << 14 | uint32_t(ENTITY_TICK_BASE + 52), 30);
        for (int32_t index = 2; index < 2048; ++index) {
            login.Bits(0, 18);
        }
        m_login = login.Bytes();
        PeerPlayerView view(ENTITY_TICK_LOCAL);
        std::map<int, PeerPlayerView::Action> enter;
        for (int32_t index = 2; index <= ENTITY_TICK_PLAYERS; ++index) {
            PeerLowRecord record;
            record.x = uint32_t(ENTITY_TICK_BASE + 40 + index % 16);
            record.z = uint32_t(ENTITY_TICK_BASE + 40 + index / 16);
            enter[index] = {[record](PeerPlayerInfo& m) { m.Low(record); }, PeerPlayerView::Change::Enters};
        }
        m_enter = view.Compose(enter).Bytes();
        m_settle = Tick(view);
        m_tick = Tick(view);
    }

    static std::vector<uint8_t> Tick(PeerPlayerView& view)
    {
        std::map<int, PeerPlayerView::Action> actions;
        for (int32_t index = 1; index <= ENTITY_TICK_PLAYERS; ++index) {
            actions[index] = {[](PeerPlayerInfo& m) { m.UpdateOnly(); }};
        }
        PeerPlayerInfo message = view.Compose(actions);
        for (int32_t index = 1; index <= ENTITY_TICK_PLAYERS; ++index) {
            PeerPlayerBlock block;
            block.sequence = PeerPlayerBlock::Sequence{ENTITY_TICK_SEQ, 0};
            block.orientation = uint16_t((index % 8) * 256);
            message.Block(block);
        }
        return message.Bytes();
    }
};

std::vector<uint8_t> AddEntityTickNpcs()
{
    PeerNpcInfo info(false, false);
    info.KnownCount(0);
    for (uint32_t i = 0; i < ENTITY_TICK_NPCS; ++i) {
        PeerNewNpc npc;
        npc.index = i + 1;
        npc.dx = int32_t(i % 10) - 5;
        npc.dz = int32_t(i / 10) - 5;
        info.New(npc);
    }
    info.EndNew();
    return info.Bytes();
}

std::vector<uint8_t> UpdateEntityTickNpcs()
{
    PeerNpcInfo info(false, false);
    info.KnownCount(ENTITY_TICK_NPCS);
    for (uint32_t i = 0; i < ENTITY_TICK_NPCS; ++i) {
        info.UpdateOnly();
    }
    info.EndNew();
    for (uint32_t i = 0; i < ENTITY_TICK_NPCS; ++i) {
        PeerNpcBlock block;
        block.sequence = PeerNpcBlock::Sequence{ENTITY_TICK_SEQ, 0};
        block.spotAnim = PeerNpcBlock::SpotAnim{ENTITY_TICK_EFFECT, 0, static_cast<uint16_t>(i % 3)};
        info.Block(block);
    }
    return info.Bytes();
}

std::vector<Message> EntityTickMessages(const EntityTickPlayers& players)
{
    std::vector<Message> messages;
    messages.push_back({PEER_KIND_PLAYER_INFO, players.m_tick});
    messages.push_back({PEER_KIND_NPC_INFO_SMALL, UpdateEntityTickNpcs()});
    for (int i = 2; i < zun::benchdispatch::TICK_MESSAGES; ++i) {
        const auto npc = static_cast<uint16_t>(1 + i % ENTITY_TICK_NPCS);
        if (i % 2 == 0) {
            messages.push_back({PEER_KIND_NPC_ANIM, PeerNpcAnim(npc, ENTITY_TICK_SEQ, 0)});
        } else {
            messages.push_back({PEER_KIND_NPC_SPOT_ANIM, PeerNpcSpotAnim(npc, ENTITY_TICK_EFFECT, -10, 2)});
        }
    }
    return messages;
}

bool ApplyEntityTickMessage(zun::Client& client, int kind, const std::vector<uint8_t>& bytes)
{
    zun::tidemark::ServerMessage message;
    message.m_kind = kind;
    message.p = zun::tidemark::CheckedPacket(bytes.data(), bytes.size());
    return client.ApplyServerMessage(message);
}

void EntityTickOurs(benchmark::State& state)
{
    zun::testcontent::ConfigArchive config;
    ServeEntityTickRecords(config);
    const EntityTickPlayers players;
    std::unique_ptr<zun::Client> pClient = zun::benchdispatch::MakeClient(zun::ClientServices::MakeNull());
    zun::Client& client = *pClient;
    client.GetBuildArea().SetMapBase(ENTITY_TICK_BASE, ENTITY_TICK_BASE);
    client.GetEntities().SetLocalPlayerIndex(ENTITY_TICK_LOCAL);
    zun::ReceivePlayerPositions& positions = client.GetPlayerPositions();
    positions.Reset();
    zun::tidemark::CheckedPacket login(players.m_login.data(), players.m_login.size());
    bool ready = positions.InitFromLogin(client, login);
    for (const std::vector<uint8_t>* pBytes : {&players.m_enter, &players.m_settle}) {
        ready = ready && ApplyEntityTickMessage(client, PEER_KIND_PLAYER_INFO, *pBytes);
    }
    ready = ready && ApplyEntityTickMessage(client, PEER_KIND_NPC_INFO_SMALL, AddEntityTickNpcs());
    if (!ready || positions.GetHighResolutionCount() != ENTITY_TICK_PLAYERS ||
        client.GetNpcCount() != int32_t(ENTITY_TICK_NPCS)) {
        state.SkipWithError("the players and NPCs were not added");
        ClearEntityTickRecords();
        return;
    }
    // Effects are drawn and dropped between ticks; here they are dropped.
    zun::benchdispatch::RunConnectedTicks(state, client, EntityTickMessages(players),
                                          [&client] { client.GetEntities().ClearSpotAnims(); });
    if (positions.GetHighResolutionCount() != ENTITY_TICK_PLAYERS || client.GetNpcCount() != int32_t(ENTITY_TICK_NPCS) ||
        client.GetNpcRef(1)->m_spotAnim != ENTITY_TICK_EFFECT) {
        state.SkipWithError("a tick lost entities");
    }
    pClient = nullptr;
    ClearEntityTickRecords();
}

void EntityTickMemcpy(benchmark::State& state)
{
    const EntityTickPlayers players;
    const std::vector<Message> messages = EntityTickMessages(players);
    std::vector<std::vector<uint8_t>> copies(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        copies[i].resize(messages[i].payload.size());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < messages.size(); ++i) {
            std::memcpy(copies[i].data(), messages[i].payload.data(), messages[i].payload.size());
            benchmark::DoNotOptimize(copies[i].data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * int64_t(messages.size())));
}

} // namespace

BENCHMARK(EntityTickOurs)->Name("EntityServerTick200/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EntityTickMemcpy)->Name("EntityServerTick200/base:memcpy")->UseRealTime()->Unit(benchmark::kMicrosecond);
