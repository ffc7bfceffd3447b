#include "projects/etclient/script/tests/ScriptTestSupport.h"

#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "tests/support/content/IfTypeWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zun {

int32_t RunMathRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack);

namespace {

using scripttest::ScriptMachine;

// A script that runs `body` then returns, with the int stack left as the
// result.
struct CoreCase {
    const char* name;
    const char* body;
    std::vector<int32_t> stack;
};

TEST(ScriptRunnerCore, InstructionsGiveTheirResults)
{
    const std::vector<CoreCase> cases = {
        {"push", "push_int -5\n push_int 7", {-5, 7}},
        {"branch -1 repeats, 0 is a no-op", "push_int 1\n branch 0\n push_int 2", {1, 2}},
        {"branch_not taken", "push_int 1\n push_int 2\n branch_not skip\n push_int 9\n skip:\n push_int 3", {3}},
        {"branch_equals not taken", "push_int 1\n push_int 2\n branch_equals skip\n push_int 9\n skip:", {9}},
        {"signed less than", "push_int -1\n push_int 0\n branch_less_than skip\n push_int 9\n skip:", {}},
        {"greater than", "push_int 0\n push_int -1\n branch_greater_than skip\n push_int 9\n skip:", {}},
        {"less or equal", "push_int 4\n push_int 4\n branch_less_than_or_equals skip\n push_int 9\n skip:", {}},
        {"greater or equal", "push_int 3\n push_int 4\n branch_greater_than_or_equals skip\n push_int 9\n skip:", {9}},
        {"locals", "push_int 6\n pop_int_local 1\n push_int_local 1\n push_int_local 0", {6, 0}},
        {"array of i", "push_int 3\n define_array 105\n push_int 2\n push_array_int 0", {0}},
        {"array of another type", "push_int 3\n define_array 65651\n push_int 1\n push_array_int 1", {-1}},
        {"array write then read", "push_int 3\n define_array 105\n push_int 2\n push_int 42\n pop_array_int 0\n push_int 2\n push_array_int 0", {42}},
        {"switch hit", ".switch 0 5:hit\n push_int 5\n switch 0\n push_int 9\n hit:\n push_int 1", {1}},
        {"switch miss falls through", ".switch 0 5:hit\n push_int 6\n switch 0\n push_int 9\n hit:\n push_int 1", {9, 1}},
        {"codes 4, 5, 77 and 99 are skipped", "4\n 5\n 77\n 99\n push_int 1", {1}},
        {"discard", "push_int 1\n push_int 2\n pop_int_discard", {1}},
        {"clan setting without settings", "push_clan_setting 3", {-1}},
        {"typed variable absent", "push_var_value 3", {-1}},
    };
    for (const CoreCase& c : cases) {
        ScriptMachine machine;
        machine.m_archive.Add(1, std::string(".locals 2 0\n") + c.body + "\n return");
        machine.Start();
        ASSERT_TRUE(machine.Run(1)) << c.name;
        EXPECT_EQ(machine.m_pRunner->m_error.m_status, 0) << c.name;
        EXPECT_EQ(machine.IntStack(), c.stack) << c.name;
        EXPECT_TRUE(machine.m_host.m_reports.empty()) << c.name;
    }
}

TEST(ScriptRunnerCore, StringsJoinAndMoveThroughLocals)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, R"(.locals 0 1
        push_string "a"
        push_string "b"
        push_string "c"
        join_string 3
        pop_string_local 0
        push_string_local 0
        join_string 0
        join_string 2
        return)");
    machine.Start();
    ASSERT_TRUE(machine.Run(1));
    ASSERT_EQ(machine.m_pRunner->m_stringStackSize, 1);
    EXPECT_EQ(machine.m_pRunner->m_stringStack[0], "abc");
}

TEST(ScriptRunnerCore, PlayerVariablesAndTypedVariables)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "push_int 77\n pop_varp 12\n push_varp 12\n push_var_value 5\n push_var_value 6\n return");
    machine.Start();
    const bool kindsMade = !game::BaseVarType::AreCreated();
    if (kindsMade) {
        game::BaseVarType::CreateAll();
    }
    machine.m_host.m_hasVarValues = true;
    machine.m_host.m_varValues[5].SetInt(31);
    machine.m_host.m_varValues[6].SetString("text");
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.m_host.m_varps[12], 77);
    EXPECT_EQ(machine.m_host.m_changedVarps, std::vector<int32_t>{12});
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{77, 31, -1}));
    machine.m_host.m_varValues.clear();
    if (kindsMade) {
        game::BaseVarType::DestroyAll();
    }
}

TEST(ScriptRunnerCore, VarBitsReadAndWriteTheirBitsOnly)
{
    ScriptMachine machine;
    // Var-bit 3 is bits 4-7 of player variable 20.
    machine.m_archive.Add(1, "push_int 9\n pop_varbit 3\n push_varbit 3\n push_int 16\n pop_varbit 3\n push_varbit 3\n"
                             " push_int -1\n pop_varbit 3\n push_varbit 3\n return");
    machine.m_archive.Add(2, "push_varbit 4\n return");
    machine.Start();
    machine.m_host.m_varps[20] = int32_t(0xF000000F);
    ASSERT_TRUE(machine.Run(1));
    // 16 is above the field's mask and -1 below 0: both store 0.
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{9, 0, 0}));
    EXPECT_EQ(machine.m_host.m_varps[20], int32_t(0xF000000F));
    EXPECT_TRUE(machine.m_host.m_changedVarps.empty());
    // A var-bit with no record stops the script.
    ASSERT_TRUE(machine.Run(2));
    EXPECT_EQ(machine.m_pRunner->m_error.m_status, 1);
}

TEST(ScriptRunnerCore, GosubPassesArgumentsAndReturnsResults)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, R"(.locals 1 0
        push_int 10
        push_int 20
        push_string "x"
        gosub 2
        push_int_local 0
        return)");
    machine.m_archive.Add(2, R"(.locals 3 1
        .args 2 1
        push_int_local 0
        push_int_local 1
        sub
        push_string_local 0
        return)");
    machine.Start();
    ASSERT_TRUE(machine.Run(1, {5}));
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{-10, 5}));
    ASSERT_EQ(machine.m_pRunner->m_stringStackSize, 1);
    EXPECT_EQ(machine.m_pRunner->m_stringStack[0], "x");
}

