// The client's script ranges for texts, enums, objects and string arrays,
// run from assembled scripts on the client's own runner.

#include "libs/constants/Language.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/state/ClientVarValues.h"
#include "projects/etclient/tests/ScriptRangeHarness.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace zun::script_range_test {
namespace {

using testcontent::ConfigArchive;
using testcontent::ConfigRecord;

struct TextCase {
    std::string lines;
    std::vector<std::string> strings;
    std::vector<int32_t> ints;
    int32_t status = 0;
};

class ScriptTextRangesTest : public ScriptRangeHarness {
protected:
    void RunCases(const std::vector<TextCase>& cases)
    {
        std::vector<int32_t> ids;
        for (const TextCase& c : cases) {
            ids.push_back(Add(c.lines));
        }
        Start();
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(Run(ids[i]), cases[i].status) << cases[i].lines;
            if (cases[i].status == 0) {
                EXPECT_EQ(Strings(), cases[i].strings) << cases[i].lines;
                EXPECT_EQ(Ints(), cases[i].ints) << cases[i].lines;
            }
        }
    }
};

TEST_F(ScriptTextRangesTest, TextOperationsGiveTheirResults)
{
    RunCases({
        {S("Level ") + I(5) + Op(4100), {"Level 5"}, {}},
        {S("a") + S("b") + Op(4101), {"ab"}, {}},
        {S("x") + I(0) + Op(4102), {"x+0"}, {}},
        {S("x") + I(-3) + Op(4102), {"x-3"}, {}},
        {S("ÀBC Œ") + Op(4103), {"àbc œ"}, {}},
        {S("straße ÿ") + Op(4122), {"STRAßE Ÿ"}, {}},
        // Ω has no cp1252 byte.
        {S("") + I(937) + Op(4112) + Op(4103), {"?"}, {}},
        {I(-7) + Op(4106), {"-7"}, {}},
        {S("abc") + S("abd") + Op(4107), {}, {-1}},
        {S("ab") + S("abc") + Op(4107), {}, {-1}},
        {S("abc") + S("abc") + Op(4107), {}, {0}},
        // Bytes compare unsigned: é (0xC3 0xA9) after z.
        {S("é") + S("z") + Op(4107), {}, {1}},
        {S("s") + S("t") + I(1) + Op(4110), {"s"}, {}},
        {S("s") + S("t") + I(0) + Op(4110), {"t"}, {}},
        {S("<a>") + Op(4111), {"<lt>a<gt>"}, {}},
        {S("") + I(8364) + Op(4112) + I(0x10041) + Op(4112), {"€A"}, {}},
        {I(32) + Op(4113) + I(127) + Op(4113) + I(8364) + Op(4113) + I(352) + Op(4113), {}, {1, 0, 1, 0}},
        {I('7') + Op(4114) + I('_') + Op(4114) + I('q') + Op(4115) + I('7') + Op(4115) + I('7') + Op(4116),
         {},
         {1, 0, 1, 0, 1}},
        {S("héllo") + Op(4117), {}, {5}},
        {S("héllo") + I(1) + I(3) + Op(4118), {"él"}, {}},
        {S("<col=ff0000>Red</col> text") + Op(4119) + S("a<b") + Op(4119) + S("a>b") + Op(4119),
         {"Red text", "a", "ab"},
         {}},
        {S("éa") + I(97) + Op(4120) + S("") + I(97) + Op(4120), {}, {2, -1}},
        {S("hello hello") + S("llo") + I(3) + Op(4121), {}, {8}},
        {S("hello hello") + S("he") + I(0) + Op(4121), {}, {0}},
        {S("héllo") + S("l") + I(0) + Op(4121), {}, {2}},
        {S("héllo") + S("x") + I(0) + Op(4121), {}, {-1}},
    });
}

// Bounds from scripts outside the text never read past it.
TEST_F(ScriptTextRangesTest, WildPositionsStayInsideTheText)
{
    RunCases({
        {S("héllo") + I(-5) + I(100) + Op(4118), {"héllo"}, {}},
        {S("héllo") + I(4) + I(2) + Op(4118), {""}, {}},
        {S("héllo") + I(INT_MIN) + I(INT_MAX) + Op(4118), {"héllo"}, {}},
        {S("héllo") + I(9) + I(12) + Op(4118), {""}, {}},
        // An empty text found at the end: the number of characters.
        {S("hello hello") + S("") + I(11) + Op(4121), {}, {11}},
        {S("héllo") + S("") + I(6) + Op(4121), {}, {5}},
        {S("hello") + S("lo") + I(-1) + Op(4121), {}, {-1}},
        {S("hello") + S("lo") + I(INT_MAX) + Op(4121), {}, {-1}},
    });
}

