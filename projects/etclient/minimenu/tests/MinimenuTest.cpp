#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/minimenu/tests/MinimenuTestSupport.h"
#include "tests/support/content/TestBitmapFont.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace zun {
namespace {

using minimenutest::FakeMinimenuHost;
using Touch = tidemark::TouchInputController;

vmk::shared_ptr<tidemark::PixFont> LoadTestFont()
{
    auto pFont = vmk::make_shared<tidemark::PixFont>();
    SpriteSheet sheet;
    const bool ok = pFont->DecodeMetrics(testcontent::TestFontMetrics()) &&
                    sheet.Decode(testcontent::TestFontSheet()) && pFont->SetGlyphs(sheet);
    return ok ? pFont : vmk::shared_ptr<tidemark::PixFont>();
}

vmk::shared_ptr<Minimenu::SpriteSet> MakeCrossSprites(int32_t count)
{
    auto pSet = vmk::make_shared<Minimenu::SpriteSet>();
    for (int32_t i = 0; i < count; ++i) {
        pSet->push_back(vmk::make_shared<tidemark::Sprite32>(16, 16));
    }
    return pSet;
}

MinimenuSubject Subject(int32_t kind, std::string_view target = {}, int64_t typecode = -1)
{
    MinimenuSubject subject;
    subject.m_kind = kind;
    subject.m_target.assign(target);
    subject.m_typecode = typecode;
    return subject;
}

class MinimenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pFont = LoadTestFont();
        ASSERT_NE(m_pFont, nullptr);
        m_pMenu = std::make_unique<Minimenu>(m_host, m_pFont, MakeCrossSprites(8), false);
    }
    void Add(int32_t action, std::string_view option = "Op", int32_t flags = 0)
    {
        ASSERT_TRUE(m_pMenu->AddEntry(option, Subject(MinimenuSubject::KIND_NPC), 1, 2, action, 7, flags));
    }
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < m_pMenu->GetEntryCount(); ++i) {
            codes.push_back(m_pMenu->GetEntry(i).action);
        }
        return codes;
    }
    // A long press at the pointer, with the touch held (mobile layout).
    void OpenAt(int32_t x, int32_t y)
    {
        m_host.m_touch.m_largeLayout = 1;
        m_host.m_touch.m_activeTouches = 1;
        m_host.m_pointerX = x;
        m_host.m_pointerY = y;
        m_host.m_touch.m_state = Touch::STATE_MENU_HELD;
        m_pMenu->Update();
    }

    FakeMinimenuHost m_host;
    vmk::shared_ptr<tidemark::PixFont> m_pFont;
    std::unique_ptr<Minimenu> m_pMenu;
};

TEST_F(MinimenuTest, AnEmptyMenuHasNoDefaultAndResetLeavesOnlyCancel)
{
    EXPECT_EQ(m_pMenu->GetDefaultEntryIndex(), -1);
    EXPECT_EQ(m_pMenu->GetLastEntryIndexOrZero(), 0);
    EXPECT_EQ(m_pMenu->GetEntryText(-1), "");

    Add(3);
    Add(9);
    m_pMenu->Reset();
    ASSERT_EQ(m_pMenu->GetEntryCount(), 1);
    const MinimenuEntry& cancel = m_pMenu->GetEntry(0);
    EXPECT_EQ(cancel.option, "Cancel");
    EXPECT_EQ(cancel.action, Minimenu::CODE_CANCEL);
    EXPECT_EQ(cancel.param0, -1);
    EXPECT_EQ(cancel.param1, -1);
    EXPECT_EQ(cancel.identifier, -1);
    EXPECT_EQ(cancel.subjectTypecode, -1);

    // Executing it hands "Cancel" over and shows no cross.
    const int32_t frameBefore = m_pMenu->GetClickFrame();
    m_pMenu->ExecuteEntry(cancel, 10, 20);
    ASSERT_EQ(m_host.m_actions.size(), 1u);
    EXPECT_EQ(m_host.m_actions[0].m_action, Minimenu::CODE_CANCEL);
    EXPECT_EQ(m_pMenu->GetClickFrame(), frameBefore);
}

