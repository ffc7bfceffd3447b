#include "projects/etclient/script/ClientScript.h"
#include "projects/etclient/script/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace zun {
namespace {

using testscript::Assemble;
using testscript::Bytes;
using testscript::ScriptImage;
using testscript::Write;

vmk::shared_ptr<ClientScript> DecodeBytes(const Bytes& bytes, const char** pWhy = nullptr)
{
    CheckedPacket packet(bytes.data(), bytes.size());
    return DecodeClientScript(packet, pWhy);
}

TEST(ClientScriptDecode, ReadsNameOperandsCountsAndSwitchTables)
{
    ScriptImage image = Assemble(R"(
        .name caf\xc3\xa9
        .locals 3 2
        .args 2 1
        .switch 0 5:five 7:seven
        .switch 1 -1:five
        push_string ""
        push_string "a\xc3\xa9b"
        pop_int_discard 255
        0 -7
        switch 0
        4000 255
        five:
        return
        seven:
        21
    )");
    image.name = "caf\xc3\xa9";
    // A later case with an equal key replaces the earlier one.
    image.switches[0].emplace_back(5, 1);
    const vmk::shared_ptr<ClientScript> pScript = DecodeBytes(Write(image));
    ASSERT_NE(pScript, nullptr);
    const ClientScript& script = *pScript;
    EXPECT_EQ(script.m_name, "caf\xc3\xa9");
    ASSERT_EQ(script.GetInstructionCount(), 8);
    EXPECT_EQ(script.m_codes, (vmk::vector<int32_t>{3, 3, 38, 0, 60, 4000, 21, 21}));
    EXPECT_EQ(script.m_intOperands, (vmk::vector<int32_t>{0, 0, 255, -7, 0, 255, 0, 0}));
    EXPECT_EQ(script.m_stringOperands[0], "");
    EXPECT_EQ(script.m_stringOperands[1], "a\xc3\xa9" "b");
    EXPECT_EQ(script.m_intLocalCount, 3);
    EXPECT_EQ(script.m_stringLocalCount, 2);
    EXPECT_EQ(script.m_intArgumentCount, 2);
    EXPECT_EQ(script.m_stringArgumentCount, 1);
    int32_t offset = 0;
    ASSERT_TRUE(script.FindSwitch(0, 5, offset));
    EXPECT_EQ(offset, 1);
    ASSERT_TRUE(script.FindSwitch(0, 7, offset));
    EXPECT_EQ(offset, 2);
    ASSERT_TRUE(script.FindSwitch(1, -1, offset));
    EXPECT_FALSE(script.FindSwitch(1, 5, offset));
}

TEST(ClientScriptDecode, EmptySwitchBlockDecodesWithoutTables)
{
    const vmk::shared_ptr<ClientScript> pScript = DecodeBytes(testscript::AssembleBytes("return"));
    ASSERT_NE(pScript, nullptr);
    EXPECT_TRUE(pScript->m_switches.empty());
}

// Every fault of the file rejects it, whatever else it holds.
TEST(ClientScriptDecode, RejectsFilesOutsideTheFormat)
{
    struct Case {
        const char* what;
        std::function<void(ScriptImage&)> change;
    };
    const std::vector<Case> cases = {
        {"L beyond the file", [](ScriptImage& s) { s.switchLength = 60000; }},
        {"L of 0", [](ScriptImage& s) { s.switchLength = 0; }},
        {"trailer cut short", [](ScriptImage& s) { s.truncate = 1; }},
        {"name without its 0", [](ScriptImage& s) { s.terminateName = false; s.instructions.clear(); s.declaredCount = 0; }},
        {"more instructions than declared", [](ScriptImage& s) { s.declaredCount = 1; }},
        {"fewer instructions than declared", [](ScriptImage& s) { s.declaredCount = 3; }},
        {"a negative count", [](ScriptImage& s) { s.declaredCount = -1; }},
        {"a huge count", [](ScriptImage& s) { s.declaredCount = 0x7FFFFFFF; }},
        {"a table past L", [](ScriptImage& s) { s.tableCount = 2; }},
        {"int arguments above locals", [](ScriptImage& s) { s.intArgs = 2; s.intLocals = 1; }},
        {"string arguments above locals", [](ScriptImage& s) { s.stringArgs = 1; }},
    };
    for (const Case& c : cases) {
        ScriptImage image = Assemble(".switch 0 1:end\n switch 0\n end:\n return");
        c.change(image);
        const Bytes bytes = Write(image);
        const char* why = nullptr;
        EXPECT_EQ(DecodeBytes(bytes, &why), nullptr) << c.what;
        EXPECT_NE(why, nullptr) << c.what;
    }
    // An instruction whose int32 operand runs into the trailer: the
    // stream holds its code and two bytes.
    ScriptImage over;
    over.declaredCount = 1;
    Bytes overBytes = Write(over);
    overBytes.insert(overBytes.begin() + 5, {0, 0, 0, 1});
    EXPECT_EQ(DecodeBytes(overBytes), nullptr);
    // Short files of every length.
    const Bytes good = testscript::AssembleBytes("push_int 1\n return");
    for (size_t size = 0; size < good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(DecodeBytes(cut), nullptr) << size;
    }
}

TEST(ClientScriptCache, KeepsThe128MostRecentAndFetchesAgainAfterEviction)
{
    scripttest::ScriptMachine machine;
    for (int32_t id = 0; id < 130; ++id) {
        machine.m_archive.Add(id, ".name s" + std::to_string(id) + "\n return");
    }
    machine.Start();
    ClientScriptCache& cache = *machine.m_pCache;
    for (int32_t id = 0; id < 128; ++id) {
        ASSERT_NE(cache.GetClientScript(id), nullptr) << id;
    }
    // Script 0 used again: script 1 is now the least recent.
    const vmk::shared_ptr<ClientScript> pFirst = cache.GetClientScript(0);
    ASSERT_NE(cache.GetClientScript(128), nullptr);
    EXPECT_EQ(cache.GetCount(), 128u);
    const vmk::vector<uint64_t> keys = cache.GetKeysByRecency();
    EXPECT_EQ(keys.front(), ClientScriptCache::ScriptKey(128));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ClientScriptCache::ScriptKey(1)), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ClientScriptCache::ScriptKey(0)), 1);
    // The evicted script decodes again as a new object; the cached one is
    // shared.
    EXPECT_EQ(cache.GetClientScript(0), pFirst);
    const vmk::shared_ptr<ClientScript> pAgain = cache.GetClientScript(1);
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(pAgain->m_name, "s1");
    EXPECT_EQ(cache.GetClientScript(999), nullptr);
}