TEST(ScriptRunnerReport, TracesNameEveryLevelInnermostFirst)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, ".locals 2 1\n .args 2 1\n gosub 2\n return");
    machine.m_archive.Add(2, ".locals 1 0\n .args 0 0\n push_int 0\n gosub 3\n return");
    machine.m_archive.Add(3, ".locals 1 0\n .args 1 0\n push_int 1\n push_int 0\n div\n return");
    machine.m_archive.AddTrigger(-502, "push_int 0\n branch -2\n return");
    machine.Start();
    HookRequest request;
    request.m_args = {tidemark::HookArg::Integer(1), tidemark::HookArg::Integer(40000),
                      tidemark::HookArg::Integer(-32766), tidemark::HookArg::String("s\"t")};
    ASSERT_TRUE(machine.m_pRunner->RunScript(request, ScriptRunnerImpl::HOOK_BUDGET));
    EXPECT_EQ(machine.m_pRunner->m_error.m_status, 1);
    ASSERT_EQ(machine.m_host.m_reports.size(), 1u);
    EXPECT_EQ(machine.m_host.m_reports[0], "\n  script_3 ints(0)\n  script_2\n  script_1 ints(0x00009C40,-32766) "
                                           "strings(\"s\"t\")\n   message: ");

    // A trigger fetched with key -502 that never ends: the budget stops it
    // after exactly that many instructions.
    machine.m_host.m_reports.clear();
    ASSERT_TRUE(machine.m_pRunner->RunTriggerScript(10, -1, 0, 1001));
    EXPECT_EQ(machine.m_pRunner->m_error.m_status, 1);
    ASSERT_EQ(machine.m_host.m_reports.size(), 1u);
    EXPECT_EQ(machine.m_host.m_reports[0], "\n  trig_10_-502\n   message: ");
}

TEST(ScriptRunnerReport, LargeArgumentsAreWrittenInHex)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, ".locals 1 0\n .args 1 0\n 7499");
    machine.Start();
    ASSERT_TRUE(machine.Run(1, {-32767}));
    EXPECT_EQ(machine.m_pRunner->m_error.m_status, 2);
    EXPECT_EQ(machine.m_host.m_reports.at(0), "\n  script_1 ints(0xFFFF8001)\n   message: ");
}

// Each limit a script can break stops it with status 1 and a report; the
// next run on the same runner is clean.
TEST(ScriptRunnerGuards, EveryBrokenLimitStopsTheScriptCleanly)
{
    struct Guard {
        const char* name;
        const char* body;
    };
    const std::vector<Guard> guards = {
        {"jump past the end", "branch 1000"},
        {"jump before the start", "branch -1000"},
        {"running off the end", "push_int 1"},
        {"int local past the count", "push_int_local 2"},
        {"int local negative", "push_int -1\n pop_int_local -1"},
        {"string local past the count", "push_string_local 0"},
        {"array number above 4", "push_int 1\n define_array 327785"},
        {"array read of number 5", "push_int 0\n push_array_int 5"},
        {"array size above 5000", "push_int 5001\n define_array 105"},
        {"negative array size", "push_int -1\n define_array 105"},
        {"array index past the size", "push_int 0\n define_array 105\n push_int 0\n push_array_int 0"},
        {"empty int pop", "pop_int_discard"},
        {"empty string pop", "pop_string_discard"},
        {"empty pop for a compare", "push_int 1\n branch_equals 0"},
        {"join beyond the stack", "push_string \"a\"\n join_string 2"},
        {"push past 1000", "loop:\n push_int 1\n branch loop"},
        {"gosub past 50 frames", "gosub 1"},
        {"missing gosub", "gosub 99"},
        {"player variable past the table", "push_varp 4000"},
        {"client variables absent", "push_varc_int 1"},
        {"string doubling", "push_string \"0123456789abcdef\"\n loop:\n push_string_local 0\n push_string_local 0\n join_string 2\n"
                            " pop_string_local 0\n branch loop"},
        {"unknown code", "7500"},
        {"a code inside a range no one handles", "6600"},
    };
    for (const Guard& guard : guards) {
        ScriptMachine machine;
        const std::string body = guard.body;
        const std::string prefix = std::string(guard.name) == "string doubling"
                                       ? ".locals 2 1\n push_string \"ab\"\n pop_string_local 0\n"
                                       : ".locals 2 0\n";
        // The script that runs off its end has no return.
        const bool ends = std::string(guard.name) != "running off the end";
        machine.m_archive.Add(1, prefix + body + (ends ? "\n return" : ""));
        machine.m_archive.Add(2, "push_int 3\n return");
        machine.Start();
        ASSERT_TRUE(machine.Run(1)) << guard.name;
        EXPECT_NE(machine.m_pRunner->m_error.m_status, 0) << guard.name;
        EXPECT_EQ(machine.m_host.m_reports.size(), 1u) << guard.name;
        EXPECT_FALSE(machine.m_pRunner->IsRunning()) << guard.name;
        ASSERT_TRUE(machine.Run(2)) << guard.name;
        EXPECT_EQ(machine.m_pRunner->m_error.m_status, 0) << guard.name;
        EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{3}) << guard.name;
    }
}

// Where a run stops and why: a jump that lands just past the last
// instruction runs off the end, one that lands further jumps outside; the
// budget counts every instruction, so a script of n instructions runs whole
// with a budget of n and fails with n - 1.
TEST(ScriptRunnerGuards, RunsStopWhereTheyShould)
{
    struct Stop {
        const char* name;
        const char* script;
        int32_t budget;
        int32_t status;
        const char* message;
    };
    const std::vector<Stop> stops = {
        {"jump to just past the end", "push_int 1\n branch 0", 100, 1, "ran past the last instruction"},
        {"taken compare past the end", "push_int 1\n push_int 1\n branch_equals 5\n return", 100, 1,
         "jumped outside the script"},
        {"jump before the first", "branch -2\n return", 100, 1, "jumped outside the script"},
        {"four instructions, budget 4", "push_int 1\n push_int 2\n 4000\n return", 4, 0, ""},
        {"four instructions, budget 3", "push_int 1\n push_int 2\n 4000\n return", 3, 1, ""},
        {"a jump outside with the budget spent", "push_int 1\n branch 100", 2, 1, ""},
    };
    for (const Stop& stop : stops) {
        ScriptMachine machine;
        machine.m_archive.Add(1, stop.script);
        machine.Start();
        machine.m_pRunner->m_error.m_messagesEnabled = 1;
        ASSERT_TRUE(machine.Run(1, {}, stop.budget)) << stop.name;
        EXPECT_EQ(machine.m_pRunner->m_error.m_status, stop.status) << stop.name;
        EXPECT_NE(std::string(machine.m_pRunner->m_error.m_message).find(stop.message), std::string::npos)
            << stop.name << ": " << machine.m_pRunner->m_error.m_message;
    }
}