TEST_F(MinimenuTest, SortingSinksCodesAboveAThousandAndKeepsEachGroupsOrder)
{
    struct Case {
        std::vector<int32_t> added;
        std::vector<int32_t> sorted;
    };
    const Case cases[] = {
        {{3, 1002, 9}, {1002, 3, 9}},
        {{3, 2009, 1002, 5}, {2009, 1002, 3, 5}},
        {{1006, 23, 1007, 57}, {1006, 1007, 23, 57}},
        // 1000 belongs to neither group and holds its place.
        {{1000, 1001, 999}, {1000, 1001, 999}},
        {{1001, 5, 1000, 1002, 6}, {1001, 5, 1000, 1002, 6}},
    };
    for (const Case& c : cases) {
        m_pMenu->Clear();
        for (int32_t code : c.added) {
            Add(code);
        }
        m_pMenu->SortEntries();
        EXPECT_EQ(Codes(), c.sorted);
        EXPECT_EQ(m_pMenu->GetDefaultEntryIndex(), int32_t(c.sorted.size()) - 1);
    }
}

// The order the sort must give: adjacent swaps of a low code (up to 999)
// below a high one (1001 on) until none is left, as the menu has always
// sorted. Returns the entries' old positions in their new order.
std::vector<int32_t> OrderByAdjacentSwaps(const std::vector<int32_t>& codes)
{
    std::vector<std::pair<int32_t, int32_t>> items;
    for (size_t i = 0; i < codes.size(); ++i) {
        items.push_back({codes[i], int32_t(i)});
    }
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            if (items[i].first <= 999 && items[i + 1].first >= 1001) {
                std::swap(items[i], items[i + 1]);
                swapped = true;
            }
        }
    }
    std::vector<int32_t> order;
    for (const auto& item : items) {
        order.push_back(item.second);
    }
    return order;
}

TEST_F(MinimenuTest, SortingGivesTheOrderOfAdjacentSwapsOnRandomTables)
{
    // Codes from a few values so that equal codes, 1000 stops and long runs
    // occur; the identifiers (old positions) tell equal codes apart.
    const int32_t values[] = {3, 9, 23, 57, 999, 1000, 1001, 1002, 1006, 2009, -1};
    std::mt19937 random(75);
    for (int32_t round = 0; round < 200; ++round) {
        const int32_t count =
            round < 100 ? int32_t(random() % 12) : int32_t(random() % uint32_t(Minimenu::MAX_ENTRIES) + 1);
        m_pMenu->Clear();
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < count; ++i) {
            codes.push_back(values[random() % std::size(values)]);
            ASSERT_TRUE(m_pMenu->AddEntry("Op", Subject(MinimenuSubject::KIND_NPC), 0, 0, codes.back(), i, 0));
        }
        m_pMenu->SortEntries();
        std::vector<int32_t> got;
        for (int32_t i = 0; i < m_pMenu->GetEntryCount(); ++i) {
            got.push_back(m_pMenu->GetEntry(i).identifier);
        }
        ASSERT_EQ(got, OrderByAdjacentSwaps(codes)) << "round " << round << ", " << count << " entries";
    }
}

TEST_F(MinimenuTest, EntriesStopAtFiveHundredAndWhileTheMenuIsOpen)
{
    m_pMenu->Clear();
    for (int32_t i = 0; i < Minimenu::MAX_ENTRIES; ++i) {
        Add(3);
    }
    EXPECT_FALSE(m_pMenu->AddEntry("Over", Subject(0), 0, 0, 3, 0, 0));
    EXPECT_EQ(m_pMenu->GetEntryCount(), Minimenu::MAX_ENTRIES);

    m_pMenu->Reset();
    OpenAt(100, 100);
    ASSERT_TRUE(m_pMenu->IsOpen());
    EXPECT_FALSE(m_pMenu->AddEntry("Late", Subject(0), 0, 0, 3, 0, 0));
}

