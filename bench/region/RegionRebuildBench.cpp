// The shift of a region rebuild (Client::StartRegionRebuild): 4 x 104 x 104
// ground-object lists, a third of them holding one to three objects, and
// both entity tables (32768 NPC and 2048 player slots, every sixteenth one
// taken), moved back and forth by one zone, and the reset of the four
// levels' collision maps, against a plain pass that moves the same list
// heads in std::vector storage with std::shared_ptr entries, shifts the same
// entities and resets four 104 x 104 grids of flag words.
//
// Both sides move list heads only: before the cases run, the setup checks
// that a moved list keeps its storage (no copy, no new block).

#include "projects/etclient/Client.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using zun::Client;

constexpr int32_t SIZE = Client::BUILD_AREA_SIZE;
constexpr int32_t LEVELS = Client::LEVEL_COUNT;
constexpr int32_t ENTITY_STEP = 16;

int32_t ObjectsAt(int32_t level, int32_t x, int32_t z)
{
    const int32_t tile = (level * SIZE + x) * SIZE + z;
    return tile % 3 == 0 ? 1 + tile % 7 % 3 : 0;
}

void Fill(Client& client)
{
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < SIZE; ++x) {
            for (int32_t z = 0; z < SIZE; ++z) {
                for (int32_t i = 0; i < ObjectsAt(level, x, z); ++i) {
                    client.GetGroundObjList(level, x, z).push_back(vmk::make_shared<zun::GroundObject>(i, 1));
                }
            }
        }
    }
    for (size_t i = 0; i < size_t(zun::Client::NPC_SLOT_COUNT); i += ENTITY_STEP) {
        client.GetEntities().SetNpc(int32_t(i), vmk::make_shared<zun::NPC>());
    }
    for (size_t i = 0; i < size_t(zun::Client::PLAYER_SLOT_COUNT); i += ENTITY_STEP) {
        client.GetEntities().SetPlayer(int32_t(i), vmk::make_shared<zun::Player>());
    }
}

void RegionRebuildOurs(benchmark::State& state)
{
    zun::ClientServices services;
    services.m_pAudio = vmk::make_unique<zun::AudioService>();
    Client client(nullptr, std::move(services));
    client.SetState(Client::CLIENT_STATE_MAP_BUILD);
    client.StartRegionRebuild(400, 400, false);
    Fill(client);

    // A move by one zone keeps each list's storage.
    const void* pBefore = client.GetGroundObjList(0, 20, 20).data();
    client.StartRegionRebuild(401, 400, false);
    if (client.GetGroundObjList(0, 12, 20).data() != pBefore) {
        std::fprintf(stderr, "a moved ground-object list changed its storage\n");
        std::abort();
    }

    int32_t centre = 400;
    for (auto _ : state) {
        centre = centre == 400 ? 401 : 400;
        client.StartRegionRebuild(centre, centre, false);
    }
    benchmark::DoNotOptimize(client.GetMapBaseX());
    state.SetItemsProcessed(state.iterations() * LEVELS * SIZE * SIZE);
}

// The plain pass.
struct PlainObject {
    int32_t m_id;
    int32_t m_count;
};
struct PlainEntity {
    int32_t m_fineX = 0;
    int32_t m_fineZ = 0;
    std::array<int32_t, 10> m_routeX{};
    std::array<int32_t, 10> m_routeZ{};
};
using PlainList = std::vector<std::shared_ptr<PlainObject>>;

struct PlainArea {
    std::vector<PlainList> m_lists = std::vector<PlainList>(size_t(LEVELS) * SIZE * SIZE);
    std::vector<std::shared_ptr<PlainEntity>> m_npcs = std::vector<std::shared_ptr<PlainEntity>>(32768);
    std::vector<std::shared_ptr<PlainEntity>> m_players = std::vector<std::shared_ptr<PlainEntity>>(2048);
    std::vector<std::array<std::array<int32_t, SIZE>, SIZE>> m_collision =
        std::vector<std::array<std::array<int32_t, SIZE>, SIZE>>(LEVELS);
    int32_t m_baseX = 0;
    int32_t m_baseZ = 0;