// The inline locals follow the frame: a callee with more locals than its
// caller writes and reads its own, and the caller's are as it left them.
TEST(ScriptRunnerCore, LocalsFollowGosubAndReturn)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, ".locals 1 0\n push_int 5\n pop_int_local 0\n gosub 2\n push_int_local 0\n return");
    machine.m_archive.Add(2, ".locals 3 0\n push_int 7\n pop_int_local 2\n push_int_local 2\n push_int_local 0\n"
                             " 4000\n return");
    machine.Start();
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.m_pRunner->m_error.m_status, 0);
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{7, 5}));
}

// A gosub enters what the cache answers now: once the cache has let a
// script go, the next gosub fetches it again (here from a newer archive).
TEST(ScriptRunnerCore, GosubTargetsFollowTheCachesEvictions)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "gosub 2\n return");
    machine.m_archive.Add(2, "push_int 1\n return");
    machine.Start();
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{1}));

    testscript::ScriptArchive newer;
    newer.Add(1, "gosub 2\n return");
    newer.Add(2, "push_int 2\n return");
    for (int32_t id = 100; id < 100 + int32_t(ClientScriptCache::CAPACITY); ++id) {
        newer.Add(id, "return");
    }
    machine.m_pCache->SetArchive(newer.Open());
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{1})) << "still cached: the old script";
    for (int32_t id = 100; id < 100 + int32_t(ClientScriptCache::CAPACITY); ++id) {
        ASSERT_NE(machine.m_pCache->GetClientScript(id), nullptr);
    }
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{2})) << "evicted: fetched anew";
}

// The caller and the callee leave the cache while they run (the callee's
// own gosubs evict them); both go on to the end.
TEST(ScriptRunnerCore, ScriptsEvictedWhileTheyRunGoOn)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "push_int 3\n gosub 2\n add\n return");
    std::string callee;
    for (int32_t id = 100; id < 100 + int32_t(ClientScriptCache::CAPACITY) + 2; ++id) {
        machine.m_archive.Add(id, "return");
        callee += "gosub " + std::to_string(id) + "\n";
    }
    machine.m_archive.Add(2, callee + "push_int 7\n return");
    machine.Start();
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.m_pRunner->m_error.m_status, 0);
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{10}));
    const vmk::vector<uint64_t> keys = machine.m_pCache->GetKeysByRecency();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ClientScriptCache::ScriptKey(1)), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ClientScriptCache::ScriptKey(2)), 0);
}

// A gosub makes its target the most recently used, as a fetch does.
TEST(ScriptRunnerCore, GosubsKeepTheirTargetsRecent)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "gosub 2\n return");
    machine.m_archive.Add(2, "return");
    machine.m_archive.Add(3, "return");
    machine.Start();
    ASSERT_TRUE(machine.Run(1));
    ASSERT_TRUE(machine.Run(3));
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.m_pCache->GetKeysByRecency(),
              (vmk::vector<uint64_t>{ClientScriptCache::ScriptKey(2), ClientScriptCache::ScriptKey(1),
                                     ClientScriptCache::ScriptKey(3)}));
}

TEST(ScriptRunnerGuards, ABadInstructionNeverReachedIsHarmless)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "push_int 1\n return\n pop_int_discard\n pop_int_discard\n branch -5000\n 7500");
    machine.Start();
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.m_pRunner->m_error.m_status, 0);
    EXPECT_TRUE(machine.m_host.m_reports.empty());
}

TEST(ScriptRunnerGuards, StringWorkIsChargedToTheBudget)
{
    // Joining a 60 KiB string with itself is refused (length cap); copying
    // one through locals over and over ends within the byte cap, well before
    // the instruction budget.
    ScriptMachine machine;
    machine.m_archive.Add(1, R"(.locals 0 1
        push_string "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
        pop_string_local 0
        grow:
        push_string_local 0
        push_string_local 0
        join_string 2
        pop_string_local 0
        branch grow
        return)");
    machine.Start();
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(machine.m_pRunner->m_error.m_status, 1);
    EXPECT_LE(machine.m_pRunner->m_stringLocals[0].size(), ScriptRunnerImpl::MAX_STRING_BYTES);
}

TEST(ScriptRunnerEntry, TriggerKeysAreTriedInOrder)
{
    // Element 7 of category 3, trigger kind 12: 1804, then -1524, then -500.
    for (const int32_t present : {1804, -1524, -500}) {
        ScriptMachine machine;
        machine.m_archive.AddTrigger(present, ".name t" + std::to_string(present) + "\n push_int " +
                                                  std::to_string(present) + "\n return");
        if (present != -500) {
            machine.m_archive.AddTrigger(-500, "push_int 0\n return");
        }
        machine.Start();
        machine.m_host.m_elementId = 7;
        machine.m_host.m_elementCategory = 3;
        HookRequest request;
        request.m_triggerKind = 12;
        request.m_args.push_back(tidemark::HookArg::MapPos({7, game::Coord{0, 3200, 3200}, game::Coord{}}));
        ASSERT_TRUE(machine.m_pRunner->RunScript(request, ScriptRunnerImpl::HOOK_BUDGET)) << present;
        EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{present});
        EXPECT_EQ(machine.m_pRunner->m_hookMapPos.m_elementId, 7);
    }
}

TEST(ScriptRunnerEntry, MalformedRequestsAreDropped)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "push_int 1\n return");
    machine.Start();
    HookRequest empty;
    EXPECT_FALSE(machine.m_pRunner->RunScript(empty, 100));
    HookRequest stringFirst;
    stringFirst.m_args.push_back(tidemark::HookArg::String("1"));
    EXPECT_FALSE(machine.m_pRunner->RunScript(stringFirst, 100));
    HookRequest mapWithoutPosition;
    mapWithoutPosition.m_triggerKind = 10;
    mapWithoutPosition.m_args.push_back(tidemark::HookArg::Integer(1));
    EXPECT_FALSE(machine.m_pRunner->RunScript(mapWithoutPosition, 100));
    HookRequest unknownElement;
    unknownElement.m_triggerKind = 10;
    unknownElement.m_args.push_back(tidemark::HookArg::MapPos({12345, game::Coord{}, game::Coord{}}));
    EXPECT_FALSE(machine.m_pRunner->RunScript(unknownElement, 100));
    HookRequest mapPosForAnId;
    mapPosForAnId.m_args.push_back(tidemark::HookArg::MapPos({1, game::Coord{}, game::Coord{}}));
    EXPECT_FALSE(machine.m_pRunner->RunScript(mapPosForAnId, 100));
    // A map position is no script argument.
    HookRequest laterMapPos;
    laterMapPos.m_args = {tidemark::HookArg::Integer(1), tidemark::HookArg::Integer(2),
                          tidemark::HookArg::MapPos({1, game::Coord{}, game::Coord{}})};
    EXPECT_FALSE(machine.m_pRunner->RunScript(laterMapPos, 100));
    // Extra arguments are ignored.
    EXPECT_TRUE(machine.Run(1, {1, 2, 3}));
    EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{1});
}

