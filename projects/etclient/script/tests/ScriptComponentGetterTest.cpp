// The component getters in both forms (active component, id pushed last),
// the CRM view getters, the target mask and op texts, and the two mount
// getters.

#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "projects/etclient/script/tests/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>
#include <vector>

namespace zun {
namespace {

using namespace scripttest;
using tidemark::IfType;
using F = InterfaceFixture;

void Fill(IfType& c)
{
    c.m_resolvedX = 11;
    c.m_resolvedY = 12;
    c.m_resolvedWidth = 13;
    c.m_resolvedHeight = 14;
    c.m_hidden = true;
    c.m_scrollX = 21;
    c.m_scrollY = 22;
    c.m_text = "words";
    c.m_scrollWidth = 23;
    c.m_scrollHeight = 24;
    c.m_zoom = 25;
    c.m_xAngle = 26;
    c.m_zAngle = 27;
    c.m_yAngle = 28;
    c.m_transparency = 29;
    c.m_secondTransparency = 30;
    c.m_colour = 31;
    c.m_secondColour = 32;
    c.m_fillMode = 2;
    c.m_modelTransparency = true;
    c.m_arcStart = 33;
    c.m_arcEnd = 34;
    c.m_objectId = 35;
    c.m_objectCount = 36;
    c.m_name = "base";
    c.m_options = {"one", "", "three"};
}

struct GetterCase {
    int32_t code;
    std::vector<int32_t> ints;    // operands pushed before the id
    std::vector<int32_t> pushed;  // integer results
    std::vector<std::string> texts; // string results
};

TEST(ScriptComponentGetters, EveryGetterReadsInBothForms)
{
    const std::vector<GetterCase> cases = {
        {1500, {}, {11}, {}},       {1501, {}, {12}, {}},      {1502, {}, {13}, {}},      {1503, {}, {14}, {}},
        {1504, {}, {1}, {}},        {1505, {}, {F::LAYER}, {}}, {1600, {}, {21}, {}},     {1601, {}, {22}, {}},
        {1602, {}, {}, {"words"}},  {1603, {}, {23}, {}},      {1604, {}, {24}, {}},      {1605, {}, {25}, {}},
        {1606, {}, {26}, {}},       {1607, {}, {27}, {}},      {1608, {}, {28}, {}},      {1609, {}, {29}, {}},
        {1610, {}, {30}, {}},       {1611, {}, {31}, {}},      {1612, {}, {32}, {}},      {1613, {}, {2}, {}},
        {1614, {}, {1}, {}},        {1615, {}, {33}, {}},      {1616, {}, {34}, {}},      {1700, {}, {35}, {}},
        {1701, {}, {36}, {}},       {1800, {}, {63}, {}},      {1801, {1}, {}, {"one"}},  {1801, {2}, {}, {""}},
        {1801, {3}, {}, {"three"}}, {1801, {4}, {}, {""}},     {1801, {0}, {}, {""}},     {1801, {-1}, {}, {""}},
        {1801, {INT_MIN}, {}, {""}}, {1802, {}, {}, {"base"}},
    };
    for (const bool byId : {false, true}) {
        for (const GetterCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.code) + (byId ? " by id" : ""));
            F fixture;
            Fill(*F::Get(F::TEXT));
            const std::string script =
                byId ? Ints(c.ints) + Ints({F::TEXT}) + std::to_string(c.code + 1000) + "\n"
                     : Ints({F::TEXT}) + "201 0\npop_int_discard\n" + Ints(c.ints) + std::to_string(c.code) + "\n";
            ComponentMachine machine({script});
            machine.m_components.m_events[{F::TEXT, -1}] = 0x1F800;
            EXPECT_EQ(machine.Run(), 0);
            EXPECT_EQ(machine.IntStack(), c.pushed);
            EXPECT_EQ(machine.StringStack(), c.texts);
        }
    }
}

