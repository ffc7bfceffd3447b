// A full in-game tick of 100 mixed messages from the connection to their
// handlers: one NPC information message for 255 known NPCs with 250 update
// blocks, zone batches (ground objects added, counted and removed,
// location changes, a location animation, spot animations, a projectile
// and an area sound each), projectiles and spot animations at absolute
// tiles, NPC animations; then the tick's location step over the changes the
// batches queued. The baseline copies the same payloads: the least
// any handling of them costs. Goal: the tick well inside its 20 ms.

#include "bench/gameserver/DispatchHarness.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/entities/Projectile.h"
#include "projects/etclient/entities/SpotAnimEntity.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/gamepeer/PeerNpcMessages.h"
#include "tests/support/gamepeer/PeerZoneMessages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using zun::benchdispatch::Message;
using namespace zun::test;

constexpr uint32_t KNOWN_NPCS = 255;
constexpr uint32_t NPC_BLOCKS = 250;
constexpr int ZONE_BATCHES = 40;
constexpr int PROJECTILES = 30;
constexpr uint16_t OBJ_ID = 1;
constexpr uint16_t EFFECT_ID = 2;

// Locations on every tile, and effects with a sequence of frames.
class BenchScene final : public zun::SceneService {
public:
    bool GetLocAt(int32_t, int32_t x, int32_t z, int32_t layer, zun::LocSlot& slot) override
    {
        slot = zun::LocSlot{x + z, 0, layer == 2 ? 10 : 0};
        return true;
    }
    int32_t GetEffectAnimSeqId(int32_t) override { return 1; }
};

void ServeRecords(zun::testcontent::ConfigArchive& config)
{
    zun::testcontent::NpcFields npc;
    npc.size = 1;
    config.Add(zun::tidemark::ConfigGroups::NPC, 0, zun::testcontent::ConfigRecord(npc));
    zun::testcontent::SeqFields seq;
    seq.frames = std::vector<zun::testcontent::SeqFields::Frame>{{4, 0, 0}, {4, 0, 1}, {4, 0, 2}};
    seq.replayMode = 1;
    config.Add(zun::tidemark::ConfigGroups::SEQ, 1, zun::testcontent::ConfigRecord(seq));
    config.Add(zun::tidemark::ConfigGroups::OBJ, OBJ_ID, zun::testcontent::ConfigRecord(zun::testcontent::ObjFields{}));
    // The spot animation plays sequence 1 (without one it would end on the
    // tick it starts).
    zun::testcontent::ClientEffectAnimFields effect;
    effect.seqId = 1;
    config.Add(zun::tidemark::ConfigGroups::EFFECT_ANIM, EFFECT_ID, zun::testcontent::ConfigRecord(effect));
    const auto archive = config.OpenLoaded();
    // The tick's location step reads the locations it replaces (none here
    // has a record: each has the defaults).
    zun::tidemark::LocType::SetProvider(archive, nullptr, false);
    zun::tidemark::NpcType::SetProvider(archive, nullptr);
    zun::tidemark::SeqType::SetProvider(archive, nullptr, nullptr);
    zun::tidemark::ObjType::SetProvider(archive, nullptr, false, nullptr);
    // The animation step reads the spot animations the messages start.
    zun::tidemark::EffectAnimType::SetProvider(archive, nullptr);
}

// The NPCs the ticks then update: indices 1 to 255 around the local player.
std::vector<uint8_t> AddNpcs()
{
    PeerNpcInfo info(false, false);
    info.KnownCount(0);
    for (uint32_t i = 0; i < KNOWN_NPCS; ++i) {
        PeerNewNpc npc;
        npc.index = i + 1;
        npc.dx = int32_t(i % 15) - 7;
        npc.dz = int32_t((i / 15) % 15) - 7;
        info.New(npc);
    }
    info.EndNew();
    return info.Bytes();
}

std::vector<uint8_t> UpdateNpcs()
{
    PeerNpcInfo info(false, false);
    info.KnownCount(KNOWN_NPCS);
    for (uint32_t i = 0; i < KNOWN_NPCS; ++i) {
        if (i < NPC_BLOCKS) {
            info.UpdateOnly();
        } else {
            info.Unchanged();
        }
    }
    info.EndNew();
    for (uint32_t i = 0; i < NPC_BLOCKS; ++i) {
        PeerNpcBlock block;
        block.sequence = PeerNpcBlock::Sequence{1, 0};
        block.spotAnim = PeerNpcBlock::SpotAnim{EFFECT_ID, 0, static_cast<uint16_t>(i % 3)};
        info.Block(block);
    }
    return info.Bytes();
}