TEST(ScriptRunnerEntry, PlaceholdersAndOpBaseAreReplaced)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, ".locals 5 2\n .args 5 2\n return");
    machine.Start();
    HookRequest request;
    request.m_pointerX = 11;
    request.m_op = 4;
    request.m_keyChar = 'k';
    request.m_opBase = "Take";
    request.m_args = {tidemark::HookArg::Integer(1),
                      tidemark::HookArg::Integer(HookRequest::EVENT_POINTER_X),
                      tidemark::HookArg::Integer(HookRequest::EVENT_SOURCE_ID),
                      tidemark::HookArg::Integer(HookRequest::EVENT_OP),
                      tidemark::HookArg::Integer(HookRequest::EVENT_KEY_CHAR),
                      tidemark::HookArg::Integer(HookRequest::EVENT_TARGET_SUB_ID),
                      tidemark::HookArg::String("event_opbase"),
                      tidemark::HookArg::String("event_opbase!")};
    ASSERT_TRUE(machine.m_pRunner->RunScript(request, 100));
    EXPECT_EQ(machine.m_pRunner->m_intLocals, (vmk::vector<int32_t>{11, -1, 4, 'k', -1}));
    EXPECT_EQ(machine.m_pRunner->m_stringLocals[0], "Take");
    EXPECT_EQ(machine.m_pRunner->m_stringLocals[1], "event_opbase!");
}

TEST(ScriptRunnerEntry, TriggerForStringGivesTheTopStringOrNothing)
{
    ScriptMachine machine;
    machine.m_archive.AddTrigger(5 + 256 * 3, "push_string \"a\"\n push_string \"b\"\n return");
    machine.m_archive.AddTrigger(6 + 256 * 3, "return");
    machine.Start();
    vmk::string out = "stale";
    EXPECT_TRUE(machine.m_pRunner->RunTriggerScriptForString(out, 5, 3, 0, 100));
    EXPECT_EQ(out, "b");
    EXPECT_TRUE(machine.m_pRunner->RunTriggerScriptForString(out, 6, 3, 0, 100));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(machine.m_pRunner->RunTriggerScriptForString(out, 7, 3, 0, 100));
    // A trigger key beyond 32 bits finds nothing.
    EXPECT_FALSE(machine.m_pRunner->RunTriggerScript(5, 0x7FFFFFFF, 0, 100));
}

// Range handlers that record what reaches them.
struct Seen {
    int32_t code = 0;
    bool second = false;
    bool fromStack = false;
    int32_t calls = 0;
};
Seen g_seen;

int32_t RecordRange(ScriptRunnerImpl&, int32_t code, const ClientScript&, bool second, bool fromStack)
{
    g_seen = Seen{code, second, fromStack, g_seen.calls + 1};
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

// Every code reaches its handler alike whether it runs alone or with a
// pop_int_discard after it (the interpreter runs the two in one step).
TEST(ScriptRunnerDispatch, CodesFoldAndReachTheirRange)
{
    struct Fold {
        int32_t code;
        int32_t operand;
        int32_t handled; // -1: no handler, status 2
        bool second;
        bool fromStack;
    };
    const std::vector<Fold> folds = {
        {1005, 1, 1005, true, false}, {1005, 0, 1005, false, false}, {1005, 2, 1005, false, false},
        {2005, 0, 1005, false, true}, {2005, 1, 1005, true, true},   {2499, 0, 1499, false, true},
        {2500, 0, 2500, false, false}, {2950, 0, 1950, false, true}, {1500, 0, 1500, false, false},
        {1999, 0, 1999, false, false}, {2000, 0, 1000, false, true}, {2899, 0, 2899, false, false},
        {2900, 0, 1900, false, true},  {2999, 0, 1999, false, true}, {3000, 0, -1, false, false},
        {7300, 0, -1, false, false},   {7499, 0, -1, false, false},  {7500, 0, -1, false, false},
        {65535, 0, -1, false, false},
    };
    for (const bool discard : {false, true}) {
        for (const Fold& fold : folds) {
            SCOPED_TRACE(std::to_string(fold.code) + (discard ? " then a discard" : " alone"));
            ScriptMachine machine;
            const std::string instruction = std::to_string(fold.code) + " " + std::to_string(fold.operand) + "\n";
            machine.m_archive.Add(1, discard ? "push_int 4\n " + instruction + " pop_int_discard\n return"
                                             : instruction + " return");
            ScriptRunnerImpl& runner = machine.Start();
            for (int32_t first : {1000, 1400, 1500, 1900, 2500, 2800}) {
                runner.SetRangeHandler(first, &RecordRange);
            }
            g_seen = Seen{};
            ASSERT_TRUE(machine.Run(1));
            if (fold.handled < 0) {
                EXPECT_EQ(runner.m_error.m_status, 2);
                EXPECT_EQ(g_seen.calls, 0);
                continue;
            }
            EXPECT_EQ(runner.m_error.m_status, 0);
            EXPECT_EQ(g_seen.calls, 1);
            EXPECT_EQ(g_seen.code, fold.handled);
            EXPECT_EQ(g_seen.second, fold.second);
            EXPECT_EQ(g_seen.fromStack, fold.fromStack);
            // The handler pushed nothing: the discard took the 4.
            EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{});
        }
    }
}

