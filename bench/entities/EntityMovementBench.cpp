// The players' and NPCs' movement step over full tables: 2047 listed
// players and 250 NPCs in view, every one walking back and forth between
// two tiles (a new step queued whenever one is done) and turning as it
// goes, advanced by the client's step each tick (forced-move checks, the
// route walk, the bounds check, turning, the animation step and the move
// triggers), against a plain loop over flat records doing the same walk
// arithmetic. The ratio says what the entity records and the client's
// bookkeeping cost per entity.

#include "projects/etclient/Client.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t PLAYERS = 2047;
constexpr int32_t NPCS = 250;
constexpr int32_t ENTITIES = PLAYERS + NPCS;
constexpr int32_t TILE = 128;

void RequireMoved(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "entity movement: %s\n", what);
        std::abort();
    }
}

// The tile of entity `i`: spread over the middle of the area.
int32_t HomeX(int32_t i)
{
    return 20 + i % 60;
}
int32_t HomeZ(int32_t i)
{
    return 20 + (i / 60) % 60;
}

// Queues the walk to the other of the entity's two tiles.
void QueueTurnAround(zun::ClientEntity& entity, int32_t home)
{
    const int32_t next = entity.m_routeX[0] == home ? home + 1 : home;
    entity.PushRouteStep(next, entity.m_routeZ[0], 1);
}

void EntityMovementOurs(benchmark::State& state)
{
    auto pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices::MakeNull());
    zun::Client& client = *pClient;
    zun::ClientEntities& entities = client.GetEntities();
    client.SetState(zun::Client::CLIENT_STATE_GAME);
    std::vector<int32_t> list;
    std::vector<zun::ClientEntity*> all;
    for (int32_t i = 0; i < PLAYERS; ++i) {
        const vmk::shared_ptr<zun::Player> pPlayer = entities.CreatePlayer(i + 1);
        pPlayer->ResetRouteAt(HomeX(i), HomeZ(i), 1);
        list.push_back(i + 1);
        all.push_back(pPlayer.get());
    }
    for (int32_t i = 0; i < NPCS; ++i) {
        auto pNpc = vmk::make_shared<zun::NPC>(i + 1);
        pNpc->ResetRouteAt(HomeX(i), HomeZ(i), 1);
        entities.SetNpc(i + 1, pNpc);
        all.push_back(pNpc.get());
    }
    // The NPCs in view come from the server's list; the step walks the
    // table's NPCs through their own call here.
    std::vector<zun::NPC*> npcs;
    for (int32_t i = 0; i < NPCS; ++i) {
        npcs.push_back(client.GetNpc(uint32_t(i + 1)));
    }
    const auto refill = [&] {
        for (int32_t i = 0; i < ENTITIES; ++i) {
            zun::ClientEntity& entity = *all[size_t(i)];
            if (entity.m_routeLength == 0) {
                QueueTurnAround(entity, HomeX(i < PLAYERS ? i : i - PLAYERS));
            }
        }
    };
    int64_t moves = 0;
    for (auto _ : state) {
        ++client.m_cycle;
        refill();
        entities.UpdatePlayerMovement(list.data(), int32_t(list.size()));
        for (zun::NPC* pNpc : npcs) {
            entities.UpdateEntityMovement(*pNpc);
        }
        moves += all[0]->m_fineX;
    }
    benchmark::DoNotOptimize(moves);
    RequireMoved(all[0]->m_fineX != HomeX(0) * TILE + TILE / 2 || all[0]->m_routeLength != 0,
                 "the first player never walked");
    state.SetItemsProcessed(state.iterations() * ENTITIES);
    pClient = nullptr;
}

// The same walk on flat records: the direction rule, the speed, the step
// towards the next tile and the turn towards the facing.
struct FlatEntity {
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_orientation = 0;
    int32_t m_target = 0;
    int32_t m_routeLength = 0;
    int32_t m_stepX = 0;
    int32_t m_stepZ = 0;
    int32_t m_home = 0;
};

void EntityMovementPlainLoop(benchmark::State& state)
{
    std::vector<FlatEntity> all(ENTITIES);
    for (int32_t i = 0; i < ENTITIES; ++i) {
        const int32_t n = i < PLAYERS ? i : i - PLAYERS;
        FlatEntity& e = all[size_t(i)];
        e.m_home = HomeX(n);
        e.m_stepX = HomeX(n);
        e.m_stepZ = HomeZ(n);
        e.m_x = e.m_stepX * TILE + TILE / 2;
        e.m_z = e.m_stepZ * TILE + TILE / 2;
    }
    int64_t moves = 0;
    for (auto _ : state) {
        for (FlatEntity& e : all) {
            if (e.m_routeLength == 0) {
                e.m_stepX = e.m_stepX == e.m_home ? e.m_home + 1 : e.m_home;
                e.m_routeLength = 1;
            }
            const int32_t tx = e.m_stepX * TILE + TILE / 2;
            const int32_t tz = e.m_stepZ * TILE + TILE / 2;
            if (e.m_x < tx) {
                e.m_target = e.m_z < tz ? 1280 : e.m_z == tz ? 1536 : 1792;
            } else if (e.m_x > tx) {
                e.m_target = e.m_z < tz ? 768 : e.m_z == tz ? 512 : 256;
            } else if (e.m_z != tz) {
                e.m_target = e.m_z < tz ? 1024 : 0;
            }
            const int32_t speed = e.m_orientation != e.m_target ? 2 : 4;
            e.m_x = e.m_x < tx ? std::min(e.m_x + speed, tx) : std::max(e.m_x - speed, tx);
            e.m_z = e.m_z < tz ? std::min(e.m_z + speed, tz) : std::max(e.m_z - speed, tz);
            if (e.m_x == tx && e.m_z == tz) {
                --e.m_routeLength;
            }
            const int32_t left = (e.m_target - e.m_orientation) & 2047;
            if (left != 0) {
                if (left < 32 || left > 2048 - 32) {
                    e.m_orientation = e.m_target;
                } else {
                    e.m_orientation = (e.m_orientation + (left <= 1024 ? 32 : -32)) & 2047;
                }
            }
        }
        moves += all[0].m_x;
    }
    benchmark::DoNotOptimize(moves);
    state.SetItemsProcessed(state.iterations() * ENTITIES);
}

} // namespace

BENCHMARK(EntityMovementOurs)->Name("EntityMovement2297/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(EntityMovementPlainLoop)->Name("EntityMovement2297/base:plainloop")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