TEST_F(MinimenuTest, PlayerOptionsTakeSlotsOneToEightAndNullEmptiesASlot)
{
    m_pMenu->SetPlayerOption(1, "Follow", 1);
    m_pMenu->SetPlayerOption(3, "Trade", 1);
    m_pMenu->SetPlayerOption(3, "NULL", 0);
    m_pMenu->SetPlayerOption(9, "Ignored", 1);
    m_pMenu->SetPlayerOption(0, "Ignored", 1);
    EXPECT_EQ(m_pMenu->GetPlayerOption(1), "Follow");
    EXPECT_FALSE(m_pMenu->IsPlayerOptionLow(1));
    EXPECT_EQ(m_pMenu->GetPlayerOption(3), "");
    EXPECT_TRUE(m_pMenu->IsPlayerOptionLow(3));
    EXPECT_EQ(m_pMenu->GetPlayerOption(9), "");
    EXPECT_EQ(m_pMenu->GetPlayerOptionCode(1), 44);
    EXPECT_EQ(m_pMenu->GetPlayerOptionCode(8), 51);

    m_pMenu->ClearPlayerOptions();
    EXPECT_EQ(m_pMenu->GetPlayerOption(1), "");
    EXPECT_FALSE(m_pMenu->IsPlayerOptionLow(3));
}

TEST_F(MinimenuTest, RebasingMovesWorldEntriesAndDropsThoseWhoseTileLeftTheArea)
{
    using tidemark::TypeCode;
    m_pMenu->Clear();
    const int64_t locAt50 = int64_t(TypeCode::MakeLoc(50, 60, 2, false, 1234, 1));
    const int64_t objAt5 = int64_t(TypeCode::Make(5, 60, 0, TypeCode::KIND_OBJECT, false, 99));
    ASSERT_TRUE(m_pMenu->AddEntry("Walk here", Subject(MinimenuSubject::KIND_TILE), 300, 200, 23, 0, 0));
    ASSERT_TRUE(m_pMenu->AddEntry("Take", Subject(MinimenuSubject::KIND_OBJECT, "", objAt5), 5, 60, 20, 99, 0));
    ASSERT_TRUE(m_pMenu->AddEntry("Open", Subject(MinimenuSubject::KIND_LOC, "", locAt50), 50, 60, 3, 1234, 0));
    ASSERT_TRUE(m_pMenu->AddEntry("Talk", Subject(MinimenuSubject::KIND_NPC), 50, 60, 9, 4, 0));

    m_pMenu->RebaseTileEntries(8, -8);

    // The object at x 5 would now be at -3: it is dropped.
    ASSERT_EQ(m_pMenu->GetEntryCount(), 3);
    const MinimenuEntry& walk = m_pMenu->GetEntry(0);
    EXPECT_EQ(walk.action, 23);
    EXPECT_EQ(walk.param0, 300); // a screen position, never moved
    EXPECT_EQ(walk.param1, 200);
    const MinimenuEntry& loc = m_pMenu->GetEntry(1);
    EXPECT_EQ(loc.action, 3);
    EXPECT_EQ(loc.param0, 42);
    EXPECT_EQ(loc.param1, 68);
    EXPECT_EQ(TypeCode::GetX(uint64_t(loc.subjectTypecode)), 42);
    EXPECT_EQ(TypeCode::GetZ(uint64_t(loc.subjectTypecode)), 68);
    EXPECT_EQ(TypeCode::GetLevel(uint64_t(loc.subjectTypecode)), 2);
    EXPECT_EQ(TypeCode::GetId(uint64_t(loc.subjectTypecode)), 1234);
    EXPECT_EQ(TypeCode::GetLayer(uint64_t(loc.subjectTypecode)), 1);
    // NPC entries follow their NPC, not a tile.
    EXPECT_EQ(m_pMenu->GetEntry(2).param0, 50);
}