// Texts from outside (here a script argument) may hold sequences cut short
// or stray continuation bytes: they are walked without reading past them.
TEST_F(ScriptTextRangesTest, CutSequencesAreOneCharacterThatEndsTheText)
{
    struct Case {
        std::string text;
        std::string text2;
        std::string lines;
        std::vector<std::string> strings;
        std::vector<int32_t> ints;
    };
    const std::string load = "push_string_local 0\n";
    const std::string load2 = "push_string_local 1\n";
    const std::vector<Case> cases = {
        {"a\xC3", "", load + Op(4117), {}, {2}},
        {"\xE2\x82", "", load + Op(4117), {}, {1}},
        {"\xA9\xA9", "", load + Op(4117), {}, {2}},
        {"a\xE2\x82", "", load + I(0) + I(9) + Op(4118), {"a\xE2\x82"}, {}},
        {"a\xE2\x82", "", load + I(1) + I(2) + Op(4118), {"\xE2\x82"}, {}},
        {"a\xC3", "", load + I(99) + Op(4120), {}, {-1}},
        // A match that starts inside a character counts that character.
        {"\xC3\xA9" "a", "\xA9" "a", load + load2 + I(1) + Op(4121), {}, {1}},
        {"a\xC3", "", load + Op(4103), {"a"}, {}},
        {"ab\xE2", "", load + Op(4119) + load + Op(4111), {"ab\xE2", "ab\xE2"}, {}},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        ids.push_back(Add(".locals 0 2\n .args 0 2\n" + c.lines));
    }
    Start();
    for (size_t i = 0; i < cases.size(); ++i) {
        HookRequest request;
        request.m_args.push_back(tidemark::HookArg::Integer(ids[i]));
        request.m_args.push_back(tidemark::HookArg::String(vmk::string(cases[i].text)));
        request.m_args.push_back(tidemark::HookArg::String(vmk::string(cases[i].text2)));
        ASSERT_TRUE(Runner().RunScript(request, ScriptRunnerImpl::HOOK_BUDGET));
        EXPECT_EQ(Runner().m_error.m_status, 0) << i;
        EXPECT_EQ(Strings(), cases[i].strings) << i;
        EXPECT_EQ(Ints(), cases[i].ints) << i;
    }
}

TEST_F(ScriptTextRangesTest, TheDateFollowsTheLanguage)
{
    const char* pOldZone = std::getenv("TZ");
    const std::string oldZone = pOldZone != nullptr ? pOldZone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const int32_t date = Add(I(0) + Op(4104) + I(365) + Op(4104));
    Start();
    EXPECT_EQ(Run(date), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"27-Feb-2002", "27-Feb-2003"}));
    m_pClient->GetConfig().SetLanguage(Language::PORTUGUESE);
    EXPECT_EQ(Run(date), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"27/02/02", "27/02/03"}));
    if (pOldZone != nullptr) {
        setenv("TZ", oldZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(ScriptTextRangesTest, GenderedTextNeedsTheLocalPlayerAndFontsAnswerZeroWithoutAFont)
{
    const int32_t gendered = Add(S("his") + S("her") + Op(4105));
    const int32_t measured = Add(S("some text") + I(100) + I(3) + Op(4108) + S("x") + I(100) + I(3) + Op(4109));
    Start();
    EXPECT_EQ(Run(gendered), 1) << "no local player";
    m_pClient->GetEntities().SetLocalPlayer(m_pClient->CreatePlayer(1));
    EXPECT_EQ(Run(gendered), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"his"}));
    m_pClient->GetLocalPlayer()->m_appearance = vmk::make_shared<PlayerAppearance>();
    m_pClient->GetLocalPlayer()->m_appearance->m_female = true;
    EXPECT_EQ(Run(gendered), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"her"}));

    EXPECT_EQ(Run(measured), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{0, 0}));
}

TEST_F(ScriptTextRangesTest, CodesOutsideTheRangesStopWithStatusTwo)
{
    RunCases({
        {Op(4123), {}, {}, 2},
        {Op(4199), {}, {}, 2},
        {I(1) + Op(3401), {}, {}, 2},
        {Op(4214), {}, {}, 2},
        {Op(7410), {}, {}, 2},
    });
}

class ScriptConfigRangesTest : public ScriptTextRangesTest {
protected:
    void TearDown() override
    {
        tidemark::EnumType::SetProvider(nullptr);
        tidemark::ObjType::SetProvider(nullptr, nullptr, false, nullptr);
    }
};

