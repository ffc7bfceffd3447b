// The client's text operations against Lua 5.4 on the same string-building
// program (append, join, substring, upper case, search), goal: Lua's time /
// ours >= 1; and the client's object search over 30000 cached objects
// against a plain loop that lower-cases each name and searches it, goal:
// plain time / ours >= 0.8.

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScripts.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/script/ScriptAssembler.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using zun::ScriptRunnerImpl;

constexpr int32_t ROUNDS = 200;
constexpr int32_t OBJECT_COUNT = 30000;
constexpr int32_t NO_LIMIT = 0x7FFFFFFF;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_client_script_texts: %s\n", what);
        std::abort();
    }
}

// Each round: s = s .. "ab" .. i; t = upper(sub(s, 0, 12)); n = n +
// find(s, "b1") (character index, or -1). Answers n.
const std::string BUILD_SCRIPT = ".locals 2 2\n"
                                 " loop:\n"
                                 " push_string_local 0\n push_string \"ab\"\n 4101\n push_int_local 0\n 4100\n"
                                 " pop_string_local 0\n"
                                 " push_string_local 0\n push_int 0\n push_int 12\n 4118\n 4122\n pop_string_local 1\n"
                                 " push_string_local 0\n push_string \"b1\"\n push_int 0\n 4121\n push_int_local 1\n add\n"
                                 " pop_int_local 1\n"
                                 " push_int_local 0\n push_int 1\n add\n pop_int_local 0\n"
                                 " push_int_local 0\n push_int " +
                                 std::to_string(ROUNDS) +
                                 "\n branch_less_than loop\n"
                                 " push_int_local 1\n return";

const char* const LUA_BUILD = R"(
function build(rounds)
  local s = ""
  local t = ""
  local n = 0
  for i = 0, rounds - 1 do
    s = s .. "ab" .. i
    t = string.upper(string.sub(s, 1, 12))
    local at = string.find(s, "b1", 1, true)
    n = n + (at and at - 1 or -1)
  end
  return n
end
)";

struct Machine {
    zun::testscript::ScriptArchive archive;
    std::unique_ptr<zun::Client> pClient;

    Machine()
    {
        archive.Add(1, BUILD_SCRIPT);
        pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices());
        pClient->GetScripts().SetArchive(archive.Open());
    }
    int32_t Run()
    {
        zun::HookRequest request;
        request.m_args.push_back(zun::tidemark::HookArg::Integer(1));
        ScriptRunnerImpl& runner = pClient->GetScripts().GetRunner();
        Require(runner.RunScript(request, NO_LIMIT) && runner.m_error.m_status == 0, "script failed");
        return runner.m_intStack[0];
    }
};

Machine& GetMachine()
{
    static Machine s_machine;
    return s_machine;
}

void BM_StringBuilding_Ours(benchmark::State& state)
{
    Machine& machine = GetMachine();
    const int32_t expected = machine.Run();
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.Run());
    }
    Require(machine.Run() == expected, "unstable result");
    state.SetItemsProcessed(state.iterations() * ROUNDS);
}

void BM_StringBuilding_Lua(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    Require(luaL_dostring(L, LUA_BUILD) == LUA_OK, "lua program");
    const auto call = [L] {
        lua_getglobal(L, "build");
        lua_pushinteger(L, ROUNDS);
        Require(lua_pcall(L, 1, 1, 0) == LUA_OK, "lua call");
        const int64_t result = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return result;
    };
    Require(call() == GetMachine().Run(), "lua and the script disagree");
    for (auto _ : state) {
        benchmark::DoNotOptimize(call());
    }
    state.SetItemsProcessed(state.iterations() * ROUNDS);
    lua_close(L);
}

// 30000 objects, every tenth a sword, all cached by a first search.
void LoadObjects()
{
    static bool s_loaded = false;
    if (s_loaded) {
        return;
    }
    s_loaded = true;
    static zun::testcontent::ConfigArchive s_archive;
    for (int32_t id = 0; id < OBJECT_COUNT; ++id) {
        zun::testcontent::ObjFields fields;
        fields.name = (id % 10 == 0 ? "Bronze Sword " : "Oak Plank ") + std::to_string(id);
        fields.listed = true;
        s_archive.Add(zun::tidemark::ConfigGroups::OBJ, id, zun::testcontent::ConfigRecord(fields));
    }
    zun::tidemark::ObjType::SetProvider(s_archive.OpenLoaded(), nullptr, true, nullptr);
    GetMachine().pClient->FindObjectsByName("sword 1", false);
}

void BM_ItemSearch_Ours(benchmark::State& state)
{
    LoadObjects();
    zun::Client& client = *GetMachine().pClient;
    for (auto _ : state) {
        client.FindObjectsByName("SWORD 29", false);
        benchmark::DoNotOptimize(client.GetObjectSearchCount());
    }
    Require(client.GetObjectSearchCount() == 111, "search result");
    state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
}

void BM_ItemSearch_PlainLoop(benchmark::State& state)
{
    LoadObjects();
    for (auto _ : state) {
        int32_t found = 0;
        std::string name;
        for (int32_t id = 0; id < zun::tidemark::ObjType::GetCount(); ++id) {
            const auto pObject = zun::tidemark::ObjType::Get(id);
            name.assign(pObject->name.data(), pObject->name.size());
            for (char& c : name) {
                c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            }
            found += name.find("sword 29") != std::string::npos ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
}

} // namespace

BENCHMARK(BM_StringBuilding_Ours);
BENCHMARK(BM_StringBuilding_Lua);
BENCHMARK(BM_ItemSearch_Ours);
BENCHMARK(BM_ItemSearch_PlainLoop);

BENCHMARK_MAIN();