TEST_F(MinimenuTest, ExtraOptionsKeepDescendingKeysAndACapPerCategory)
{
    m_pMenu->SetExtraOption(0, 5, "Five", 50);
    m_pMenu->SetExtraOption(0, 9, "Nine", 90);
    m_pMenu->SetExtraOption(0, 5, "Five again", 51);
    m_pMenu->SetExtraOption(7, 1, "No category", 0);
    const Minimenu::ExtraOptions* pOptions = m_pMenu->GetExtraOptions(0);
    ASSERT_NE(pOptions, nullptr);
    ASSERT_EQ(pOptions->size(), 2u);
    EXPECT_EQ(pOptions->begin()->first, 9);
    EXPECT_EQ(pOptions->at(5).m_text, "Five again");
    EXPECT_EQ(pOptions->at(5).m_value, 51);
    EXPECT_EQ(m_pMenu->GetExtraOptions(7), nullptr);

    for (int32_t key = 100; key < 100 + 2 * Minimenu::MAX_EXTRA_OPTIONS; ++key) {
        m_pMenu->SetExtraOption(1, key, "Many", key);
    }
    EXPECT_EQ(int32_t(m_pMenu->GetExtraOptions(1)->size()), Minimenu::MAX_EXTRA_OPTIONS);
    // Replacing a held key still works at the cap.
    m_pMenu->SetExtraOption(1, 100, "Replaced", 1);
    EXPECT_EQ(m_pMenu->GetExtraOptions(1)->at(100).m_text, "Replaced");

    m_pMenu->RemoveExtraOption(0, 9);
    EXPECT_EQ(pOptions->size(), 1u);
}

TEST_F(MinimenuTest, ATapRunsTheTopEntryAndStartsTheRedCrossForWorldActions)
{
    m_pMenu->Reset();
    Add(1002, "Examine");
    ASSERT_TRUE(m_pMenu->AddEntry("Open", Subject(MinimenuSubject::KIND_LOC, "<col=00ffff>Door"), 4, 5, 3, 77, 0));
    m_host.m_pointerX = 30;
    m_host.m_pointerY = 40;
    m_host.m_touch.m_state = Touch::STATE_TAP;
    m_pMenu->Update();

    ASSERT_EQ(m_host.m_actions.size(), 1u);
    EXPECT_EQ(m_host.m_actions[0].m_action, 3);
    EXPECT_EQ(m_host.m_actions[0].m_option, "Open");
    EXPECT_EQ(m_host.m_actions[0].m_x, 30);
    EXPECT_EQ(m_host.m_touch.m_state, Touch::STATE_MENU_ACTED);
    EXPECT_EQ(m_pMenu->GetClickFrame(), 0);
    // Red: the second half of the eight sprites.
    EXPECT_EQ(m_pMenu->GetClickCrossSprite(), 4);
    EXPECT_FALSE(m_pMenu->IsOpen());
}

TEST_F(MinimenuTest, OneButtonModeOpensAnAmbiguousListUnlessTheTopEntryIsDefinite)
{
    struct Case {
        bool oneButton;
        int32_t entries;
        int32_t topFlags;
        int32_t topCode;
        bool opens;
    };
    const Case cases[] = {
        {false, 3, 0, 9, false}, {true, 2, 0, 9, false},   {true, 3, 0, 9, true},
        {true, 3, 2, 9, false},  {false, 1, 0, 1007, true}, {false, 1, 0, 3007, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "one-button " << c.oneButton << ", " << c.entries << " entries, code "
                                        << c.topCode);
        m_host.m_actions.clear();
        m_pMenu->Clear();
        for (int32_t i = 0; i + 1 < c.entries; ++i) {
            Add(1002);
        }
        Add(c.topCode, "Top", c.topFlags);
        m_host.m_oneButton = c.oneButton;
        m_host.m_pointerX = 50;
        m_host.m_pointerY = 50;
        m_host.m_touch.m_state = Touch::STATE_TAP;
        m_pMenu->Update();
        EXPECT_EQ(m_pMenu->IsOpen(), c.opens);
        EXPECT_EQ(m_host.m_actions.empty(), c.opens);
    }
}