TEST_F(ScriptConfigRangesTest, EnumsAnswerTypedLookups)
{
    testcontent::EnumFields text;
    text.keyType = 'i';
    text.valueType = 's';
    text.defaultString = "none";
    text.stringEntries = {{5, "five"}, {5, "second five"}, {7, "seven"}};
    testcontent::EnumFields numbers;
    numbers.keyType = 'i';
    numbers.valueType = 'i';
    numbers.defaultInt = -9;
    numbers.intEntries = {{1, 10}};
    ConfigArchive archive;
    archive.Add(tidemark::ConfigGroups::ENUM, 1, ConfigRecord(text));
    archive.Add(tidemark::ConfigGroups::ENUM, 2, ConfigRecord(numbers));
    tidemark::EnumType::SetProvider(archive.OpenLoaded());
    RunCases({
        {I('i') + I('s') + I(1) + I(5) + Op(3408) + I('i') + I('s') + I(1) + I(6) + Op(3408), {"five", "none"}, {}},
        // The script's value type is not the table's: 0, no text.
        {I('i') + I('i') + I(1) + I(5) + Op(3408), {}, {0}},
        {I('s') + I('s') + I(1) + I(5) + Op(3408), {"null"}, {}},
        {I('i') + I('i') + I(2) + I(1) + Op(3408) + I('i') + I('i') + I(2) + I(3) + Op(3408), {}, {10, -9}},
        // An integer table has no texts: its default text.
        {I(1) + I(7) + Op(3400) + I(2) + I(1) + Op(3400), {"seven", "null"}, {}},
        {I(1) + Op(3411) + I(2) + Op(3411) + I(99) + Op(3411), {}, {3, 1, 0}},
    });
}

TEST_F(ScriptConfigRangesTest, ObjectsAnswerTheirFieldsAndNeutralValuesForMissingIds)
{
    testcontent::ObjFields plain;
    plain.name = "Rune";
    plain.cost = 250;
    plain.groundActions[0] = "Take";
    plain.inventoryActions[1] = "Wield";
    plain.defaultInventoryAction = 1;
    plain.noteLinkId = 2;
    plain.markerLinkId = 4;
    plain.members = true;
    testcontent::ObjFields noted;
    noted.noteLinkId = 1;
    noted.noteTemplateId = 3;
    testcontent::ObjFields templateRecord;
    templateRecord.name = "Note";
    templateRecord.stackable = true;
    testcontent::ObjFields marker;
    marker.markerLinkId = 1;
    marker.markerTemplateId = 3;
    ConfigArchive archive;
    archive.Add(tidemark::ConfigGroups::OBJ, 1, ConfigRecord(plain));
    archive.Add(tidemark::ConfigGroups::OBJ, 2, ConfigRecord(noted));
    archive.Add(tidemark::ConfigGroups::OBJ, 3, ConfigRecord(templateRecord));
    archive.Add(tidemark::ConfigGroups::OBJ, 4, ConfigRecord(marker));
    tidemark::ObjType::SetProvider(archive.OpenLoaded(), nullptr, true, nullptr);
    RunCases({
        {I(1) + Op(4200) + I(1) + I(1) + Op(4201) + I(1) + I(2) + Op(4202) + I(1) + I(0) + Op(4201) + I(1) + I(6) +
             Op(4202),
         {"Rune", "Take", "Wield", "", ""},
         {}},
        {I(1) + Op(4203) + I(1) + Op(4204) + I(1) + Op(4207) + I(1) + Op(4213), {}, {250, 0, 1, 2}},
        {I(1) + Op(4205) + I(2) + Op(4205) + I(2) + Op(4206) + I(1) + Op(4206), {}, {2, 2, 1, 1}},
        {I(1) + Op(4208) + I(4) + Op(4209) + I(4) + Op(4208), {}, {4, 1, 4}},
        // The default options end with "Drop", option 5.
        {I(3) + Op(4204) + I(3) + Op(4213), {}, {1, 5}},
        // Ids without a record: empty text, 0, the id itself, -1.
        {I(-1) + Op(4200) + I(99) + I(1) + Op(4201) + I(99) + Op(4203) + I(99) + Op(4205) + I(-4) + Op(4209) +
             I(99) + Op(4213),
         {"", ""},
         {0, 99, -4, -1}},
    });
}

