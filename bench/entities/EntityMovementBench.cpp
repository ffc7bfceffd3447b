// The players' and NPCs' movement step over full tables: 2047 listed
// players and 250 NPCs in view, every one walking back and forth between
// two tiles (a new step queued whenever one is done) and turning as it
// goes, advanced by the client's step each tick (forced-move checks, the
// route walk, the bounds check, turning, the animation step and the move
// triggers), against a plain loop over flat records doing the same walk
// arithmetic. The ratio says what the entity records and the client's
// bookkeeping cost per entity.
//
// InGameTick2297 adds what else moves in one in-game tick: 50 effects (25
// spot animations on tiles playing a sequence, 25 projectiles in flight,
// each replaced when it ends) and 100 location changes (100 new ones
// placed on scenery tiles and the previous tick's 100 put back), against
// the plain loop with the same effect and change arithmetic on flat arrays.

#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/audio/AudioService.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/Projectile.h"
#include "projects/etclient/entities/SpotAnimEntity.h"
#include "tests/support/content/ConfigRecordWriter.h"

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
    const int32_t homeFineX = HomeX(0) * TILE + TILE / 2;
    bool leftHome = false;
    for (auto _ : state) {
        client.SetCycle(client.GetCycle() + 1);
        refill();
        entities.UpdatePlayerMovement(list.data(), int32_t(list.size()));
        for (zun::NPC* pNpc : npcs) {
            entities.UpdateEntityMovement(*pNpc);
        }
        moves += all[0]->m_fineX;
        leftHome |= all[0]->m_fineX != homeFineX;
    }
    benchmark::DoNotOptimize(moves);
    // Whether it stands at home at the end depends on the iteration count:
    // it walks there and back.
    RequireMoved(leftHome, "the first player never walked");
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

// ---- One in-game tick: movement, effects and location changes ----

constexpr int32_t SPOT_ANIMS = 25;
constexpr int32_t PROJECTILES = 25;
constexpr int32_t LOC_CHANGES = 100;
constexpr int32_t EFFECT_SEQ = 1;
constexpr int32_t CHANGE_LOC = 10;
constexpr int32_t SCENERY_LAYER = 2;
constexpr int32_t SCENERY_SHAPE = 10;
// A spot animation plays 20 frames of 5 cycles; a projectile flies for 30.
constexpr int32_t SPOT_FRAMES = 20;
constexpr int32_t SPOT_FRAME_CYCLES = 5;
constexpr int32_t FLIGHT_CYCLES = 30;
// A change's duration counts down before it starts: 2 stands for one tick.
constexpr int32_t CHANGE_TICKS = 2;

// The tiles of the tick's changes: two sets of 100 taking turns, so each
// tick places 100 and puts the previous tick's 100 back.
int32_t ChangeX(int32_t i)
{
    return 2 + i % 50 * 2;
}
int32_t ChangeZ(int32_t i, int64_t tick)
{
    return 90 + i / 50 * 2 + int32_t(tick & 1);
}

// The records the tick reads: the effects' sequence and the changes'
// location (animated, so it stands in the scene without model files).
class TickContent {
public:
    TickContent()
    {
        zun::testcontent::SeqFields seq;
        seq.frames = std::vector<zun::testcontent::SeqFields::Frame>(
            SPOT_FRAMES, zun::testcontent::SeqFields::Frame{uint16_t(SPOT_FRAME_CYCLES), 0, 0});
        m_config.Add(zun::tidemark::ConfigGroups::SEQ, EFFECT_SEQ, zun::testcontent::ConfigRecord(seq));
        zun::testcontent::LocFields loc;
        loc.sizeX = 1;
        loc.sizeZ = 1;
        loc.animId = uint16_t(EFFECT_SEQ);
        m_config.Add(zun::tidemark::ConfigGroups::LOC, CHANGE_LOC, zun::testcontent::ConfigRecord(loc));
        const vmk::shared_ptr<zun::tidemark::Xr4> archive = m_config.OpenLoaded();
        zun::tidemark::SeqType::SetProvider(archive, nullptr, nullptr);
        zun::tidemark::LocType::SetProvider(archive, nullptr, false);
    }
    ~TickContent()
    {
        zun::tidemark::SeqType::SetProvider(nullptr, nullptr, nullptr);
        zun::tidemark::LocType::SetProvider(nullptr, nullptr, false);
    }
    TickContent(const TickContent&) = delete;
    TickContent& operator=(const TickContent&) = delete;

private:
    zun::testcontent::ConfigArchive m_config;
};