TEST_F(MinimenuTest, ALongPressOpensOnlyInsideTheGameView)
{
    m_pMenu->Reset();
    OpenAt(100, 100);
    ASSERT_TRUE(m_pMenu->IsOpen());
    EXPECT_EQ(m_pMenu->GetEntryCount(), 1);
    EXPECT_EQ(m_pMenu->GetHeight(), m_pMenu->GetLineHeight() * 2 + 7);
    ASSERT_EQ(m_host.m_triggers.size(), 1u);
    EXPECT_EQ(m_host.m_triggers[0], Minimenu::TRIGGER_OPENED);
    ASSERT_EQ(m_host.m_worldClicks.size(), 1u);

    m_pMenu->Clear();
    EXPECT_FALSE(m_pMenu->IsOpen());
    EXPECT_EQ(m_host.m_triggers.back(), Minimenu::TRIGGER_CLOSED);
    m_pMenu->Reset();
    OpenAt(401, 100);
    EXPECT_FALSE(m_pMenu->IsOpen());
    EXPECT_EQ(m_host.m_touch.m_state, Touch::STATE_RELEASED);

    // The view is in screen pixels: at UI scale 2 the canvas view is 200 wide.
    m_host.m_uiScale = 2.0f;
    OpenAt(201, 100);
    EXPECT_FALSE(m_pMenu->IsOpen());
    OpenAt(200, 100);
    EXPECT_TRUE(m_pMenu->IsOpen());
}

TEST_F(MinimenuTest, TheBoxStaysInsideTheViewWhereItFits)
{
    m_pMenu->Clear();
    Add(3, "A rather long option text for a narrow view");
    m_host.m_view = {0, 0, 400, 300};
    m_pMenu->Layout(390, 290);
    EXPECT_EQ(m_pMenu->GetX() + m_pMenu->GetWidth(), 400);
    EXPECT_EQ(m_pMenu->GetY() + m_pMenu->GetHeight(), 300);

    // Wider than the view: right edge at the view's right edge; taller: top
    // at the view's top.
    m_host.m_view = {0, 0, 40, 10};
    m_pMenu->Layout(20, 5);
    EXPECT_EQ(m_pMenu->GetX() + m_pMenu->GetWidth(), 40);
    EXPECT_LT(m_pMenu->GetX(), 0);
    EXPECT_EQ(m_pMenu->GetY(), 0);
}

TEST_F(MinimenuTest, ThePointerMayWanderTenPixelsOutsideTheOpenBox)
{
    struct Case {
        int32_t dx;
        bool staysOpen;
    };
    for (const Case c : {Case{0, true}, Case{10, true}, Case{11, false}}) {
        m_pMenu->Reset();
        OpenAt(100, 100);
        ASSERT_TRUE(m_pMenu->IsOpen());
        m_host.m_touch.m_state = Touch::STATE_MENU_HELD;
        m_host.m_pointerX = m_pMenu->GetX() + m_pMenu->GetWidth() + c.dx;
        m_host.m_pointerY = m_pMenu->GetY();
        m_pMenu->Update();
        EXPECT_EQ(m_pMenu->IsOpen(), c.staysOpen) << c.dx;
        m_pMenu->Clear();
    }
}

