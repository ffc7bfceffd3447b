// A script building a 200-row list under a layer (create, five setters and
// a hook per row) and reading it back, against the same component work done
// by C++ over the same records and host calls. Goal: C++ time / ours >= 0.5.

#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/script/ClientScriptCache.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/script/tests/ComponentTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using zun::ScriptRunnerImpl;
using zun::scripttest::InterfaceFixture;
using zun::tidemark::IfType;

constexpr int32_t ROWS = 200;
constexpr int32_t ROW_SCRIPT = 1;
constexpr int32_t HOOK_SCRIPT = 900;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_script_components: %s\n", what);
        std::abort();
    }
}

std::string ListScript()
{
    const std::string layer = std::to_string(InterfaceFixture::LAYER);
    const std::string rows = std::to_string(ROWS);
    return ".locals 1 0\n push_int 0\n pop_int_local 0\n"
           "build:\n push_int " + layer + "\n push_int 4\n push_int_local 0\n 100 0\n"
           " push_int_local 0\n push_int 10\n push_int 0\n push_int 0\n 1000 0\n"
           " push_int 100\n push_int 20\n push_int 0\n push_int 0\n 1001 0\n"
           " push_string \"row\"\n 1112 0\n push_int 65280\n 1101 0\n push_int 0\n 1003 0\n"
           " push_int " + std::to_string(HOOK_SCRIPT) + "\n push_int_local 0\n push_string \"i\"\n 1400 0\n"
           " push_int_local 0\n push_int 1\n add\n pop_int_local 0\n push_int_local 0\n push_int " + rows +
           "\n branch_less_than build\n"
           " push_int 0\n pop_int_local 0\n"
           "read:\n push_int " + layer + "\n push_int_local 0\n 200 0\n pop_int_discard\n"
           " 1500 0\n pop_int_discard\n 1602 0\n pop_string_discard\n"
           " push_int_local 0\n push_int 1\n add\n pop_int_local 0\n push_int_local 0\n push_int " + rows +
           "\n branch_less_than read\n return";
}

void BM_ComponentList_Ours(benchmark::State& state)
{
    InterfaceFixture interfaces;
    zun::scripttest::ScriptMachine machine;
    zun::ScriptComponentHost components;
    machine.m_archive.Add(ROW_SCRIPT, ListScript());
    machine.m_host.m_pComponents = &components;
    ScriptRunnerImpl& runner = machine.Start();
    for (auto _ : state) {
        machine.Run(ROW_SCRIPT);
        benchmark::DoNotOptimize(runner.m_error.m_status);
    }
    Require(runner.m_error.m_status == 0, "the list script failed");
    Require(InterfaceFixture::Get(InterfaceFixture::LAYER)->m_dynamicChildren.size() == size_t(ROWS),
            "the list script built no list");
}

void BM_ComponentList_Cpp(benchmark::State& state)
{
    InterfaceFixture interfaces;
    zun::ScriptComponentHost components;
    zun::ScriptComponentHost& host = components;
    for (auto _ : state) {
        for (int32_t i = 0; i < ROWS; ++i) {
            // As a caller with the parent's id would: looked up per row.
            const IfType::Ptr pLayer = IfType::Get(InterfaceFixture::LAYER);
            IfType::Ptr pRow = vmk::make_shared<IfType>(pLayer->m_id);
            pRow->m_isNewFormat = true;
            pRow->m_subId = i;
            pRow->m_type = zun::tidemark::IfTypes::TEXT;
            pRow->m_layer = pLayer->m_id;
            pLayer->m_dynamicChildren.resize(size_t(i) + 1);
            pLayer->m_dynamicChildren[size_t(i)] = pRow;
            host.InvalidateComponent(*pLayer);
            IfType& row = *pRow;
            row.m_x = i;
            row.m_y = 10;
            host.InvalidateComponent(row);
            host.LayoutComponent(row);
            row.m_width = 100;
            row.m_height = 20;
            host.InvalidateComponent(row);
            host.LayoutComponent(row);
            if (row.m_text != "row") {
                row.m_text = "row";
                host.InvalidateComponent(row);
            }
            row.m_colour = 65280;
            host.InvalidateComponent(row);
            row.m_hidden = false;
            zun::tidemark::HookList& hook = row.GetHook(1400);
            hook.resize(2);
            hook[0] = zun::tidemark::HookArg::Integer(HOOK_SCRIPT);
            hook[1] = zun::tidemark::HookArg::Integer(i);
            row.m_hasHooks = true;
        }
        for (int32_t i = 0; i < ROWS; ++i) {
            const IfType::Ptr pRow = IfType::GetChild(InterfaceFixture::LAYER, i);
            benchmark::DoNotOptimize(pRow->m_resolvedX);
            vmk::string text = pRow->m_text;
            benchmark::DoNotOptimize(text);
        }
        IfType::Get(InterfaceFixture::LAYER)->m_dynamicChildren.clear();
    }
}

} // namespace

BENCHMARK(BM_ComponentList_Ours)->Name("ComponentList/ours");
BENCHMARK(BM_ComponentList_Cpp)->Name("ComponentList/base:cpp");

BENCHMARK_MAIN();
