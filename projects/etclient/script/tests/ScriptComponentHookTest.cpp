// Ops and op keys, drag settings, hooks with their signatures and transmit
// lists, and the two triggers (resize hooks queued one level deeper, ops
// queued for after the script).

#include "projects/etclient/script/tests/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace zun {
namespace {

using namespace scripttest;
using tidemark::IfType;
using F = InterfaceFixture;

const tidemark::IfOpKeyTable::Slot& OpKeys(int32_t id, int32_t op)
{
    return F::Get(id)->m_pOpKeys->m_slots[size_t(op - 1)];
}

TEST(ScriptComponentMenu, OpTextsDragAndNames)
{
    F fixture;
    ComponentMachine machine({Select(F::TEXT) + Ints({4}) + Str("Take") + "1300 0\n" + Ints({11}) + Str("No") +
                              "1300 0\n" + Ints({0}) + Str("No") + "1300 0\n" + Str("Base") + "1305 0\n" + Str("Use") +
                              "1306 0\n" + Ints({F::LAYER, -1}) + "1301 0\n" + Ints({1}) + "1302 0\n" + Ints({7}) +
                              "1303 0\n" + Ints({9}) + "1304 0\n" + Ints({1}) + "1308 0\n" + Ints({1}) + "1309 0\n",
                              Select(F::TEXT) + "1307 0\n" + Ints({F::LAYER, 3}) + "1301 0\n"});
    ASSERT_EQ(machine.Run(1), 0);
    const IfType& text = *F::Get(F::TEXT);
    EXPECT_EQ(text.m_options, (vmk::vector<vmk::string>{"", "", "", "Take"}));
    EXPECT_EQ(text.m_name, "Base");
    EXPECT_EQ(text.m_targetVerb, "Use");
    EXPECT_EQ(text.m_dragParent.lock(), F::Get(F::LAYER));
    EXPECT_TRUE(text.m_dragInPlace);
    EXPECT_EQ(text.m_dragDeadZone, 7);
    EXPECT_EQ(text.m_dragDeadTime, 9);
    EXPECT_TRUE(text.m_minimenuFlag);
    EXPECT_TRUE(text.m_anyGroupWheel);
    EXPECT_TRUE(machine.m_components.m_invalidated.empty());
    // Clearing the ops; a drag parent that is not there clears it.
    ASSERT_EQ(machine.Run(2), 0);
    EXPECT_TRUE(text.m_options.empty());
    EXPECT_EQ(text.m_dragParent.lock(), nullptr);
}

TEST(ScriptComponentMenu, OpKeysKeepTheirPairsUpToTheFirstNegativeKey)
{
    F fixture;
    ComponentMachine machine({Select(F::TEXT) + Ints({2, 13, 0, 27, 1, -1, 0, 40, 0, 0, 0}) + "1350 0\n" +
                                  Ints({5, -1, 7, 1, 1, 1, 1, 1, 1, 1, 1}) + "1350 0\n" + Ints({300, 258}) + "1351 0\n",
                              Ints({3, 65, 2, F::TEXT}) + "2350 0\n"});
    ASSERT_EQ(machine.Run(1), 0);
    EXPECT_EQ(OpKeys(F::TEXT, 2).m_keys, (vmk::vector<int32_t>{13, 27}));
    EXPECT_EQ(OpKeys(F::TEXT, 2).m_modifiers, (vmk::vector<int32_t>{0, 1}));
    // A negative first key leaves the single pair (0, 0).
    EXPECT_EQ(OpKeys(F::TEXT, 5).m_keys, (vmk::vector<int32_t>{0}));
    EXPECT_EQ(OpKeys(F::TEXT, 5).m_modifiers, (vmk::vector<int32_t>{0}));
    // Low 8 bits, on the target op.
    EXPECT_EQ(OpKeys(F::TEXT, 11).m_keys, (vmk::vector<int32_t>{44}));
    EXPECT_EQ(OpKeys(F::TEXT, 11).m_modifiers, (vmk::vector<int32_t>{2}));
    EXPECT_TRUE(F::Get(F::TEXT)->m_hasOpKeys);
    ASSERT_EQ(machine.Run(2), 0);
    EXPECT_EQ(OpKeys(F::TEXT, 3).m_keys, (vmk::vector<int32_t>{65}));
    EXPECT_EQ(OpKeys(F::TEXT, 3).m_modifiers, (vmk::vector<int32_t>{2}));
}

TEST(ScriptComponentMenu, RatesAndHoldsNeedOpKeysAndAnOpInRange)
{
    struct Case {
        const char* name;
        std::string script;
        bool withKeys;
        int32_t status;
    };
    const std::string keys = Ints({1, 13, 0, -1, 0, 0, 0, 0, 0, 0, 0}) + "1350 0\n";
    const std::vector<Case> cases = {
        {"rate before any key", Ints({3, 5, 10}) + "1352 0\n", false, 1},
        {"target rate before any key", Ints({10, 5}) + "1353 0\n", false, 1},
        {"hold before any key", Ints({3}) + "1354 0\n", false, 1},
        {"rate of op 0", Ints({0, 5, 10}) + "1352 0\n", true, 1},
        {"rate of op 11", Ints({11, 5, 10}) + "1352 0\n", true, 1},
        {"hold of op -1", Ints({-1}) + "1354 0\n", true, 1},
        {"keys of op 11", Ints({11, 13, 0, -1, 0, 0, 0, 0, 0, 0, 0}) + "1350 0\n", true, 1},
        {"rate", Ints({3, 5, 10}) + "1352 0\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F fixture;
        ComponentMachine machine({Select(F::TEXT) + (c.withKeys ? keys : "") + c.script});
        EXPECT_EQ(machine.Run(), c.status);
        EXPECT_TRUE(machine.m_machine.m_host.m_reports.empty());
    }

    F fixture;
    ComponentMachine machine(
        {Select(F::TEXT) + keys + Ints({3, 5, 10}) + "1352 0\n" + Ints({10, 5}) + "1353 0\n" + Ints({4}) + "1354 0\n1355 0\n"});
    ASSERT_EQ(machine.Run(), 0);
    EXPECT_EQ(OpKeys(F::TEXT, 3).m_repeatInterval, 5);
    EXPECT_EQ(OpKeys(F::TEXT, 3).m_firstRepeatDelay, 10);
    EXPECT_EQ(OpKeys(F::TEXT, 11).m_repeatInterval, 5);
    EXPECT_EQ(OpKeys(F::TEXT, 11).m_firstRepeatDelay, 10);
    EXPECT_EQ(F::Get(F::TEXT)->m_opKeyNextTimes[3], INT_MAX);
    EXPECT_EQ(F::Get(F::TEXT)->m_opKeyNextTimes[10], INT_MAX);
    EXPECT_EQ(F::Get(F::TEXT)->m_opKeyNextTimes[0], 0);
}

TEST(ScriptComponentHooks, SignaturesShapeTheHook)
{
    F fixture;
    ComponentMachine machine({
        Select(F::TEXT) + Ints({300, 5}) + Str("abc") + Str("is") + "1400 0\n" + // script, int, string
            Ints({301, 9, 1, 2, 3, 3}) + Str("iY") + "1407 0\n" +               // with a variable list
            Ints({302}) + Str("") + "1408 0\n",                                    // no arguments
        Select(F::TEXT) + Ints({303, 8}) + Str("i") + "1407 0\n" + Ints({-1}) + Str("") + "1400 0\n",
    });
    ASSERT_EQ(machine.Run(1), 0);
    IfType& text = *F::Get(F::TEXT);
    const tidemark::HookList& press = text.GetHook(1400);
    ASSERT_EQ(press.size(), 3u);
    EXPECT_EQ(press[0].m_int, 300);
    EXPECT_EQ(press[1].m_int, 5);
    EXPECT_TRUE(press[1].IsInteger());
    EXPECT_EQ(press[2].m_string, "abc");
    EXPECT_TRUE(press[2].IsString());
    EXPECT_EQ(text.m_triggers[IfType::TRIGGER_VARIABLES], (vmk::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(text.GetHook(1407).size(), 2u);
    EXPECT_EQ(text.GetHook(1407)[1].m_int, 9);
    ASSERT_EQ(text.GetHook(1408).size(), 1u);
    EXPECT_EQ(text.GetHook(1408)[0].m_int, 302);
    EXPECT_TRUE(text.m_hasHooks);
    EXPECT_TRUE(machine.IntStack().empty());

    // Without "Y" the list empties; -1 empties the hook.
    text.m_hasHooks = false;
    ASSERT_EQ(machine.Run(2), 0);
    EXPECT_TRUE(text.m_triggers[IfType::TRIGGER_VARIABLES].empty());
    EXPECT_TRUE(press.empty());
    EXPECT_TRUE(text.m_hasHooks);
}

TEST(ScriptComponentHooks, MalformedCallsKeepTheHook)
{
    struct Case {
        const char* name;
        std::string call;
    };
    const std::string longSignature(1200, 'i');
    const std::vector<Case> cases = {
        {"a list on a hook without one", Ints({400, 1, 1}) + Str("Y") + "1400 0\n"},
        {"a count beyond the stack", Ints({400, 1, INT_MAX}) + Str("Y") + "1407 0\n"},
        {"a count above what was pushed", Ints({400, 1, 2, 5}) + Str("Y") + "1407 0\n"},
        {"more integers than pushed", Ints({400, 1}) + Str("iii") + "1400 0\n"},
        {"more strings than pushed", Ints({400}) + Str("ss") + "1400 0\n"},
        {"a signature longer than the stacks", Ints({400}) + Str(longSignature) + "1400 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F fixture;
        IfType& text = *F::Get(F::TEXT);
        text.GetHook(1400) = {tidemark::HookArg::Integer(77)};
        text.GetHook(1407) = {tidemark::HookArg::Integer(78)};
        text.m_triggers.Edit(IfType::TRIGGER_VARIABLES) = {6};
        ComponentMachine machine({Select(F::TEXT) + c.call});
        EXPECT_EQ(machine.Run(), 1);
        EXPECT_EQ(text.GetHook(1400).size(), 1u);
        EXPECT_EQ(text.GetHook(1400)[0].m_int, 77);
        EXPECT_EQ(text.GetHook(1407)[0].m_int, 78);
        EXPECT_EQ(text.m_triggers[IfType::TRIGGER_VARIABLES], vmk::vector<int32_t>{6});
    }
}

TEST(ScriptComponentHooks, ByIdFormsAndUnknownCodes)
{
    F fixture;
    ComponentMachine machine({Ints({500, 1}) + Str("i") + Ints({F::MODEL}) + "2427 0\n", Select(F::MODEL) + "1413 0\n",
                              Select(F::MODEL) + "1435 0\n"});
    ASSERT_EQ(machine.Run(1), 0);
    EXPECT_EQ(F::Get(F::MODEL)->GetHook(1427).size(), 2u);
    EXPECT_EQ(machine.Run(2), 2);
    EXPECT_EQ(machine.Run(3), 2);
}

// An integer argument that still carries a text from an earlier use.
tidemark::HookArg StaleTextInteger()
{
    tidemark::HookArg arg = tidemark::HookArg::Integer(5);
    arg.m_string = "stale";
    return arg;
}

TEST(ScriptComponentTriggers, ResizeHooksQueueOneLevelDeeper)
{
    F fixture;
    IfType& model = *F::Get(F::MODEL);
    model.GetHook(1427) = {tidemark::HookArg::Integer(600), StaleTextInteger(),
                           tidemark::HookArg::String("text")};
    ComponentMachine machine({Select(F::MODEL) + "1927 0\n", Ints({F::MODEL}) + "2927 0\n" + Ints({1}),
                              Select(F::TEXT) + "1927 0\n" + Ints({1}), Ints({-1}) + "2927 0\n"});
    ASSERT_EQ(machine.Run(1, 9), 0);
    ASSERT_EQ(machine.m_components.m_requests.size(), 1u);
    const HookRequest& request = machine.m_components.m_requests[0];
    EXPECT_EQ(request.m_hookDepth, 10);
    EXPECT_EQ(request.m_pSource, F::Get(F::MODEL));
    ASSERT_EQ(request.m_args.size(), 3u);
    EXPECT_EQ(request.m_args[0].m_int, 600);
    EXPECT_TRUE(request.m_args[1].m_string.empty());
    EXPECT_EQ(request.m_args[2].m_string, "text");
    // The request at depth 10 never runs; were a script at that depth to
    // ask, the call is refused and the id stays on the stack.
    machine.Run(2, 10);
    EXPECT_EQ(machine.m_components.m_requests.size(), 1u);
    ScriptRunnerImpl& runner = machine.Runner();
    runner.m_error.Clear();
    runner.m_intStackSize = 0;
    runner.PushInt(F::MODEL);
    runner.m_hookDepth = ScriptRunnerImpl::MAX_HOOK_DEPTH;
    const ClientScript script;
    EXPECT_EQ(runner.DispatchOpRange(2927, script, false), ScriptRunnerImpl::RESULT_STOP);
    EXPECT_EQ(runner.m_error.m_status, 1);
    EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{F::MODEL});
    EXPECT_EQ(machine.m_components.m_requests.size(), 1u);
    runner.m_hookDepth = 0;
    // No resize hook: the script ends quietly.
    EXPECT_EQ(machine.Run(3), 0);
    EXPECT_TRUE(machine.IntStack().empty());
    EXPECT_EQ(machine.Run(4), 1);
    // A full list refuses.
    machine.m_components.m_requestCap = 1;
    EXPECT_EQ(machine.Run(1), 1);
}

TEST(ScriptComponentTriggers, QueuedOpsRunAfterTheScriptInOrder)
{
    F fixture;
    ComponentMachine machine({Select(F::TEXT) + Ints({3}) + "1928 0\n" + Ints({F::LAYER, -1, 5}) + "2928 0\n" +
                                  Ints({7}) + "pop_int_discard\n",
                              Ints({0}) + "1928 0\n", Ints({11}) + "1928 0\n", Ints({2}) + "1928 1\n",
                              Ints({F::LAYER, 4, 2}) + "2928 0\n"});
    std::vector<int32_t> stackAtOps;
    machine.m_machine.m_host.m_onOp = [&](int32_t, int32_t, int32_t) {
        stackAtOps.push_back(machine.Runner().IsRunning() ? 1 : 0);
    };
    ASSERT_EQ(machine.Run(1), 0);
    using Op = std::tuple<int32_t, int32_t, int32_t>;
    EXPECT_EQ(machine.m_machine.m_host.m_ops, (std::vector<Op>{{F::TEXT, -1, 3}, {F::LAYER, -1, 5}}));
    EXPECT_EQ(stackAtOps, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(machine.Run(2), 1);
    EXPECT_EQ(machine.Run(3), 1);
    // No component: the second slot is empty, and no child 4 exists.
    EXPECT_EQ(machine.Run(4), 1);
    EXPECT_EQ(machine.Run(5), 1);
    EXPECT_EQ(machine.m_machine.m_host.m_ops.size(), 2u);
    EXPECT_TRUE(machine.m_machine.m_host.m_reports.empty());
}

} // namespace
} // namespace zun
