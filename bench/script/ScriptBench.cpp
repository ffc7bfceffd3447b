// The client script machine against Lua 5.4, the embedded interpreter a
// user would pick, on the same programs: a counting loop with arithmetic
// (the math range's add, mul and mod) and a recursive fib(25) through
// gosub. The goal: Lua's time / ours >= 1. The budget never stops a run.
//
// Then the cost per instruction of a core code, a range code and a folded
// code, each against a plain switch over the same decoded arrays doing the
// same work, each case what our handler of its code does (goal: switch
// time / ours >= 0.8), and the counter "allocs/run" of the engine heap
// over warm fib runs (goal: 0; no allocation per gosub).

#include "libs/heap/HeapInterface.h"
#include "projects/etclient/script/ClientScriptCache.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/script/ScriptAssembler.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using zun::ClientScript;
using zun::ScriptRunnerImpl;

constexpr int32_t LOOP_COUNT = 100000;
constexpr int32_t FIB_N = 25;
constexpr int32_t NO_LIMIT = 0x7FFFFFFF;
constexpr int32_t OPS_PER_RUN = 10000;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_client_scripts: %s\n", what);
        std::abort();
    }
}

class BenchHost final : public zun::ScriptRunnerHost {
};

// The components the folded code sets, by id: a field of the one its id
// names is marked, as a component setter marks its component.
struct BenchComponent {
    int32_t m_sets = 0;
};
constexpr int32_t COMPONENT_COUNT = 4;
BenchComponent g_components[COMPONENT_COUNT];

// The component handler of the folded code: pops the component id (as
// componentFromStack asks), marks the component it names and pushes the id
// back for the script's discard.
int32_t ComponentRange(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool fromStack)
{
    int32_t id = 0;
    if (fromStack && runner.PopInt(id)) {
        if (uint32_t(id) < uint32_t(COMPONENT_COUNT)) {
            ++g_components[id].m_sets;
        }
        runner.PushInt(id);
    }
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

struct Machine {
    zun::testscript::ScriptArchive archive;
    BenchHost host;
    std::unique_ptr<zun::ClientScriptCache> pCache;
    std::unique_ptr<ScriptRunnerImpl> pRunner;

    Machine()
    {
        archive.Add(1, ".locals 2 0\n"
                       " loop:\n"
                       " push_int_local 0\n push_int 3\n mul\n push_int 7\n mod\n"
                       " push_int_local 1\n add\n pop_int_local 1\n"
                       " push_int_local 0\n push_int 1\n add\n pop_int_local 0\n"
                       " push_int_local 0\n push_int " + std::to_string(LOOP_COUNT) + "\n branch_less_than loop\n"
                       " push_int_local 1\n return");
        archive.Add(2, ".locals 1 0\n .args 1 0\n"
                       " push_int_local 0\n push_int 2\n branch_less_than small\n"
                       " push_int_local 0\n push_int 1\n sub\n gosub 2\n"
                       " push_int_local 0\n push_int 2\n sub\n gosub 2\n add\n return\n"
                       " small:\n push_int_local 0\n return");
        std::string core;
        std::string range;
        std::string folded;
        for (int32_t i = 0; i < OPS_PER_RUN; ++i) {
            core += "push_int 1\n pop_int_discard\n";
            range += "push_int 1\n push_int 2\n add\n pop_int_discard\n";
            folded += "push_int 1\n 2005\n pop_int_discard\n";
        }
        archive.Add(3, core + "return");
        archive.Add(4, range + "return");
        archive.Add(5, folded + "return");
        pCache = std::make_unique<zun::ClientScriptCache>(archive.Open());
        pRunner = std::make_unique<ScriptRunnerImpl>(*pCache, host);
        pRunner->SetRangeHandler(1000, &ComponentRange);
    }

    int32_t Run(int32_t id, int32_t argument = 0)
    {
        m_request.m_args.resize(2);
        m_request.m_args[0].m_int = id;
        m_request.m_args[1].m_int = argument;
        Require(pRunner->RunScript(m_request, NO_LIMIT), "script not found");
        Require(pRunner->m_error.m_status == 0 && pRunner->m_intStackSize > 0, "script failed");
        return pRunner->m_intStack[0];
    }

    // Kept, so that a run allocates nothing of the bench's own.
    zun::HookRequest m_request;
};

Machine& GetMachine()
{
    static Machine s_machine;
    return s_machine;
}

int64_t LoopAnswer()
{
    int64_t sum = 0;
    for (int64_t i = 0; i < LOOP_COUNT; ++i) {
        sum += (i * 3) % 7;
    }
    return sum;
}

int32_t Fib(int32_t n)
{
    return n < 2 ? n : Fib(n - 1) + Fib(n - 2);
}

void BM_CountingLoop_Ours(benchmark::State& state)
{
    Machine& machine = GetMachine();
    Require(machine.Run(1) == LoopAnswer(), "loop result");
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.Run(1));
    }
    state.SetItemsProcessed(state.iterations() * LOOP_COUNT);
}

struct LuaState {
    lua_State* L = luaL_newstate();
    LuaState() { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }
    int64_t Call(const char* function, int64_t argument)
    {
        lua_getglobal(L, function);
        lua_pushinteger(L, argument);
        Require(lua_pcall(L, 1, 1, 0) == LUA_OK, "lua call");
        const int64_t result = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return result;
    }
};

