// Dynamic components and the finds: creation in order, replacement, the
// refused creations and deletions that change nothing, and which active
// slot the operand picks.

#include "projects/etclient/script/tests/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace zun {
namespace {

using namespace scripttest;
using tidemark::IfType;
using F = InterfaceFixture;

std::string Create(int32_t parent, int32_t type, int32_t index, int32_t operand = 0)
{
    return Ints({parent, type, index}) + "100 " + std::to_string(operand) + "\n";
}

// The parent's children as their types, -1 for an empty entry.
std::vector<int32_t> ChildTypes(int32_t parent)
{
    std::vector<int32_t> types;
    for (const IfType::Ptr& pChild : F::Get(parent)->m_dynamicChildren) {
        types.push_back(pChild != nullptr ? pChild->m_type : -1);
    }
    return types;
}

struct CreateCase {
    const char* name;
    std::string script;
    int32_t status;
    std::vector<int32_t> children; // types under the layer
};

TEST(ScriptComponentCreate, SequencesLeaveTheListsTheyShould)
{
    const std::vector<CreateCase> cases = {
        {"in order", Create(F::LAYER, 3, 0) + Create(F::LAYER, 4, 1) + Create(F::LAYER, 5, 2), 0, {3, 4, 5}},
        {"again at 1 replaces it and cuts the list",
         Create(F::LAYER, 3, 0) + Create(F::LAYER, 4, 1) + Create(F::LAYER, 5, 2) + Create(F::LAYER, 6, 1), 0, {3, 6}},
        {"a gap is refused", Create(F::LAYER, 3, 0) + Create(F::LAYER, 4, 1) + Create(F::LAYER, 5, 3), 1, {3, 4}},
        {"no layers", Create(F::LAYER, 3, 0) + Create(F::LAYER, 0, 1), 1, {3}},
        {"a huge index changes nothing", Create(F::LAYER, 3, 0) + Create(F::LAYER, 4, INT_MAX), 1, {3}},
        {"a negative index changes nothing", Create(F::LAYER, 3, 0) + Create(F::LAYER, 4, -1), 1, {3}},
        {"past the cap", Create(F::LAYER, 3, ScriptRunnerImpl::MAX_DYNAMIC_CHILDREN), 1, {}},
        {"no parent", Create(F::GROUP << 16 | 40, 3, 0) + Create(-1, 3, 0) + Create(INT_MAX, 3, 0), 1, {}},
        {"deleting keeps the entry, then the next index is a gap",
         Create(F::LAYER, 3, 0) + Create(F::LAYER, 4, 1) + "101 0\n" + Create(F::LAYER, 5, 2), 1, {3, -1}},
        {"deleting twice is harmless", Create(F::LAYER, 3, 0) + "101 0\n101 0\n", 0, {-1}},
        {"delete all", Create(F::LAYER, 3, 0) + Create(F::LAYER, 4, 1) + Ints({F::LAYER}) + "102 0\n", 0, {}},
        {"delete all without a parent", Create(F::LAYER, 3, 0) + Ints({-1}) + "102 0\n", 1, {3}},
        {"deleting a static component", Ints({F::TEXT}) + "201 0\npop_int_discard\n101 0\n", 1, {}},
        {"deleting with no active component", "101 0\n", 1, {}},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.name);
        F fixture;
        ComponentMachine machine({c.script});
        EXPECT_EQ(machine.Run(), c.status);
        EXPECT_EQ(ChildTypes(F::LAYER), c.children);
        EXPECT_TRUE(machine.m_machine.m_host.m_reports.empty());
    }
}

TEST(ScriptComponentCreate, ANewComponentIsADynamicChildOfItsParent)
{
    F fixture;
    ComponentMachine machine({Create(F::LAYER, 4, 0) + Create(F::LAYER, 6, 1, 1)});
    ASSERT_EQ(machine.Run(), 0);
    const IfType::Ptr pFirst = F::Get(F::LAYER)->m_dynamicChildren[0];
    const IfType::Ptr pSecond = F::Get(F::LAYER)->m_dynamicChildren[1];
    // Operand 1 picks only the second slot.
    EXPECT_EQ(machine.Runner().m_activeComponent, pFirst);
    EXPECT_EQ(machine.Runner().m_activeComponent2, pSecond);
    EXPECT_TRUE(pSecond->m_isNewFormat);
    EXPECT_EQ(pSecond->m_id, F::LAYER);
    EXPECT_EQ(pSecond->m_subId, 1);
    EXPECT_EQ(pSecond->m_layer, F::LAYER);
    EXPECT_FALSE(pSecond->m_isOverlay);
    const std::vector<std::pair<int32_t, int32_t>> parent(2, {F::LAYER, -1});
    EXPECT_EQ(machine.m_components.m_invalidated, parent);
}

