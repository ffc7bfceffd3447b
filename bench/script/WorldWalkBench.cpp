// A script walks the scene's entities as the game's interfaces do for a
// list of who is around: 500 NPCs selected by uid (6758), each read for
// name, uid, route length, first route step and an overlay (6750, 6751,
// 6755, 6756, 7205), then 2000 players selected through the minimenu's
// entries (7456), each read for name, route length, first route step and
// an overlay (6900, 6902, 6903, 7208). Against the same reads made from
// C++ over the same client. The goal: C++ time / script time >= 0.5.

#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/ScriptWorldHost.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "tests/support/script/ScriptAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t NPCS = 500;
constexpr int32_t PLAYERS = 2000;
constexpr int32_t NPC_TYPE = 1234;
constexpr int32_t WALK_SCRIPT = 1;
constexpr int32_t OVERLAY_KEY = 3;

constexpr const char* WALK = R"(
.locals 1 0
 push_int 0
 pop_int_local 0
npc_loop:
 push_int 80871424
 push_int_local 0
 add
 6758
 pop_int_discard
 6750
 pop_string_discard
 6751
 pop_int_discard
 6755
 pop_int_discard
 push_int 0
 6756
 pop_int_discard
 push_int 3
 7205
 pop_int_discard
 push_int_local 0
 push_int 1
 add
 pop_int_local 0
 push_int_local 0
 push_int 500
 branch_less_than npc_loop
 push_int 0
 pop_int_local 0
player_loop:
 push_int_local 0
 7456
 pop_int_discard
 6900
 pop_string_discard
 6902
 pop_int_discard
 push_int 0
 6903
 pop_int_discard
 push_int 3
 7208
 pop_int_discard
 push_int_local 0
 push_int 1
 add
 pop_int_local 0
 push_int_local 0
 push_int 2000
 branch_less_than player_loop
 return
)";

// A minimenu of one player entry per player slot.
class PlayerMenu final : public zun::ScriptWorldHost {
public:
    int32_t GetMinimenuEntryCount() const override { return PLAYERS; }
    bool GetMinimenuEntry(int32_t index, zun::MinimenuEntryView& entry) const override
    {
        entry.m_targetKind = 6;
        entry.m_typecode = zun::tidemark::TypeCode::Make(0, 0, 0, zun::tidemark::TypeCode::KIND_PLAYER, false, index);
        return true;
    }
};

struct Scene {
    zun::testscript::ScriptArchive m_archive;
    std::unique_ptr<zun::Client> m_pClient;
    PlayerMenu m_menu;

    Scene()
    {
        m_archive.Add(WALK_SCRIPT, WALK);
        m_pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices::MakeNull());
        m_pClient->GetScripts().SetArchive(m_archive.Open());
        m_pClient->GetScripts().SetWorldHost(&m_menu);
        m_pClient->GetBuildArea().SetMapBase(3200, 3200);
        auto pType = vmk::make_shared<zun::tidemark::NpcType>(NPC_TYPE);
        pType->name = "Guard";
        zun::EntityOverlays& overlays = m_pClient->GetEntityOverlays();
        auto addOverlay = [&overlays](zun::ClientEntity& entity) {
            const int32_t slot = overlays.AllocateSlot();
            entity.m_overlayKeys[OVERLAY_KEY] = slot;
            entity.m_overlays.insert(slot);
        };
        for (int32_t index = 0; index < NPCS; ++index) {
            auto pNpc = vmk::make_shared<zun::NPC>(index);
            pNpc->m_type = pType;
            pNpc->m_routeLength = 1;
            pNpc->m_routeX[0] = index % 104;
            if (index % 4 == 0) {
                addOverlay(*pNpc);
            }
            m_pClient->GetEntities().SetNpc(index, pNpc);
        }
        for (int32_t index = 0; index < PLAYERS; ++index) {
            vmk::shared_ptr<zun::Player> pPlayer = m_pClient->CreatePlayer(index);
            pPlayer->m_displayName = "Player " + vmk::string(std::to_string(index).c_str());
            pPlayer->m_hasName = true;
            pPlayer->m_routeLength = 1;
            pPlayer->m_routeZ[0] = index % 104;
            if (index % 4 == 0) {
                addOverlay(*pPlayer);
            }
        }
    }
};

Scene& GetScene()
{
    static Scene s_scene;
    return s_scene;
}

void WalkOurs(benchmark::State& state)
{
    Scene& scene = GetScene();
    zun::ScriptRunnerImpl& runner = scene.m_pClient->GetScripts().GetRunner();
    zun::HookRequest request;
    request.m_args.push_back(zun::tidemark::HookArg::Integer(WALK_SCRIPT));
    for (auto _ : state) {
        if (!runner.RunScript(request, zun::ScriptRunnerImpl::HOOK_BUDGET) || runner.m_error.m_status != 0) {
            std::fprintf(stderr, "bench_script_world_walk: the walk script failed\n");
            std::abort();
        }
    }
}

int32_t PackedStep(const zun::Client& client, const zun::ClientEntity& entity)
{
    return zun::game::Coord{client.GetCurrentLevel(), entity.m_routeX[0] + client.GetMapBaseX(),
                            entity.m_routeZ[0] + client.GetMapBaseZ()}
        .ToPacked();
}

int32_t FindOverlay(const zun::ClientEntity& entity)
{
    const auto found = entity.m_overlayKeys.find(OVERLAY_KEY);
    return found != entity.m_overlayKeys.end() ? found->second : -1;
}

void WalkPlain(benchmark::State& state)
{
    Scene& scene = GetScene();
    const zun::Client& client = *scene.m_pClient;
    for (auto _ : state) {
        int64_t sink = 0;
        for (int32_t index = 0; index < NPCS; ++index) {
            const zun::NPC* pNpc = client.GetNpc(uint32_t(index));
            if (pNpc == nullptr || pNpc->m_type == nullptr) {
                continue;
            }
            vmk::string name = pNpc->m_type->name;
            benchmark::DoNotOptimize(name);
            sink += (int64_t(pNpc->m_type->id) << 16) + pNpc->m_index;
            sink += pNpc->m_routeLength + PackedStep(client, *pNpc) + FindOverlay(*pNpc);
        }
        for (int32_t index = 0; index < PLAYERS; ++index) {
            const zun::Player* pPlayer = client.GetEntities().GetPlayer(uint32_t(index));
            if (pPlayer == nullptr) {
                continue;
            }
            vmk::string name = pPlayer->m_displayName;
            benchmark::DoNotOptimize(name);
            sink += pPlayer->m_routeLength + PackedStep(client, *pPlayer) + FindOverlay(*pPlayer);
        }
        benchmark::DoNotOptimize(sink);
    }
}

} // namespace

BENCHMARK(WalkOurs)->Name("WorldWalk/ours");
BENCHMARK(WalkPlain)->Name("WorldWalk/base:direct_cpp_reads");

BENCHMARK_MAIN();