TEST(ScriptComponentGetters, SmallCases)
{
    F fixture;
    IfType& text = *F::Get(F::TEXT);
    text.m_objectCount = 9; // no object shown
    ComponentMachine machine({Ints({F::TEXT}) + "2701 0\n",
                              Ints({F::LAYER, 3, 0}) + "100 0\n1702 0\n",
                              Ints({F::TEXT}) + "2800 0\n",
                              Ints({F::LAYER}) + "2702 0\n" + Ints({F::TEXT}) + "2702 0\n" + Ints({-1}) + "2702 0\n2706 0\n"});
    ASSERT_EQ(machine.Run(1), 0);
    EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{0});
    ASSERT_EQ(machine.Run(2), 0);
    EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{0});
    // Without a server mask, the component's own.
    text.m_flags = 0x800 | 0x1;
    ASSERT_EQ(machine.Run(3), 0);
    EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{1});
    machine.m_components.m_mounted = {F::LAYER};
    ASSERT_EQ(machine.Run(4), 0);
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{1, 0, 0, -1}));
    machine.m_components.m_root = 7;
    ASSERT_EQ(machine.Run(4), 0);
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{1, 0, 0, 7}));
}

TEST(ScriptComponentGetters, NoComponentStopsAndUnknownCodesAreReported)
{
    struct Case {
        std::string script;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"1500 0\n", 1},
        {Ints({-1}) + "2500 0\n", 1},
        {Ints({F::GROUP << 16 | 99}) + "2602 0\n", 1},
        {Ints({INT_MAX}) + "2801 0\n", 1},
        {Ints({F::TEXT}) + "2702 0\n", 0}, // only the mounts are asked
        {Ints({F::TEXT}) + "201 0\n1506 0\n", 2},
        {Ints({F::TEXT}) + "201 0\n1703 0\n", 2},
        {Ints({F::TEXT}) + "2703 0\n", 2},
        {Ints({F::TEXT}) + "2899 0\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        F fixture;
        ComponentMachine machine({c.script});
        EXPECT_EQ(machine.Run(), c.status);
        EXPECT_EQ(machine.m_machine.m_host.m_reports.size(), c.status == 2 ? 1u : 0u);
    }
}

TEST(ScriptComponentGetters, CrmGettersNeedAView)
{
    struct Case {
        const char* name;
        int32_t component;
        bool withView;
        std::string call;
        int32_t status;
        std::vector<int32_t> pushed;
    };
    const std::vector<Case> cases = {
        {"response of a CRM component without a view", F::CRM, false, "1707 0\n", 0, {0}},
        {"by id it needs the view", F::CRM, false, Ints({F::CRM}) + "2707 0\n", 1, {}},
        {"response with a view still loading", F::CRM, true, Ints({F::CRM}) + "2707 0\n", 0, {0}},
        {"response of another type", F::TEXT, false, "1707 0\n", 1, {}},
        {"label without a view", F::CRM, false, Str("x") + "1708 0\n", 1, {}},
        {"text label of another type", F::TEXT, false, Str("x") + "1709 0\n", 1, {}},
        {"unknown label", F::CRM, true, Str("x") + "1708 0\n", 0, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F fixture;
        if (c.withView) {
            F::Get(c.component)->m_pCrmView = vmk::make_unique<tidemark::CRMViewHandler>();
        }
        ComponentMachine machine({Ints({c.component}) + "201 0\npop_int_discard\n" + c.call});
        EXPECT_EQ(machine.Run(), c.status);
        EXPECT_EQ(machine.IntStack(), c.pushed);
        EXPECT_TRUE(machine.m_machine.m_host.m_reports.empty());
    }
}

} // namespace
} // namespace zun

namespace zun {
namespace {

TEST(ScriptComponentGetters, CrmLabelsAnswerByTheirKind)
{
    F fixture;
    auto pView = vmk::make_unique<tidemark::CRMViewHandler>();
    const std::string json = R"({"message":{"behaviour":{"endpoint":"e"},"meta":{"count":12,"title":"Hi"}}})";
    ASSERT_EQ(pView->ReadDocument(json.data(), json.size()), CRMData::STATE_READY);
    F::Get(F::CRM)->m_pCrmView = std::move(pView);
    ComponentMachine machine({Str("count") + Ints({F::CRM}) + "2708 0\n" + Str("title") + Ints({F::CRM}) + "2708 0\n" +
                              Str("count") + Ints({F::CRM}) + "2709 0\n" + Str("title") + Ints({F::CRM}) + "2709 0\n" +
                              Str("none") + Ints({F::CRM}) + "2709 0\n"});
    ASSERT_EQ(machine.Run(), 0);
    EXPECT_EQ(machine.IntStack(), (std::vector<int32_t>{12, -1}));
    EXPECT_EQ(machine.StringStack(), (std::vector<std::string>{"", "Hi", ""}));
}

} // namespace
} // namespace zun