const char* const LUA_PROGRAMS = R"(
function loop(n)
  local i = 0
  local s = 0
  while i < n do
    s = s + (i * 3) % 7
    i = i + 1
  end
  return s
end
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
)";

void BM_CountingLoop_Lua(benchmark::State& state)
{
    LuaState lua;
    Require(luaL_dostring(lua.L, LUA_PROGRAMS) == LUA_OK, "lua programs");
    Require(lua.Call("loop", LOOP_COUNT) == LoopAnswer(), "lua loop result");
    for (auto _ : state) {
        benchmark::DoNotOptimize(lua.Call("loop", LOOP_COUNT));
    }
    state.SetItemsProcessed(state.iterations() * LOOP_COUNT);
}

void BM_Fib25_Ours(benchmark::State& state)
{
    Machine& machine = GetMachine();
    Require(machine.Run(2, FIB_N) == Fib(FIB_N), "fib result");
    zun::testing_support::HeapAllocationCounter counter(zun::GetHeapInterface()->GetCurrentAllocator());
    zun::GetHeapInterface()->PushAllocator(&counter);
    constexpr int32_t COUNTED_RUNS = 4;
    for (int32_t i = 0; i < COUNTED_RUNS; ++i) {
        machine.Run(2, FIB_N);
    }
    zun::GetHeapInterface()->PopAllocator();
    state.counters["allocs/run"] = static_cast<double>(counter.GetCount()) / COUNTED_RUNS;
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.Run(2, FIB_N));
    }
}

void BM_Fib25_Lua(benchmark::State& state)
{
    LuaState lua;
    Require(luaL_dostring(lua.L, LUA_PROGRAMS) == LUA_OK, "lua programs");
    Require(lua.Call("fib", FIB_N) == Fib(FIB_N), "lua fib result");
    for (auto _ : state) {
        benchmark::DoNotOptimize(lua.Call("fib", FIB_N));
    }
}

// The plain switch: the same decoded arrays, the same stack work, no
// guards, no budget, no dispatch table. Each code does what our handler of
// it does, so that the rows weigh dispatch alone: the add adds, and the
// folded code pops its component id, marks the component it names and
// pushes the id back, as ComponentRange does (a switch that skipped the
// folded code would count the handler's own work against our dispatch).
int32_t PlainSwitch(const ClientScript& script)
{
    int32_t stack[16];
    int32_t size = 0;
    int32_t discarded = 0;
    const int32_t count = script.GetInstructionCount();
    for (int32_t position = 0; position < count; ++position) {
        const int32_t operand = script.m_intOperands[size_t(position)];
        switch (script.m_codes[size_t(position)]) {
        case 0: stack[size++] = operand; break;
        case 38: discarded += stack[--size]; break;
        case 4000: --size; stack[size - 1] = int32_t(uint32_t(stack[size - 1]) + uint32_t(stack[size])); break;
        case 2005: {
            const int32_t id = stack[--size];
            if (uint32_t(id) < uint32_t(COMPONENT_COUNT)) {
                ++g_components[id].m_sets;
            }
            stack[size++] = id;
            break;
        }
        case 21: return discarded;
        default: break;
        }
    }
    return discarded;
}

void RunOurs(benchmark::State& state, int32_t id, int32_t instructionsPerOp)
{
    Machine& machine = GetMachine();
    zun::HookRequest request;
    request.m_args.push_back(zun::tidemark::HookArg::Integer(id));
    for (auto _ : state) {
        machine.pRunner->RunScript(request, NO_LIMIT);
        benchmark::DoNotOptimize(machine.pRunner->m_intStackSize);
    }
    Require(machine.pRunner->m_error.m_status == 0, "op script failed");
    state.SetItemsProcessed(state.iterations() * OPS_PER_RUN * instructionsPerOp);
}

void RunPlain(benchmark::State& state, int32_t id, int32_t instructionsPerOp)
{
    Machine& machine = GetMachine();
    const auto pScript = machine.pCache->GetClientScript(id);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainSwitch(*pScript));
    }
    state.SetItemsProcessed(state.iterations() * OPS_PER_RUN * instructionsPerOp);
}

void BM_CoreCode_Ours(benchmark::State& state) { RunOurs(state, 3, 2); }
void BM_CoreCode_Switch(benchmark::State& state) { RunPlain(state, 3, 2); }
void BM_RangeCode_Ours(benchmark::State& state) { RunOurs(state, 4, 4); }
void BM_RangeCode_Switch(benchmark::State& state) { RunPlain(state, 4, 4); }
void BM_FoldedCode_Ours(benchmark::State& state) { RunOurs(state, 5, 3); }
void BM_FoldedCode_Switch(benchmark::State& state) { RunPlain(state, 5, 3); }

BENCHMARK(BM_CountingLoop_Ours);
BENCHMARK(BM_CountingLoop_Lua);
BENCHMARK(BM_Fib25_Ours);
BENCHMARK(BM_Fib25_Lua);
BENCHMARK(BM_CoreCode_Ours);
BENCHMARK(BM_CoreCode_Switch);
BENCHMARK(BM_RangeCode_Ours);
BENCHMARK(BM_RangeCode_Switch);
BENCHMARK(BM_FoldedCode_Ours);
BENCHMARK(BM_FoldedCode_Switch);

} // namespace

BENCHMARK_MAIN();