void InGameTickOurs(benchmark::State& state)
{
    TickContent content;
    zun::ClientServices services;
    services.m_pAudio = vmk::make_unique<zun::AudioService>();
    auto pClient = std::make_unique<zun::Client>(nullptr, std::move(services));
    zun::Client& client = *pClient;
    zun::ClientEntities& entities = client.GetEntities();
    zun::SceneService& scene = *client.GetServices().m_pScene;
    client.SetState(zun::Client::CLIENT_STATE_GAME);
    std::vector<int32_t> list;
    std::vector<zun::ClientEntity*> all;
    for (int32_t i = 0; i < PLAYERS; ++i) {
        const vmk::shared_ptr<zun::Player> pPlayer = entities.CreatePlayer(i + 1);
        pPlayer->ResetRouteAt(HomeX(i), HomeZ(i), 1);
        list.push_back(i + 1);
        all.push_back(pPlayer.get());
    }
    std::vector<zun::NPC*> npcs;
    for (int32_t i = 0; i < NPCS; ++i) {
        auto pNpc = vmk::make_shared<zun::NPC>(i + 1);
        pNpc->ResetRouteAt(HomeX(i), HomeZ(i), 1);
        entities.SetNpc(i + 1, pNpc);
        all.push_back(pNpc.get());
        npcs.push_back(pNpc.get());
    }
    const auto refill = [&] {
        for (int32_t i = 0; i < ENTITIES; ++i) {
            zun::ClientEntity& entity = *all[size_t(i)];
            if (entity.m_routeLength == 0) {
                QueueTurnAround(entity, HomeX(i < PLAYERS ? i : i - PLAYERS));
            }
        }
    };
    // Each ended effect is replaced by a new one, on its own tile.
    int32_t launched = 0;
    const auto topUpEffects = [&] {
        const int32_t cycle = client.GetCycle();
        while (int32_t(entities.GetSpotAnims().size()) < SPOT_ANIMS) {
            const int32_t n = launched++ % 80;
            entities.AddSpotAnim(vmk::make_shared<zun::SpotAnimEntity>(1, EFFECT_SEQ, 0, (12 + n) * TILE + TILE / 2,
                                                                       12 * TILE + TILE / 2, 0, 0, cycle));
        }
        while (int32_t(entities.GetProjectiles().size()) < PROJECTILES) {
            const int32_t n = launched++ % 80;
            auto pProjectile = vmk::make_shared<zun::Projectile>(2, -1, 0, (12 + n) * TILE + TILE / 2, 14 * TILE, 40,
                                                                 cycle, cycle + FLIGHT_CYCLES, 16, 64, 0, 40);
            pProjectile->SetTarget((12 + n) * TILE + TILE / 2, 24 * TILE, 40, cycle);
            entities.AddProjectile(std::move(pProjectile));
        }
    };
    int64_t tick = 0;
    int64_t moves = 0;
    const int32_t homeFineX = HomeX(0) * TILE + TILE / 2;
    bool leftHome = false;
    for (auto _ : state) {
        client.SetCycle(client.GetCycle() + 1);
        ++tick;
        refill();
        entities.UpdatePlayerMovement(list.data(), int32_t(list.size()));
        for (zun::NPC* pNpc : npcs) {
            entities.UpdateEntityMovement(*pNpc);
        }
        topUpEffects();
        client.UpdateSpotAnims(1);
        client.UpdateProjectiles(1);
        // The frame's scene takes the effects and lets them go.
        client.GetWorld().ClearDynamicEntities();
        for (int32_t i = 0; i < LOC_CHANGES; ++i) {
            client.QueueLocChange(0, ChangeX(i), ChangeZ(i, tick), SCENERY_LAYER, CHANGE_LOC, SCENERY_SHAPE, 0, 0,
                                  CHANGE_TICKS);
        }
        client.UpdateLocChanges();
        moves += all[0]->m_fineX;
        leftHome |= all[0]->m_fineX != homeFineX;
    }
    benchmark::DoNotOptimize(moves);
    // Whether it stands at home at the end depends on the iteration count:
    // it walks there and back.
    RequireMoved(leftHome, "the first player never walked");
    zun::LocSlot placed;
    RequireMoved(scene.GetLocAt(0, ChangeX(0), ChangeZ(0, tick), SCENERY_LAYER, placed) && placed.m_id == CHANGE_LOC,
                 "the tick's location change was not placed");
    RequireMoved(!scene.GetLocAt(0, ChangeX(0), ChangeZ(0, tick + 1), SCENERY_LAYER, placed),
                 "the previous tick's location change was not put back");
    RequireMoved(client.GetBuildArea().GetLocChanges().size() == size_t(LOC_CHANGES), "the changes did not take turns");
    RequireMoved(tick <= FLIGHT_CYCLES + 1 || launched > SPOT_ANIMS + PROJECTILES, "no effect ever ended");
    state.SetItemsProcessed(state.iterations() * ENTITIES);
    pClient = nullptr;
}