// A code handler that answers for its code alone and marks its calls.
int32_t RecordCode(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool second, bool fromStack)
{
    g_seen = Seen{code + 100000, second, fromStack, g_seen.calls + 1};
    (void)runner;
    (void)script;
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

TEST(ScriptRunnerDispatch, CodeHandlersTakeTheirCodeUntilTheRangeIsReplaced)
{
    struct CodeCase {
        const char* name;
        int32_t code;
        // 0: the range handler answers; 1: the code handler; -1: nothing
        // (status 2).
        int32_t handledBy;
        bool fromStack;
        bool replaceRangeAfter;
    };
    const std::vector<CodeCase> cases = {
        {"its own code", 1005, 1, false, false},
        {"its code folded", 2005, 1, true, false},
        {"a neighbour in the range", 1006, 0, false, false},
        {"the range replaced after it", 1005, 0, false, true},
        {"a folded code's own number", 2006, 0, true, false},
        {"a code of no range", 7500, -1, false, false},
    };
    for (const CodeCase& c : cases) {
        ScriptMachine machine;
        machine.m_archive.Add(1, std::to_string(c.code) + " 0\n return");
        ScriptRunnerImpl& runner = machine.Start();
        runner.SetRangeHandler(1000, &RecordRange);
        runner.SetCodeHandler(1005, &RecordCode);
        // None of these takes: codes that fold, or outside every range.
        runner.SetCodeHandler(2006, &RecordCode);
        runner.SetCodeHandler(7500, &RecordCode);
        runner.SetCodeHandler(50, &RecordCode);
        if (c.replaceRangeAfter) {
            runner.SetRangeHandler(1000, &RecordRange);
        }
        g_seen = Seen{};
        ASSERT_TRUE(machine.Run(1)) << c.name;
        if (c.handledBy < 0) {
            EXPECT_EQ(runner.m_error.m_status, 2) << c.name;
            EXPECT_EQ(g_seen.calls, 0) << c.name;
            continue;
        }
        const int32_t folded = c.code >= 2000 ? c.code - 1000 : c.code;
        EXPECT_EQ(runner.m_error.m_status, 0) << c.name;
        EXPECT_EQ(g_seen.calls, 1) << c.name;
        EXPECT_EQ(g_seen.code, c.handledBy == 1 ? folded + 100000 : folded) << c.name;
        EXPECT_EQ(g_seen.fromStack, c.fromStack) << c.name;
    }
    // A null code handler gives the code back to its range.
    ScriptMachine machine;
    machine.m_archive.Add(1, "1005 0\n return");
    ScriptRunnerImpl& runner = machine.Start();
    runner.SetRangeHandler(1000, &RecordRange);
    runner.SetCodeHandler(1005, &RecordCode);
    runner.SetCodeHandler(1005, nullptr);
    g_seen = Seen{};
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(g_seen.code, 1005);
}

// ---- Reads the main loop answers in place ----

// 1005 gives a * 10 + b of its two values, 1007 the negation of its one,
// each by a read (which declines while g_declineReads is set) and by a
// handler of the same answers.
struct ReadCalls {
    int32_t reads = 0;
    int32_t handled = 0;
};
ReadCalls g_readCalls;
bool g_declineReads = false;
// When not 0, the read call of this number (counted in g_readCalls) declines.
int32_t g_declineCall = 0;

int64_t TensRead(ScriptRunnerImpl&, const int32_t* pArgs)
{
    ++g_readCalls.reads;
    return g_declineReads || g_readCalls.reads == g_declineCall ? ScriptRunnerImpl::NO_READ : int64_t(int32_t(uint32_t(pArgs[0]) * 10u + uint32_t(pArgs[1])));
}

int64_t NegateRead(ScriptRunnerImpl&, const int32_t* pArgs)
{
    ++g_readCalls.reads;
    return g_declineReads ? ScriptRunnerImpl::NO_READ : int64_t(int32_t(0u - uint32_t(pArgs[0])));
}

int32_t TensOrNegateHandler(ScriptRunnerImpl& runner, int32_t code, const ClientScript&, bool, bool)
{
    ++g_readCalls.handled;
    int32_t v[2] = {};
    if (runner.PopInts(v, code == 1005 ? 2 : 1)) {
        runner.PushInt(code == 1005 ? int32_t(uint32_t(v[0]) * 10u + uint32_t(v[1])) : int32_t(0u - uint32_t(v[0])));
    }
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

ScriptRunnerImpl& StartWithReads(ScriptMachine& machine)
{
    ScriptRunnerImpl& runner = machine.Start();
    runner.SetRangeHandler(1000, &RecordRange);
    for (const int32_t code : {1005, 1007}) {
        runner.SetCodeHandler(code, &TensOrNegateHandler);
    }
    runner.SetCodeRead(1005, 2, &TensRead);
    runner.SetCodeRead(1007, 1, &NegateRead);
    return runner;
}

constexpr const char* TWO_LOCALS = ".locals 2 0\n push_int 3\n pop_int_local 0\n push_int 4\n pop_int_local 1\n";

TEST(ScriptRunnerReads, ReadsAnswerAsTheirHandlersAndGiveWayToThem)
{
    struct Case {
        const char* name;
        std::string script;
        std::vector<int32_t> stack;
        int32_t status;
        // The handler answers even while the read takes the code.
        bool handled;
        // 1: 1005's handler set again after its read; 2: its range's.
        int32_t reset = 0;
    };
    const std::string locals = TWO_LOCALS;
    const std::vector<Case> cases = {
        {"from the stack", " push_int 3\n push_int 4\n 1005 0\n return", {34}, 0, false},
        {"from two locals", locals + " push_int_local 0\n push_int_local 1\n 1005 0\n return", {34}, 0, false},
        {"from two locals, dropped",
         locals + " push_int_local 0\n push_int_local 1\n 1005 0\n pop_int_discard\n return", {}, 0, false},
        {"two from the same locals, dropped",
         locals + " push_int_local 0\n push_int_local 1\n 1005 0\n pop_int_discard\n push_int_local 0\n"
                  " push_int_local 1\n 1005 0\n pop_int_discard\n push_int 5\n return",
         {5}, 0, false},
        {"two from other locals, dropped",
         locals + " push_int_local 0\n push_int_local 1\n 1005 0\n pop_int_discard\n push_int_local 1\n"
                  " push_int_local 0\n 1005 0\n return",
         {43}, 0, false},
        {"from the stack, dropped", " push_int 3\n push_int 4\n 1005 0\n pop_int_discard\n return", {}, 0, false},
        {"a read of one value after two locals", locals + " push_int_local 0\n push_int_local 1\n 1007 0\n return",
         {3, -4}, 0, false},
        // Too few values: the handler faults as it always has.
        {"one value for two", " push_int 3\n 1005 0\n return", {3}, 1, true},
        {"none for one", " 1007 0\n return", {}, 1, true},
        // A folded code goes to the handler with the component from the stack.
        {"folded", " push_int 3\n push_int 4\n 2005 0\n return", {34}, 0, true},
        {"the handler set again", " push_int 3\n push_int 4\n 1005 0\n return", {34}, 0, true, 1},
        {"the range replaced", locals + " push_int_local 0\n push_int_local 1\n 1005 0\n return", {3, 4}, 0, false,
         2},
    };
    for (const bool decline : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + std::string(decline ? " (read declines)" : ""));
            ScriptMachine machine;
            machine.m_archive.Add(1, c.script);
            ScriptRunnerImpl& runner = StartWithReads(machine);
            if (c.reset == 1) {
                runner.SetCodeHandler(1005, &TensOrNegateHandler);
            } else if (c.reset == 2) {
                runner.SetRangeHandler(1000, &RecordRange);
            }
            g_declineReads = decline;
            g_readCalls = ReadCalls{};
            ASSERT_TRUE(machine.Run(1));
            EXPECT_EQ(runner.m_error.m_status, c.status);
            EXPECT_EQ(machine.IntStack(), c.stack);
            EXPECT_EQ(g_readCalls.handled > 0, (c.handled || decline) && c.reset != 2);
            if (c.reset != 0 || std::string(c.name) == "folded") {
                EXPECT_EQ(g_readCalls.reads, 0);
            }
        }
    }
    g_declineReads = false;
}

