// A panel refresh as the game's interfaces do it: a script reads 10
// inventories of 28 slots (object and count of each slot, a total and the
// inventory's size: 3301-3304) and the 25 skills (3305-3307), on a client's
// own script machine; against the same reads made directly from C++ over
// the same inventory cache and skill tables. The goal: C++ time / script
// time >= 0.5.

#include "libs/tidemark/sv2lib/configdecoder/InvType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScripts.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/script/ScriptAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int32_t INVENTORIES = 10;
constexpr int32_t SLOTS = 28;
constexpr int32_t SKILLS = 25;
constexpr int32_t PANEL_SCRIPT = 1;
constexpr int32_t COINS = 995;

constexpr const char* PANEL = R"(
.locals 3 0
 push_int 0
 pop_int_local 0
inv_loop:
 push_int_local 0
 3304
 pop_int_discard
 push_int 0
 pop_int_local 1
slot_loop:
 push_int_local 0
 push_int_local 1
 3301
 pop_int_discard
 push_int_local 0
 push_int_local 1
 3302
 pop_int_discard
 push_int_local 1
 push_int 1
 add
 pop_int_local 1
 push_int_local 1
 push_int 28
 branch_less_than slot_loop
 push_int_local 0
 push_int 995
 3303
 pop_int_discard
 push_int_local 0
 push_int 1
 add
 pop_int_local 0
 push_int_local 0
 push_int 10
 branch_less_than inv_loop
 push_int 0
 pop_int_local 2
skill_loop:
 push_int_local 2
 3305
 pop_int_discard
 push_int_local 2
 3306
 pop_int_discard
 push_int_local 2
 3307
 pop_int_discard
 push_int_local 2
 push_int 1
 add
 pop_int_local 2
 push_int_local 2
 push_int 25
 branch_less_than skill_loop
 return
)";

struct Panel {
    zun::testscript::ScriptArchive m_archive;
    zun::testcontent::ConfigArchive m_config;
    std::unique_ptr<zun::Client> m_pClient;

    Panel()
    {
        zun::tidemark::InvType::SetProvider(m_config.OpenLoaded());
        m_archive.Add(PANEL_SCRIPT, PANEL);
        m_pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices::MakeNull());
        m_pClient->GetScripts().SetArchive(m_archive.Open());
        zun::InventoryCacheService& inventories = *m_pClient->GetServices().m_pInventoryCache;
        for (int32_t inventory = 0; inventory < INVENTORIES; ++inventory) {
            for (int32_t slot = 0; slot < SLOTS; ++slot) {
                inventories.SetSlot(inventory, slot, slot % 3 == 0 ? COINS : 100 + slot, slot + 1);
            }
        }
    }
};

Panel& GetPanel()
{
    static Panel s_panel;
    return s_panel;
}

void PanelOurs(benchmark::State& state)
{
    Panel& panel = GetPanel();
    zun::ScriptRunnerImpl& runner = panel.m_pClient->GetScripts().GetRunner();
    zun::HookRequest request;
    request.m_args.push_back(zun::tidemark::HookArg::Integer(PANEL_SCRIPT));
    for (auto _ : state) {
        if (!runner.RunScript(request, zun::ScriptRunnerImpl::HOOK_BUDGET) || runner.m_error.m_status != 0) {
            std::fprintf(stderr, "bench_client_panel: the panel script failed\n");
            std::abort();
        }
    }
}

void PanelPlain(benchmark::State& state)
{
    Panel& panel = GetPanel();
    zun::Client& client = *panel.m_pClient;
    for (auto _ : state) {
        const zun::InventoryCacheService& inventories = *client.GetServices().m_pInventoryCache;
        const zun::ClientVariables& variables = client.GetVariables();
        int32_t sink = 0;
        for (int32_t inventory = 0; inventory < INVENTORIES; ++inventory) {
            const auto pType = zun::tidemark::InvType::Get(inventory);
            sink += pType != nullptr ? pType->size : 0;
            for (int32_t slot = 0; slot < SLOTS; ++slot) {
                sink += inventories.GetObjId(inventory, slot);
                sink += inventories.GetCount(inventory, slot);
            }
            sink += inventories.GetTotal(inventory, COINS);
        }
        for (int32_t skill = 0; skill < SKILLS; ++skill) {
            sink += variables.GetStatLevel(skill) + variables.GetStatBaseLevel(skill) +
                    variables.GetStatExperience(skill);
        }
        benchmark::DoNotOptimize(sink);
    }
}

} // namespace

BENCHMARK(PanelOurs)->Name("PanelRefresh/ours");
BENCHMARK(PanelPlain)->Name("PanelRefresh/base:direct_cpp_reads");

BENCHMARK_MAIN();