struct FlatEffect {
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_endCycle = 0;
    int32_t m_frame = 0;
    int32_t m_frameCycle = 0;
    double m_currentX = 0.0;
    double m_currentZ = 0.0;
    double m_speedX = 0.0;
    double m_speedZ = 0.0;
};

struct FlatChange {
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_duration = 0;
    int32_t m_previous = -1;
};

void InGameTickPlainLoop(benchmark::State& state)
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
    std::vector<FlatEffect> spots(SPOT_ANIMS);
    std::vector<FlatEffect> projectiles(PROJECTILES);
    std::vector<FlatChange> changes;
    changes.reserve(2 * LOC_CHANGES);
    std::vector<int32_t> locs(104 * 104, -1);
    int32_t cycle = 0;
    int32_t launched = 0;
    int64_t tick = 0;
    int64_t moves = 0;
    for (auto _ : state) {
        ++cycle;
        ++tick;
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
        // Effects: the frame step of a spot animation, the flight step of
        // a projectile, each replaced when it ends.
        for (FlatEffect& spot : spots) {
            if (spot.m_frame >= SPOT_FRAMES || spot.m_endCycle == 0) {
                const int32_t n = launched++ % 80;
                spot = FlatEffect{(12 + n) * TILE + TILE / 2, 12 * TILE + TILE / 2, 1, 0, 0, 0.0, 0.0, 0.0, 0.0};
            }
            if (++spot.m_frameCycle > SPOT_FRAME_CYCLES) {
                spot.m_frameCycle = 0;
                ++spot.m_frame;
            }
        }
        for (FlatEffect& projectile : projectiles) {
            if (cycle > projectile.m_endCycle) {
                const int32_t n = launched++ % 80;
                const double x = (12 + n) * TILE + TILE / 2;
                projectile = FlatEffect{0, 0, cycle + FLIGHT_CYCLES, 0, 0, x, 14.0 * TILE, 0.0,
                                        (24.0 * TILE - 14.0 * TILE) / FLIGHT_CYCLES};
            }
            projectile.m_currentX += projectile.m_speedX;
            projectile.m_currentZ += projectile.m_speedZ;
        }
        // Changes: the previous tick's go back, this tick's are placed.
        for (const FlatChange& change : changes) {
            locs[size_t(change.m_x * 104 + change.m_z)] = change.m_previous;
        }
        changes.clear();
        for (int32_t i = 0; i < LOC_CHANGES; ++i) {
            FlatChange change{ChangeX(i), ChangeZ(i, tick), 1, -1};
            int32_t& slot = locs[size_t(change.m_x * 104 + change.m_z)];
            change.m_previous = slot;
            slot = CHANGE_LOC;
            changes.push_back(change);
        }
        moves += all[0].m_x + locs[size_t(ChangeX(0) * 104 + ChangeZ(0, tick))];
    }
    benchmark::DoNotOptimize(moves);
    state.SetItemsProcessed(state.iterations() * ENTITIES);
}

} // namespace

BENCHMARK(InGameTickOurs)->Name("InGameTick2297/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(InGameTickPlainLoop)->Name("InGameTick2297/base:plainloop")->Unit(benchmark::kMicrosecond);
BENCHMARK(EntityMovementOurs)->Name("EntityMovement2297/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(EntityMovementPlainLoop)->Name("EntityMovement2297/base:plainloop")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