// The budget and the stack's room as the instructions one by one give
// them: a run cut short at any instruction leaves the stack its handler
// would have left.
TEST(ScriptRunnerReads, BudgetAndStackRoomAreTheInstructionsOwn)
{
    const std::string body = " push_int_local 0\n push_int_local 1\n 1005 0\n pop_int_discard\n push_int 9\n return";
    // The read's result dropped, and kept; two reads of the same locals
    // dropped, every read answering, all declining, and one of the two
    // declining.
    const std::string pair = " push_int_local 0\n push_int_local 1\n 1005 0\n pop_int_discard\n" + body;
    const std::vector<std::tuple<std::string, int32_t, std::vector<int32_t>>> runs = {
        {body, 10, {9}},
        {" push_int_local 0\n push_int_local 1\n 1005 0\n push_int 9\n return", 9, {34, 9}},
        {pair, 14, {9}},
    };
    for (const auto& [script, instructions, last] : runs) {
        SCOPED_TRACE(script);
        ScriptMachine machine;
        machine.m_archive.Add(1, TWO_LOCALS + script);
        StartWithReads(machine);
        for (int32_t budget = 1; budget <= instructions; ++budget) {
            std::vector<int32_t> stacks[4];
            for (const int32_t decline : {0, 1, 2, 3}) {
                g_declineReads = decline == 1;
                g_declineCall = decline - 1;
                g_readCalls = ReadCalls{};
                ASSERT_TRUE(machine.Run(1, {}, budget));
                EXPECT_EQ(machine.m_pRunner->m_error.m_status, budget == instructions ? 0 : 1) << budget << decline;
                stacks[decline] = machine.IntStack();
            }
            for (const int32_t decline : {1, 2, 3}) {
                EXPECT_EQ(stacks[0], stacks[decline]) << budget << decline;
            }
        }
        EXPECT_EQ(machine.IntStack(), last);
    }
    g_declineCall = 0;
    for (const bool decline : {false, true}) {
        g_declineReads = decline;
        for (const int32_t below : {998, 999}) {
            std::string script = TWO_LOCALS;
            for (int32_t i = 0; i < below; ++i) {
                script += " push_int 7\n";
            }
            ScriptMachine full;
            full.m_archive.Add(1, script + body);
            StartWithReads(full);
            ASSERT_TRUE(full.Run(1));
            EXPECT_EQ(full.m_pRunner->m_error.m_status, below == 998 ? 0 : 1) << below << decline;
            EXPECT_EQ(full.m_pRunner->m_intStackSize, below == 998 ? 999 : 1000) << below << decline;
        }
    }
    g_declineReads = false;
}

// ---- Instruction groups the interpreter runs as one step ----

// A loop over the two commonest groups (the local increment and the loop
// test): 7 instructions a turn, 10 turns, then 2.
constexpr const char* COUNTING_LOOP = ".locals 1 0\n loop:\n push_int_local 0\n push_int 1\n add\n pop_int_local 0\n"
                                      " push_int_local 0\n push_int 10\n branch_less_than loop\n"
                                      " push_int_local 0\n return";
constexpr int32_t COUNTING_LOOP_INSTRUCTIONS = 72;

TEST(ScriptRunnerGroups, GroupsGiveTheResultsOfTheirInstructions)
{
    struct Case {
        std::string name;
        std::string script;
        std::vector<int32_t> stack;
    };
    const std::string setLocals = ".locals 2 0\n push_int 5\n pop_int_local 0\n push_int -3\n pop_int_local 1\n";
    std::vector<Case> cases = {
        {"the counting loop", COUNTING_LOOP, {10}},
        {"an increment wraps", setLocals + " push_int_local 0\n push_int 2147483647\n add\n pop_int_local 0\n"
                                           " push_int_local 0\n return", {-2147483644}},
        {"an add into another local", setLocals + " push_int_local 0\n push_int 1\n add\n pop_int_local 1\n"
                                                  " push_int_local 0\n push_int_local 1\n return", {5, 6}},
        {"two locals in push order", setLocals + " push_int_local 1\n push_int_local 0\n sub\n return", {-8}},
        // A jump to the second instruction of a group runs the rest alone.
        {"a jump into a group", setLocals + " push_int 40\n branch middle\n push_int_local 0\n middle:\n"
                                            " push_int 2\n add\n pop_int_local 0\n push_int_local 0\n return", {42}},
    };
    // Every compare, taken and not, on the local 5 against a constant.
    const std::vector<std::tuple<const char*, int32_t, bool>> compares = {
        {"branch_not", 5, false}, {"branch_not", 6, true},
        {"branch_equals", 5, true}, {"branch_equals", -5, false},
        {"branch_less_than", 6, true}, {"branch_less_than", 5, false},
        {"branch_greater_than", 4, true}, {"branch_greater_than", 5, false},
        {"branch_less_than_or_equals", 5, true}, {"branch_less_than_or_equals", 4, false},
        {"branch_greater_than_or_equals", 5, true}, {"branch_greater_than_or_equals", 6, false},
    };
    for (const auto& [mnemonic, constant, taken] : compares) {
        cases.push_back({mnemonic, setLocals + " push_int_local 0\n push_int " + std::to_string(constant) + "\n " +
                                       mnemonic + " yes\n push_int 0\n return\n yes:\n push_int 1\n return",
                         {taken ? 1 : 0}});
        // The same compare after a step of the local (4 + 1 - 1 = 5): the
        // step-and-test group.
        cases.push_back({std::string("step then ") + mnemonic,
                         setLocals + " push_int 4\n pop_int_local 0\n push_int_local 0\n push_int 1\n add\n"
                                     " pop_int_local 0\n push_int_local 0\n push_int " + std::to_string(constant) +
                             "\n " + mnemonic + " yes\n push_int_local 0\n push_int 0\n return\n yes:\n"
                             " push_int_local 0\n push_int 1\n return",
                         {5, taken ? 1 : 0}});
    }
    // A step and a test of different locals are two groups.
    cases.push_back({"step of one local, test of another",
                     setLocals + " push_int_local 0\n push_int 1\n add\n pop_int_local 0\n push_int_local 1\n"
                                 " push_int -3\n branch_equals yes\n push_int 0\n return\n yes:\n"
                                 " push_int_local 0\n return",
                     {6}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(": ") + c.script);
        ScriptMachine machine;
        machine.m_archive.Add(1, c.script);
        machine.Start();
        ASSERT_TRUE(machine.Run(1));
        EXPECT_EQ(machine.m_pRunner->m_error.m_status, 0);
        EXPECT_EQ(machine.IntStack(), c.stack);
    }
}

