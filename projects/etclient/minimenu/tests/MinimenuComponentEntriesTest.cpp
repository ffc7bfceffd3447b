#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/minimenu/tests/MinimenuTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using minimenutest::FakeMinimenuHost;
using tidemark::IfType;

constexpr int32_t EVENT_ITEM_OPS = 1 << 30;
constexpr int32_t EVENT_ITEM_USE = int32_t(1u << 31);
constexpr int32_t COMPONENT = 0x00200005;

class MinimenuComponentEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pMenu = std::make_unique<Minimenu>(m_host, nullptr, nullptr, false);
        m_pMenu->Clear();
    }
    // A 4 x 2 grid with the item in slot 5 (row 1, column 1).
    vmk::shared_ptr<IfType> MakeGrid()
    {
        auto pGrid = vmk::make_shared<IfType>(COMPONENT);
        pGrid->m_type = tidemark::IfTypes::INVENTORY;
        pGrid->m_width = 4;
        pGrid->m_height = 2;
        pGrid->m_slotGapX = 10;
        pGrid->m_slotGapY = 4;
        pGrid->m_inventoryIds.assign(8, 0);
        pGrid->m_inventoryIds[5] = 1234 + 1;
        m_host.m_itemId = 1234;
        m_host.m_item.m_name = "Rune";
        m_host.m_item.m_ops = {"Eat", "Wield", "Rub", "", ""};
        m_host.m_item.m_defaultOp = 2;
        return pGrid;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < m_pMenu->GetEntryCount(); ++i) {
            const MinimenuEntry& entry = m_pMenu->GetEntry(i);
            lines.push_back(std::string(entry.option) + ":" + std::to_string(entry.action) + ":" +
                            std::to_string(entry.flags));
        }
        return lines;
    }

    FakeMinimenuHost m_host;
    std::unique_ptr<Minimenu> m_pMenu;
};

TEST_F(MinimenuComponentEntriesTest, TheDefaultInventoryOpComesLastAndFlagged)
{
    const vmk::shared_ptr<IfType> pGrid = MakeGrid();
    m_host.m_events = EVENT_ITEM_OPS | EVENT_ITEM_USE;
    m_pMenu->SetDefaultInvOps(true);
    m_pMenu->SetExtendedEntries(true);
    // Slot 5 lies at (42, 36) to (74, 68).
    m_pMenu->AddComponentEntries(pGrid, 42 + 3, 36 + 3);
    EXPECT_EQ(m_host.m_menuSlot, 5);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Drop:37:0", "Use:38:0", "Wield:34:0", "Eat:33:0", "Rub:35:1",
                                                 "Examine:1005:0"}));
    const MinimenuEntry& top = m_pMenu->GetEntry(4);
    EXPECT_EQ(top.param0, 5);
    EXPECT_EQ(top.param1, COMPONENT);
    EXPECT_EQ(top.identifier, 1234);
    EXPECT_EQ(top.target, "<col=ff9040>Rune");
    EXPECT_EQ(top.subjectKind, MinimenuSubject::KIND_COMPONENT);
    EXPECT_EQ(top.GetComponent(), pGrid);

    m_pMenu->SortEntries();
    EXPECT_EQ(m_pMenu->GetEntry(m_pMenu->GetDefaultEntryIndex()).action, 35);
    EXPECT_TRUE(m_pMenu->IsDefaultEntryFlagged());

    // Without default ops the ops come 2, 1, 0 and none is flagged.
    m_pMenu->Clear();
    m_pMenu->SetDefaultInvOps(false);
    m_pMenu->AddComponentEntries(pGrid, 50, 40);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Drop:37:0", "Use:38:0", "Rub:35:0", "Wield:34:0", "Eat:33:0",
                                                 "Examine:1005:0"}));
    // Between slots or on an empty slot: nothing.
    m_pMenu->Clear();
    m_pMenu->AddComponentEntries(pGrid, 40, 40);
    m_pMenu->AddComponentEntries(pGrid, 3, 3);
    EXPECT_EQ(m_pMenu->GetEntryCount(), 0);
}