TEST_F(ScriptConfigRangesTest, TheItemSearchListsNamesInOrderAndRefusesTooManyMatches)
{
    ConfigArchive archive;
    const std::vector<std::string> names = {"Zeta sword", "alpha Sword", "Shield", "Sword", "sword"};
    for (size_t i = 0; i < names.size(); ++i) {
        testcontent::ObjFields fields;
        fields.name = names[i];
        fields.listed = i != 4;
        archive.Add(tidemark::ConfigGroups::OBJ, int32_t(i), ConfigRecord(fields));
    }
    // A noted form is never listed.
    testcontent::ObjFields noted;
    noted.noteLinkId = 3;
    noted.noteTemplateId = 2;
    archive.Add(tidemark::ConfigGroups::OBJ, 5, ConfigRecord(noted));
    // 251 more that an empty query matches.
    for (int32_t id = 6; id < 6 + 251; ++id) {
        testcontent::ObjFields fields;
        fields.name = "Filler";
        archive.Add(tidemark::ConfigGroups::OBJ, id, ConfigRecord(fields));
    }
    tidemark::ObjType::SetProvider(archive.OpenLoaded(), nullptr, true, nullptr);
    const std::string fourNext = Op(4211) + Op(4211) + Op(4211) + Op(4211);
    RunCases({
        // Names as the records give them, byte order: capitals first.
        {S("SWORD") + I(1) + Op(4210) + fourNext + Op(4212) + Op(4211), {}, {3, 3, 0, 1, -1, 3}},
        {S("sword") + I(0) + Op(4210) + Op(4211) + Op(4211) + Op(4211) + Op(4211) + Op(4211),
         {},
         {4, 3, 0, 1, 4, -1}},
        {S("") + I(0) + Op(4210) + Op(4211), {}, {-1, -1}},
        {S("nothing") + I(0) + Op(4210) + Op(4211), {}, {0, -1}},
    });
}

TEST_F(ScriptTextRangesTest, StringArraysAreEditedInTheClientsStore)
{
    testing_support::TemporaryDirectory directory;
    ClientVarValues::Layout layout;
    layout.m_arrayFlags = {0, 0};
    const int32_t edits = Add(S("a") + I(0) + Op(7400) + S("a") + I(0) + Op(7400) + S("b") + I(0) + Op(7401) +
                              S("b") + I(0) + Op(7401) + I(0) + Op(7407) + S("c") + I(0) + I(1) + Op(7402) +
                              I(0) + I(1) + Op(7406) + I(0) + I(-1) + Op(7406) + S("B") + I(0) + I(3) + Op(7403) +
                              S("b") + I(0) + I(0) + Op(7408) + S("B") + I(0) + I(0) + Op(7408) + S("a") + I(0) +
                              Op(7404) + I(0) + Op(7407) + I(0) + I(0) + Op(7405) + I(0) + Op(7407) + I(1) + Op(7407));
    const int32_t cleared = Add(I(0) + Op(7409) + I(0) + Op(7407));
    const int32_t missing = Add(I(2) + I(0) + Op(7405));
    const int32_t negative = Add(S("x") + I(-1) + Op(7400));
    Start();
    m_pClient->GetVariables().SetClientVars(
        vmk::make_unique<ClientVarValues>(layout, FilePath(directory.Path().c_str()), "test"));
    ASSERT_EQ(Run(edits), 0);
    // a a b; c inserted at 1: a c a b; B replaces b; the a's go: c B; c goes.
    EXPECT_EQ(Ints(), (std::vector<int32_t>{3, 0, 1, 2, 1, 0}));
    EXPECT_EQ(Strings(), (std::vector<std::string>{"c", ""}));
    EXPECT_EQ(Run(cleared), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{0}));
    EXPECT_EQ(Run(missing), 2);
    EXPECT_EQ(Ints(), std::vector<int32_t>{}) << "both integers popped";
    EXPECT_EQ(Run(negative), 2);
}

TEST_F(ScriptTextRangesTest, AFullStringArrayStopsTheScript)
{
    testing_support::TemporaryDirectory directory;
    ClientVarValues::Layout layout;
    layout.m_arrayFlags = {0};
    const int32_t add = Add(S("more") + I(0) + Op(7400));
    const int32_t addUnique = Add(S("x0") + I(0) + Op(7401) + S("new") + I(0) + Op(7401));
    Start();
    m_pClient->GetVariables().SetClientVars(
        vmk::make_unique<ClientVarValues>(layout, FilePath(directory.Path().c_str()), "test"));
    StringArray& array = *m_pClient->GetClientVars()->GetStringArray(0);
    for (int32_t i = 0; i < StringArray::MAX_SIZE; ++i) {
        array.Add(vmk::string("x" + std::to_string(i)));
    }
    EXPECT_EQ(Run(add), 1);
    EXPECT_EQ(Run(addUnique), 1) << "an equal string is no addition; a new one is";
    EXPECT_EQ(array.Size(), StringArray::MAX_SIZE);
}

} // namespace
} // namespace zun::script_range_test