int32_t ForwardToMath(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool second, bool fromStack)
{
    return RunMathRange(runner, code, script, second, fromStack);
}

// The budget counts each instruction of a group: the loop runs whole with
// its count of instructions and fails with any budget below, leaving the
// stack its instructions one by one leave (the math range behind another
// handler runs the adds unfused).
TEST(ScriptRunnerGroups, TheBudgetCountsEveryInstructionOfAGroup)
{
    // The loop's step and test, and the two groups alone: an increment of
    // another local, a test after a plain push.
    const std::string script = std::string(".locals 2 0\n loop:\n push_int_local 1\n push_int 2\n add\n"
                                           " pop_int_local 0\n push_int_local 1\n push_int 3\n add\n"
                                           " pop_int_local 1\n push_int_local 0\n push_int 10\n"
                                           " branch_less_than loop\n push_int 0\n pop_int_local 0\n") +
                               std::string(COUNTING_LOOP).substr(std::string(".locals 1 0\n").size());
    for (const std::string& body : {std::string(COUNTING_LOOP), script}) {
        SCOPED_TRACE(body);
        ScriptMachine fused;
        fused.m_archive.Add(1, body);
        fused.Start();
        ScriptMachine unfused;
        unfused.m_archive.Add(1, body);
        unfused.Start().SetRangeHandler(4000, &ForwardToMath);
        // The first budget the one-by-one run finishes with is its count.
        int32_t budget = 0;
        do {
            ++budget;
            ASSERT_TRUE(fused.Run(1, {}, budget));
            ASSERT_TRUE(unfused.Run(1, {}, budget));
            EXPECT_EQ(fused.m_pRunner->m_error.m_status, unfused.m_pRunner->m_error.m_status) << budget;
            EXPECT_EQ(fused.IntStack(), unfused.IntStack()) << budget;
            EXPECT_EQ(fused.m_pRunner->m_intLocals, unfused.m_pRunner->m_intLocals) << budget;
        } while (unfused.m_pRunner->m_error.m_status != 0 && budget < 1000);
        EXPECT_EQ(unfused.m_pRunner->m_error.m_status, 0);
        if (body == COUNTING_LOOP) {
            EXPECT_EQ(budget, COUNTING_LOOP_INSTRUCTIONS);
        }
    }
}

// A group that would push past the stack faults where its instructions
// would: with 998 values below it runs, with 999 its second push fails.
TEST(ScriptRunnerGroups, AGroupWithoutStackRoomFaultsAsItsInstructionsWould)
{
    const std::vector<std::pair<const char*, const char*>> groups = {
        {"increment", " push_int_local 0\n push_int 1\n add\n pop_int_local 0\n"},
        {"loop test", " push_int_local 0\n push_int 1\n branch_less_than next\n next:\n"},
        {"loop step and test",
         " push_int_local 0\n push_int 1\n add\n pop_int_local 0\n push_int_local 0\n push_int 1\n"
         " branch_less_than next\n next:\n"},
        {"two locals", " push_int_local 0\n push_int_local 0\n pop_int_discard\n pop_int_discard\n"},
    };
    for (const auto& [name, group] : groups) {
        for (int32_t below : {998, 999}) {
            SCOPED_TRACE(std::string(name) + " over " + std::to_string(below));
            std::string script = ".locals 1 0\n";
            for (int32_t i = 0; i < below; ++i) {
                script += " push_int 7\n";
            }
            ScriptMachine machine;
            machine.m_archive.Add(1, script + group + " return");
            machine.Start();
            machine.m_pRunner->m_error.m_messagesEnabled = 1;
            ASSERT_TRUE(machine.Run(1));
            EXPECT_EQ(machine.m_pRunner->m_error.m_status, below == 998 ? 0 : 1);
            if (below == 999) {
                EXPECT_NE(std::string(machine.m_pRunner->m_error.m_message).find("integer stack full"),
                          std::string::npos)
                    << machine.m_pRunner->m_error.m_message;
                EXPECT_EQ(machine.m_host.m_reports.size(), 1u);
            }
        }
    }
}

// With another handler in the math range's place, the increment goes
// through it as a plain add would.
TEST(ScriptRunnerGroups, AReplacedMathHandlerStillSeesTheAdd)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, ".locals 1 0\n push_int_local 0\n push_int 1\n add\n pop_int_local 0\n"
                             " push_int_local 0\n return");
    ScriptRunnerImpl& runner = machine.Start();
    runner.SetRangeHandler(4000, &RecordRange);
    g_seen = Seen{};
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(runner.m_error.m_status, 0);
    EXPECT_EQ(g_seen.code, 4000);
    // The recording handler leaves both operands: the pop takes the 1.
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{0, 1}));
}