TEST_F(MinimenuComponentEntriesTest, UseItemModeOffersUseOnEveryOtherSlot)
{
    const vmk::shared_ptr<IfType> pGrid = MakeGrid();
    m_host.m_events = EVENT_ITEM_OPS;
    m_host.m_selected = MinimenuSelectedItem{true, COMPONENT, 2, "Knife"};
    m_pMenu->AddComponentEntries(pGrid, 50, 40);
    ASSERT_EQ(m_pMenu->GetEntryCount(), 1);
    EXPECT_EQ(m_pMenu->GetEntry(0).action, Minimenu::CODE_USE_ON_ITEM);
    EXPECT_EQ(m_pMenu->GetEntry(0).target, "Knife -> <col=ff9040>Rune");

    m_pMenu->Clear();
    m_host.m_selected.m_slot = 5;
    m_pMenu->AddComponentEntries(pGrid, 50, 40);
    EXPECT_EQ(m_pMenu->GetEntryCount(), 0);
}

TEST_F(MinimenuComponentEntriesTest, ButtonsByType)
{
    struct Case {
        int32_t buttonType;
        bool continuePending;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {IfType::BUTTON_OK, false, {"Ok:24:0"}},
        {IfType::BUTTON_CLOSE, false, {"Close:26:0"}},
        {IfType::BUTTON_SELECT, false, {"Ok:28:0"}},
        {IfType::BUTTON_SELECT_OTHER, false, {"Ok:29:0"}},
        {IfType::BUTTON_CONTINUE, false, {"Ok:30:0"}},
        {IfType::BUTTON_CONTINUE, true, {}},
    };
    for (const Case& c : cases) {
        m_pMenu->Clear();
        auto pButton = vmk::make_shared<IfType>(COMPONENT);
        pButton->m_buttonType = c.buttonType;
        m_host.m_continuePending = c.continuePending;
        m_pMenu->AddComponentEntries(pButton, 0, 0);
        EXPECT_EQ(Lines(), c.lines) << c.buttonType;
    }
}

TEST_F(MinimenuComponentEntriesTest, ANewerComponentOffersItsOpsTargetAndContinue)
{
    auto pComponent = vmk::make_shared<IfType>(COMPONENT);
    pComponent->m_isNewFormat = true;
    pComponent->m_subId = 3;
    pComponent->m_name = "Bank";
    pComponent->m_options = {" Deposit\t", "", "Hidden", "", "", "", "Tenth?"};
    pComponent->m_targetVerb = "Cast";
    pComponent->m_minimenuFlag = true;
    // Ops 1 and 7 offered (bits 1 and 7), a target bit, continue.
    m_host.m_events = (1 << 1) | (1 << 7) | (1 << 11) | 1;
    m_pMenu->AddComponentEntries(pComponent, 0, 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Tenth?:1007:0", "Cast:25:0", "Deposit:57:2", "Continue:30:0"}));
    EXPECT_EQ(m_pMenu->GetEntry(2).param0, 3);
    EXPECT_EQ(m_pMenu->GetEntry(2).identifier, 1);
    EXPECT_EQ(m_pMenu->GetEntry(2).target, "Bank");

    // In target mode only the target line, when the component takes targets.
    m_pMenu->Clear();
    m_pMenu->EnterTargetMode(0x00300001, -1, 0x20, -1);
    m_pMenu->SetTargetTexts("Cast", "Fire");
    m_host.m_events = 1 << 21;
    m_pMenu->AddComponentEntries(pComponent, 0, 0);
    ASSERT_EQ(m_pMenu->GetEntryCount(), 1);
    EXPECT_EQ(m_pMenu->GetEntry(0).action, 58);
    EXPECT_EQ(m_pMenu->GetEntry(0).target, "Fire -> Bank");
}

} // namespace
} // namespace zun