    PlainList& At(int32_t level, int32_t x, int32_t z) { return m_lists[(size_t(level) * SIZE + x) * SIZE + z]; }

    static void Move(std::shared_ptr<PlainEntity>& pEntity, int32_t dx, int32_t dz)
    {
        for (size_t i = 0; i < 10; ++i) {
            pEntity->m_routeX[i] -= dx;
            pEntity->m_routeZ[i] -= dz;
        }
        pEntity->m_fineX -= dx * 128;
        pEntity->m_fineZ -= dz * 128;
    }

    void Rebuild(int32_t zoneX, int32_t zoneZ)
    {
        const int32_t dx = (zoneX - 6) * 8 - m_baseX;
        const int32_t dz = (zoneZ - 6) * 8 - m_baseZ;
        m_baseX += dx;
        m_baseZ += dz;
        for (auto& pNpc : m_npcs) {
            if (pNpc) {
                Move(pNpc, dx, dz);
            }
        }
        for (auto& pPlayer : m_players) {
            if (pPlayer) {
                Move(pPlayer, dx, dz);
            }
        }
        for (int32_t level = 0; level < LEVELS; ++level) {
            for (int32_t i = 0; i < SIZE; ++i) {
                const int32_t x = dx >= 0 ? i : SIZE - 1 - i;
                for (int32_t j = 0; j < SIZE; ++j) {
                    const int32_t z = dz >= 0 ? j : SIZE - 1 - j;
                    const int32_t sx = x + dx;
                    const int32_t sz = z + dz;
                    if (sx >= 0 && sx < SIZE && sz >= 0 && sz < SIZE) {
                        At(level, x, z) = std::move(At(level, sx, sz));
                    } else {
                        At(level, x, z).clear();
                    }
                }
            }
        }
        for (auto& grid : m_collision) {
            for (int32_t x = 0; x < SIZE; ++x) {
                for (int32_t z = 0; z < SIZE; ++z) {
                    const bool border = x == 0 || z == 0 || x >= SIZE - 5 || z >= SIZE - 5;
                    grid[size_t(x)][size_t(z)] = border ? 0xffffff : 0x1000000;
                }
            }
        }
    }
};

void RegionRebuildPlain(benchmark::State& state)
{
    PlainArea area;
    area.Rebuild(400, 400);
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < SIZE; ++x) {
            for (int32_t z = 0; z < SIZE; ++z) {
                for (int32_t i = 0; i < ObjectsAt(level, x, z); ++i) {
                    area.At(level, x, z).push_back(std::make_shared<PlainObject>(PlainObject{i, 1}));
                }
            }
        }
    }
    for (size_t i = 0; i < area.m_npcs.size(); i += ENTITY_STEP) {
        area.m_npcs[i] = std::make_shared<PlainEntity>();
    }
    for (size_t i = 0; i < area.m_players.size(); i += ENTITY_STEP) {
        area.m_players[i] = std::make_shared<PlainEntity>();
    }
    area.Rebuild(401, 400);

    int32_t centre = 400;
    for (auto _ : state) {
        centre = centre == 400 ? 401 : 400;
        area.Rebuild(centre, centre);
    }
    benchmark::DoNotOptimize(area.m_baseX);
    benchmark::DoNotOptimize(area.m_collision.data());
    state.SetItemsProcessed(state.iterations() * LEVELS * SIZE * SIZE);
}

} // namespace

BENCHMARK(RegionRebuildOurs)->Name("RegionRebuild/ours");
BENCHMARK(RegionRebuildPlain)->Name("RegionRebuild/base:plain_vector_pass");
BENCHMARK_MAIN();