std::vector<uint8_t> ZoneBatch(int i)
{
    PeerProjectile projectile;
    projectile.id = EFFECT_ID;
    projectile.targetDx = 2;
    projectile.targetDz = -1;
    projectile.startHeight = 10;
    projectile.endHeight = 8;
    projectile.startDelay = 10;
    projectile.endDelay = 40;
    projectile.slope = 16;
    projectile.startDistance = 64;
    const std::vector<PeerZoneMessage> entries = {
        PeerZoneObjAdd({1, 1}, OBJ_ID, 10),
        PeerZoneObjCount({1, 1}, OBJ_ID, 10, 20),
        PeerZoneObjDel({1, 1}, OBJ_ID),
        PeerZoneLocAdd({2, 2}, 100, 10, 1),
        PeerZoneLocDel({2, 2}, 10, 1),
        PeerZoneLocAnim({3, 3}, 1, 10, 0),
        PeerZoneSpotAnim({4, 4}, EFFECT_ID, 20, 5),
        PeerZoneProjectile({5, 5}, projectile),
        PeerZoneAreaSound({6, 6}, 300, 5, 1, 0),
    };
    return PeerZoneBatch(static_cast<uint8_t>(16 + (i % 8) * 8), static_cast<uint8_t>(16 + (i / 8) * 8), entries);
}

std::vector<Message> TickMessages()
{
    std::vector<Message> messages;
    messages.push_back({PEER_KIND_NPC_INFO_SMALL, UpdateNpcs()});
    PeerProjectile projectile;
    projectile.id = EFFECT_ID;
    projectile.targetDx = -3;
    projectile.targetDz = 4;
    projectile.endDelay = 30;
    projectile.slope = 10;
    for (int i = 1; i < zun::benchdispatch::TICK_MESSAGES; ++i) {
        if (i <= ZONE_BATCHES) {
            messages.push_back({PEER_KIND_ZONE_BATCH, ZoneBatch(i)});
        } else if (i <= ZONE_BATCHES + PROJECTILES) {
            messages.push_back({PEER_KIND_PROJECTILE_AT, PeerProjectileAt(20 + i, 30 + i % 40, projectile)});
        } else if (i % 3 == 0) {
            messages.push_back({PEER_KIND_SPOT_ANIM_AT, PeerSpotAnimAt(i, 50, EFFECT_ID, 10, 0)});
        } else if (i % 3 == 1) {
            messages.push_back({PEER_KIND_NPC_ANIM, PeerNpcAnim(static_cast<uint16_t>(i), 1, 0)});
        } else {
            messages.push_back({PEER_KIND_NPC_SPOT_ANIM, PeerNpcSpotAnim(static_cast<uint16_t>(i), EFFECT_ID, -10, 2)});
        }
    }
    return messages;
}

std::unique_ptr<zun::Client> MakeMixedClient(zun::testcontent::ConfigArchive& config)
{
    ServeRecords(config);
    zun::ClientServices services = zun::ClientServices::MakeNull();
    services.m_pScene = vmk::make_unique<BenchScene>();
    std::unique_ptr<zun::Client> pClient = zun::benchdispatch::MakeClient(std::move(services));
    pClient->GetEntities().SetLocalPlayer(vmk::make_shared<zun::Player>());
    pClient->GetLocalPlayer()->Teleport(52, 52);
    const std::vector<uint8_t> add = AddNpcs();
    zun::tidemark::ServerMessage message;
    message.m_kind = PEER_KIND_NPC_INFO_SMALL;
    message.p = zun::tidemark::CheckedPacket(add.data(), add.size());
    pClient->ApplyServerMessage(message);
    return pClient;
}

void MixedTickOurs(benchmark::State& state)
{
    zun::testcontent::ConfigArchive config;
    std::unique_ptr<zun::Client> pClient = MakeMixedClient(config);
    if (pClient->GetNpcCount() != int32_t(KNOWN_NPCS)) {
        state.SkipWithError("the NPCs were not added");
        return;
    }
    zun::Client& client = *pClient;
    // Effects are drawn and dropped between ticks; here they are dropped.
    zun::benchdispatch::RunConnectedTicks(state, client, TickMessages(), [&client] {
        client.GetEntities().ClearSpotAnims();
        client.GetEntities().ClearProjectiles();
    });
    // Each batch leaves the one record of its location slot.
    if (client.GetNpcCount() != int32_t(KNOWN_NPCS) || client.GetState() != zun::Client::CLIENT_STATE_GAME ||
        client.GetBuildArea().GetLocChanges().size() != size_t(ZONE_BATCHES) ||
        client.GetNpcRef(1)->m_spotAnim != EFFECT_ID) {
        state.SkipWithError("a tick was refused");
    }
    benchmark::DoNotOptimize(client.GetBuildArea().GetLocChanges().size());
    zun::tidemark::LocType::SetProvider(nullptr, nullptr, false);
    zun::tidemark::NpcType::SetProvider(nullptr, nullptr);
    zun::tidemark::SeqType::SetProvider(nullptr, nullptr, nullptr);
    zun::tidemark::ObjType::SetProvider(nullptr, nullptr, false, nullptr);
    zun::tidemark::EffectAnimType::SetProvider(nullptr, nullptr);
}

void MixedTickMemcpy(benchmark::State& state)
{
    const std::vector<Message> messages = TickMessages();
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

BENCHMARK(MixedTickOurs)->Name("MixedServerTick/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MixedTickMemcpy)->Name("MixedServerTick/base:memcpy")->UseRealTime()->Unit(benchmark::kMicrosecond);