TEST(ClientScriptCache, AScriptNotLoadedYetIsAbsentThenReady)
{
    scripttest::ScriptMachine machine;
    machine.m_archive.Add(5, "return");
    machine.m_archive.Loader().SetImmediate(false);
    machine.Start();
    machine.m_archive.Loader().Update(); // the index
    EXPECT_EQ(machine.m_pCache->GetClientScript(5), nullptr);
    EXPECT_EQ(machine.m_pCache->GetCount(), 0u);
    machine.m_archive.Loader().Update();
    EXPECT_NE(machine.m_pCache->GetClientScript(5), nullptr);
}

TEST(ClientScriptCache, ScriptIdsAndTriggerKeysNeverShareAnEntry)
{
    scripttest::ScriptMachine machine;
    machine.m_archive.Add(65536, ".name by_id\n return");
    machine.m_archive.AddTrigger(1, ".name trigger_one\n return");
    machine.m_archive.AddTrigger(-502, ".name trigger_minus\n return");
    machine.m_archive.Add(7, ".name bad\n return");
    machine.m_archive.AddBytes(8, Bytes{1, 2, 3});
    machine.Start();
    ClientScriptCache& cache = *machine.m_pCache;
    const vmk::shared_ptr<ClientScript> pTrigger = cache.GetTriggerScript(1, 1);
    ASSERT_NE(pTrigger, nullptr);
    const vmk::shared_ptr<ClientScript> pById = cache.GetClientScript(65536);
    ASSERT_NE(pById, nullptr);
    EXPECT_EQ(pById->m_name, "by_id");
    EXPECT_EQ(cache.GetTriggerScript(1, 1)->m_name, "trigger_one");
    EXPECT_TRUE(pTrigger->m_isTrigger);
    EXPECT_FALSE(pById->m_isTrigger);

    const vmk::shared_ptr<ClientScript> pMinus = cache.GetTriggerScript(-502, 10);
    ASSERT_NE(pMinus, nullptr);
    EXPECT_EQ(pMinus->m_name, "trigger_minus");
    EXPECT_EQ(pMinus->m_triggerKind, 10);
    EXPECT_EQ(pMinus->m_id, int64_t(-502) * 65536);
    // Keys beyond 32 bits name no group.
    EXPECT_EQ(cache.GetTriggerScript(int64_t(1) << 32 | 1, 1), nullptr);
    // A malformed file is absent and not cached.
    EXPECT_EQ(cache.GetClientScript(8), nullptr);
    EXPECT_EQ(cache.GetClientScript(8), nullptr);
    EXPECT_EQ(cache.GetCount(), 3u);
}

} // namespace
} // namespace zun