TEST(ScriptComponentCreate, ADeletedComponentStaysWithTheActiveSlot)
{
    F fixture;
    ComponentMachine machine({Create(F::LAYER, 3, 0) + "101 0\n", Ints({F::LAYER, 0}) + "200 0\n"});
    ASSERT_EQ(machine.Run(1), 0);
    ASSERT_NE(machine.Runner().m_activeComponent, nullptr);
    EXPECT_EQ(machine.Runner().m_activeComponent->m_subId, 0);
    // A later script still finds nothing at the entry.
    ASSERT_EQ(machine.Run(2), 0);
    EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{0});
}

TEST(ScriptComponentCreate, OverlayComponentsTakeChildrenBySlot)
{
    F fixture;
    ComponentMachine machine({Ints({4, 3, 0}) + "103 0\n" + Ints({4, 5, 1}) + "103 0\n" + Ints({4, 1}) + "203 1\n" +
                              Ints({9, 3, 0}) + "103 0\n"});
    // Overlay roots carry their slot as their id.
    const IfType::Ptr pRoot = vmk::make_shared<IfType>(4);
    machine.m_components.m_overlays[4] = pRoot;
    EXPECT_EQ(machine.Run(), 1); // slot 9 is not in use
    ASSERT_EQ(pRoot->m_dynamicChildren.size(), 2u);
    EXPECT_TRUE(pRoot->m_dynamicChildren[1]->m_isOverlay);
    EXPECT_EQ(pRoot->m_dynamicChildren[1]->m_layer, 4);
    EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{1});
    EXPECT_EQ(machine.Runner().m_activeComponent2, pRoot->m_dynamicChildren[1]);

    ComponentMachine remove({"101 0\n" + Ints({4}) + "104 0\n"});
    remove.m_components.m_overlays[4] = pRoot;
    remove.Runner().m_activeComponent = pRoot->m_dynamicChildren[0];
    EXPECT_EQ(remove.Run(), 0);
    EXPECT_TRUE(pRoot->m_dynamicChildren.empty());
}

struct FindCase {
    const char* name;
    std::string script;
    std::vector<int32_t> pushed;
    int32_t active; // combined id of the first slot afterwards, -1 none
};

TEST(ScriptComponentCreate, FindsPushOneValueAndPickTheComponent)
{
    const std::vector<FindCase> cases = {
        {"201 existing", Ints({F::TEXT}) + "201 0\n", {1}, F::TEXT},
        {"201 missing", Ints({F::GROUP << 16 | 300}) + "201 0\n", {0}, -1},
        {"201 negative", Ints({-1}) + "201 0\n", {0}, -1},
        {"201 beyond the table", Ints({INT_MAX}) + "201 0\n", {0}, -1},
        {"200 with sub id -1", Ints({F::TEXT, -1}) + "200 0\n", {0}, -1},
        {"200 of a missing child", Ints({F::LAYER, 0}) + "200 0\n", {0}, -1},
        {"200 of a child", Create(F::LAYER, 3, 0, 1) + Ints({F::LAYER, 0}) + "200 0\n", {1}, F::LAYER},
        {"202 of an unused slot", Ints({3}) + "202 0\n", {0}, -1},
        {"a failed find keeps the last", Ints({F::TEXT}) + "201 0\n" + Ints({-1}) + "201 0\n", {1, 0}, F::TEXT},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        F fixture;
        ComponentMachine machine({c.script});
        EXPECT_EQ(machine.Run(), 0);
        EXPECT_EQ(machine.IntStack(), c.pushed);
        const IfType::Ptr& pActive = machine.Runner().m_activeComponent;
        EXPECT_EQ(pActive != nullptr ? pActive->m_id : -1, c.active);
    }
}

TEST(ScriptComponentCreate, AFoundComponentIsWhatLaterSettersChange)
{
    F fixture;
    ComponentMachine machine({Ints({F::TEXT}) + "201 1\npop_int_discard\n" + Str("changed") + "1112 1\n"});
    ASSERT_EQ(machine.Run(), 0);
    EXPECT_EQ(F::Get(F::TEXT)->m_text, "changed");
    EXPECT_EQ(machine.Runner().m_activeComponent, nullptr);
}

} // namespace
} // namespace zun