TEST_F(MinimenuTest, AReleaseOnARowRunsItAndOnTheTitleRowRunsNothing)
{
    m_pMenu->Reset();
    Add(9, "Talk-to");
    OpenAt(100, 100);
    ASSERT_TRUE(m_pMenu->IsOpen());
    // Release on the title row.
    m_host.m_touch.m_state = Touch::STATE_TAP;
    m_host.m_pointerX = m_pMenu->GetX() + 5;
    m_host.m_pointerY = m_pMenu->GetY() + 1;
    m_pMenu->Update();
    EXPECT_FALSE(m_pMenu->IsOpen());
    EXPECT_TRUE(m_host.m_actions.empty());

    // Release on the "Cancel" row (entry 0, the bottom line).
    OpenAt(100, 100);
    ASSERT_TRUE(m_pMenu->IsOpen());
    m_host.m_touch.m_state = Touch::STATE_TAP;
    m_host.m_pointerX = m_pMenu->GetX() + 5;
    m_host.m_pointerY = m_pMenu->GetRowTop(0) + 1;
    m_pMenu->Update();
    EXPECT_FALSE(m_pMenu->IsOpen());
    ASSERT_EQ(m_host.m_actions.size(), 1u);
    EXPECT_EQ(m_host.m_actions[0].m_action, Minimenu::CODE_CANCEL);
}

TEST_F(MinimenuTest, TheCrossWalksHalfTheSpritesOverItsDuration)
{
    EXPECT_EQ(m_pMenu->GetClickDuration(), 20);
    EXPECT_EQ(m_pMenu->GetClickCrossSprite(), -1); // none at start
    for (const bool red : {false, true}) {
        m_pMenu->ShowClickCross(10, 10, red);
        for (int32_t c = 0; c < 20; ++c) {
            EXPECT_EQ(m_pMenu->GetClickCrossSprite(), (red ? 4 : 0) + (4 * c) / 20) << c;
            m_pMenu->Update();
        }
        EXPECT_EQ(m_pMenu->GetClickCrossSprite(), -1);
    }
    // A set longer than 20 sprites lengthens the cross.
    Minimenu longer(m_host, m_pFont, MakeCrossSprites(30), false);
    EXPECT_EQ(longer.GetClickDuration(), 30);
    // No set: no cross, no stop.
    Minimenu none(m_host, m_pFont, nullptr, false);
    none.ShowClickCross(1, 1, true);
    EXPECT_EQ(none.GetClickCrossSprite(), -1);
}

TEST_F(MinimenuTest, TargetModeRemembersTheComponentAndRedrawsIt)
{
    m_pMenu->EnterTargetMode(0x00050003, 2, 0x12, 7);
    EXPECT_TRUE(m_pMenu->IsTargetMode());
    EXPECT_EQ(m_pMenu->GetTargetComponent(), 0x00050003);
    EXPECT_EQ(m_pMenu->GetTargetSubId(), 2);
    EXPECT_EQ(m_pMenu->GetTargetParam(), 7);
    EXPECT_EQ(m_pMenu->GetTargetFlags(), 0x12);
    m_pMenu->LeaveTargetMode();
    EXPECT_FALSE(m_pMenu->IsTargetMode());
    EXPECT_EQ(m_pMenu->GetTargetParam(), -1);
    EXPECT_EQ(m_host.m_invalidated, (std::vector<int32_t>{0x00050003, 0x00050003}));
}

TEST_F(MinimenuTest, TheQueuedActionIsOneCopyUntilCleared)
{
    m_pMenu->Clear();
    Add(3, "First");
    Add(9, "Second");
    m_pMenu->QueueAction(0);
    m_pMenu->QueueAction(1);
    ASSERT_NE(Minimenu::GetQueuedAction(), nullptr);
    m_pMenu->Clear();
    EXPECT_EQ(Minimenu::GetQueuedAction()->option, "Second");
    Minimenu::ClearQueuedAction();
    EXPECT_EQ(Minimenu::GetQueuedAction(), nullptr);
}

} // namespace
} // namespace zun