int32_t PushSeven(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool)
{
    runner.PushInt(7);
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

int32_t TakeOne(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool)
{
    int32_t value = 0;
    runner.PopInt(value);
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

int32_t StopHere(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool)
{
    return ScriptRunnerImpl::RESULT_STOP;
}

// Pushes its result, then breaks a limit and answers "go on" all the same.
int32_t PushSevenThenFault(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool)
{
    runner.PushInt(7);
    runner.Fault("a limit broken by the handler");
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

int32_t Refuse(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool)
{
    return ScriptRunnerImpl::RESULT_UNKNOWN;
}

// A range code followed by pop_int_discard: the discard drops the
// handler's result, faults when there is none, and does not run after a
// stop or past the budget.
TEST(ScriptRunnerGroups, ARangeResultDroppedAtOnceKeepsEveryExit)
{
    struct Case {
        const char* name;
        ScriptRunnerImpl::RangeHandler handler;
        int32_t budget;
        int32_t status;
        std::vector<int32_t> stack;
    };
    const std::vector<Case> cases = {
        {"dropped", &PushSeven, 100, 0, {4}},
        {"nothing left to drop", &TakeOne, 100, 1, {}},
        {"stopped by the handler", &StopHere, 100, 0, {4}},
        // A status set by the handler stops the script before the discard.
        {"faulted by the handler", &PushSevenThenFault, 100, 1, {4, 7}},
        {"refused by the handler", &Refuse, 100, 2, {4}},
        {"budget for all four", &PushSeven, 4, 0, {4}},
        {"budget ends before the discard", &PushSeven, 2, 1, {4, 7}},
        {"budget ends after the discard", &PushSeven, 3, 1, {4}},
    };
    // The same exits for a code and for its folded form.
    for (const char* code : {"1005", "2005"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(code) + ": " + c.name);
            ScriptMachine machine;
            machine.m_archive.Add(1, std::string("push_int 4\n ") + code + " 0\n pop_int_discard\n return");
            ScriptRunnerImpl& runner = machine.Start();
            runner.SetRangeHandler(1000, c.handler);
            ASSERT_TRUE(machine.Run(1, {}, c.budget));
            EXPECT_EQ(runner.m_error.m_status, c.status);
            if (c.status == 0) {
                EXPECT_EQ(machine.IntStack(), c.stack);
            } else if (!c.stack.empty()) {
                EXPECT_EQ(
                    std::vector<int32_t>(runner.m_intStack.begin(), runner.m_intStack.begin() + c.stack.size()),
                    c.stack);
                EXPECT_EQ(runner.m_intStackSize, int32_t(c.stack.size()));
            }
        }
    }
}

// What ChargeSeven charges besides pushing 7.
uint64_t g_handlerCharge = 0;

int32_t ChargeSeven(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool)
{
    runner.Charge(g_handlerCharge);
    runner.PushInt(7);
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

// A handler's charge comes off the budget the main loop counts down: the
// four instructions with a charge of n run whole with a budget of 4 + n
// and stop with one less, the discard after the handler included. However
// large the charge, it never gives budget back.
TEST(ScriptRunnerGuards, AHandlersChargeComesOffTheLoopsBudget)
{
    struct Case {
        const char* name;
        uint64_t charge;
        int32_t budget;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"no charge", 0, 4, 0},
        {"charge covered", 3, 7, 0},
        {"charge one past", 3, 6, 1},
        {"charge ends the budget on the discard", 1, 4, 1},
        {"the largest charge", UINT64_MAX, 1000000, 1},
        {"a charge past the signed range", uint64_t(1) << 63, 1000000, 1},
        {"a charge past 32 bits", uint64_t(1) << 32, ScriptRunnerImpl::LOAD_SCRIPT_BUDGET, 1},
    };
    for (const char* code : {"1005", "2005"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(code) + ": " + c.name);
            ScriptMachine machine;
            machine.m_archive.Add(1, std::string("push_int 4\n ") + code + " 0\n pop_int_discard\n return");
            ScriptRunnerImpl& runner = machine.Start();
            runner.SetRangeHandler(1000, &ChargeSeven);
            g_handlerCharge = c.charge;
            ASSERT_TRUE(machine.Run(1, {}, c.budget));
            EXPECT_EQ(runner.m_error.m_status, c.status);
        }
    }
    g_handlerCharge = 0;
}

int32_t QueueOnItself(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool)
{
    runner.QueueComponentOp(1, 0x00050003, -1);
    runner.m_sendAfterRunMessage = 1;
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

TEST(ScriptRunnerFinish, ASelfTriggeringOpStopsAtDepthTen)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "1928\n return");
    ScriptRunnerImpl& runner = machine.Start();
    runner.SetRangeHandler(1900, &QueueOnItself);
    int32_t runs = 0;
    machine.m_host.m_onOp = [&](int32_t, int32_t, int32_t) {
        HookRequest request;
        request.m_args.push_back(tidemark::HookArg::Integer(1));
        if (runner.RunScript(request, 100)) {
            ++runs;
        }
    };
    ASSERT_TRUE(machine.Run(1));
    // Depths 1 to 9 ran; the op queued at depth 9 is dropped.
    EXPECT_EQ(runs, 9);
    EXPECT_EQ(machine.m_host.m_ops.size(), 9u);
    EXPECT_TRUE(runner.m_deferredOps.empty());
    EXPECT_EQ(machine.m_host.m_afterRunMessages, 10);
}

int32_t EnterMidScript(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool)
{
    HookRequest request;
    request.m_args.push_back(tidemark::HookArg::Integer(1));
    return runner.RunScript(request, 100) ? ScriptRunnerImpl::RESULT_UNKNOWN : ScriptRunnerImpl::RESULT_CONTINUE;
}

TEST(ScriptRunnerFinish, ARunEnteredMidScriptIsRefused)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "1928\n push_int 1\n return");
    ScriptRunnerImpl& runner = machine.Start();
    runner.SetRangeHandler(1900, &EnterMidScript);
    ASSERT_TRUE(machine.Run(1));
    EXPECT_EQ(runner.m_error.m_status, 0);
    EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{1});
}

TEST(ScriptRunnerFinish, TheQueueIsCapped)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "loop:\n 1928\n branch loop\n return");
    ScriptRunnerImpl& runner = machine.Start();
    runner.SetRangeHandler(1900, &QueueOnItself);
    ASSERT_TRUE(machine.Run(1, {}, 2000));
    EXPECT_EQ(machine.m_host.m_ops.size(), ScriptRunnerImpl::MAX_DEFERRED_OPS);
}

} // namespace
} // namespace zun

namespace zun {
namespace {

using scripttest::ScriptMachine;

// Interface 5: component 0 and 2 have load hooks, component 1 has none.
TEST(ScriptRunnerEntry, LoadHooksRunOncePerComponentInOrder)
{
    constexpr int32_t INTERFACES = 3;
    testcontent::ArchiveBuilder interfaces;
    for (int32_t file = 0; file < 3; ++file) {
        testcontent::IfNewerFields fields;
        if (file == 0) {
            fields.hooks[0] = {int32_t(7), int32_t(HookRequest::EVENT_SOURCE_ID)};
        } else if (file == 2) {
            fields.hooks[0] = {int32_t(8), std::string("x")};
        }
        interfaces.AddFile(5, file, testcontent::WriteIfNewer(fields));
    }
    testcontent::MemoryLoader loader;
    loader.AddArchive(INTERFACES, interfaces);
    loader.SetMasterIndexFromIndexes();
    int32_t error = 0;
    vmk::shared_ptr<tidemark::Xr4>* pSlot = loader.OpenArchive(INTERFACES, false, false, false, &error);
    ASSERT_NE(pSlot, nullptr);
    for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
        loader.Update();
    }
    tidemark::IfType::SetArchives(*pSlot, nullptr, nullptr, nullptr);

    ScriptMachine machine;
    // Each appends its digit to player variable 10 and keeps its argument.
    machine.m_archive.Add(7, ".locals 1 0\n .args 1 0\n push_varp 10\n push_int 10\n mul\n push_int 1\n add\n"
                             " pop_varp 10\n push_int_local 0\n pop_varp 11\n return");
    machine.m_archive.Add(8, ".locals 0 1\n .args 0 1\n push_varp 10\n push_int 10\n mul\n push_int 2\n add\n"
                             " pop_varp 10\n return");
    machine.Start();
    machine.m_pRunner->RunInterfaceLoadScripts(5);
    machine.m_pRunner->RunInterfaceLoadScripts(-1);
    EXPECT_EQ(machine.m_host.m_varps[10], 12);
    EXPECT_EQ(machine.m_host.m_varps[11], 5 << 16);
    tidemark::IfType::DropArchives();
}

} // namespace
} // namespace zun
