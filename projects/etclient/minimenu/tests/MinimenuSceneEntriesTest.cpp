#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/minimenu/tests/MinimenuTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using minimenutest::FakeMinimenuHost;
using tidemark::TypeCode;

constexpr int32_t POINTER_X = 120;
constexpr int32_t POINTER_Y = 80;
constexpr int32_t LOCAL_INDEX = 1;
constexpr int32_t FOLLOWER_INDEX = 40;
// Fine coordinates of the centre of tile (10, 12).
constexpr int32_t CENTRE_X = 10 * 128 + 64;
constexpr int32_t CENTRE_Z = 12 * 128 + 64;

MinimenuSceneNpc MakeNpc(std::string_view name, std::vector<std::string> ops, int32_t combatLevel)
{
    MinimenuSceneNpc npc;
    npc.m_hasType = true;
    npc.m_resolved = true;
    npc.m_name.assign(name);
    for (size_t i = 0; i < ops.size() && i < npc.m_ops.size(); ++i) {
        npc.m_ops[i].assign(ops[i]);
    }
    npc.m_typeCombatLevel = combatLevel;
    npc.m_shownLevel = -1;
    npc.m_fineX = CENTRE_X + 5;
    npc.m_fineZ = CENTRE_Z;
    return npc;
}

MinimenuScenePlayer MakePlayer(std::string_view name, int32_t combatLevel)
{
    MinimenuScenePlayer player;
    player.m_ready = true;
    player.m_name.assign(name);
    player.m_combatLevel = combatLevel;
    player.m_fineX = CENTRE_X + 5;
    player.m_fineZ = CENTRE_Z;
    return player;
}

struct Line {
    int32_t action;
    std::string option;
    std::string target;
    int32_t identifier;
    bool operator==(const Line& other) const
    {
        return action == other.action && option == other.option && target == other.target &&
               identifier == other.identifier;
    }
};

std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << "{" << line.action << ", \"" << line.option << "\", \"" << line.target << "\", " << line.identifier
               << "}";
}

class MinimenuSceneEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pMenu = std::make_unique<Minimenu>(m_host, nullptr, nullptr, false);
        m_host.m_context.m_localPlayerIndex = LOCAL_INDEX;
        m_host.m_context.m_localCombatLevel = 10;
        m_host.m_context.m_followerNpcIndex = FOLLOWER_INDEX;
        m_host.m_pick.Reset(POINTER_X, POINTER_Y, true);
        m_host.m_touch.m_largeLayout = 1;
    }
    void Pick(int32_t kind, int32_t id, int32_t x = 10, int32_t z = 12)
    {
        ASSERT_TRUE(m_host.m_pick.Add(TypeCode::Make(x, z, 0, kind, false, id)));
    }
    // The menu as built for the pointer, from the top (default) line down,
    // without the "Cancel" at the bottom.
    std::vector<Line> Build()
    {
        m_pMenu->Reset();
        m_pMenu->AddSceneEntries(POINTER_X, POINTER_Y);
        std::vector<Line> lines;
        for (int32_t i = m_pMenu->GetEntryCount() - 1; i >= 1; --i) {
            const MinimenuEntry& entry = m_pMenu->GetEntry(i);
            lines.push_back({entry.action, std::string(entry.option), std::string(entry.target), entry.identifier});
        }
        return lines;
    }
    std::vector<int32_t> Codes()
    {
        std::vector<int32_t> codes;
        for (const Line& line : Build()) {
            codes.push_back(line.action);
        }
        return codes;
    }

    FakeMinimenuHost m_host;
    std::unique_ptr<Minimenu> m_pMenu;
};

TEST_F(MinimenuSceneEntriesTest, AnNpcGetsItsOpsColouredNameWithLevelAndExamine)
{
    m_host.m_npcs[7] = MakeNpc("Goblin", {"Talk-to", "", "Pickpocket"}, 2);
    Pick(TypeCode::KIND_NPC, 7);
    const std::string name = "<col=ffff00>Goblin<col=40ff00>  (level-2)";
    const std::vector<Line> expected = {
        {9, "Talk-to", name, 7},
        {11, "Pickpocket", name, 7},
        {23, "Walk here", "", 0},
        {1003, "Examine", name, 7},
    };
    EXPECT_EQ(Build(), expected);
    const MinimenuEntry& top = m_pMenu->GetEntry(m_pMenu->GetEntryCount() - 1);
    EXPECT_EQ(top.subjectKind, MinimenuSubject::KIND_NPC);
    EXPECT_EQ(uint64_t(top.subjectTypecode), TypeCode::Make(10, 12, 0, TypeCode::KIND_NPC, false, 7));
    EXPECT_EQ(top.param0, 10);
    EXPECT_EQ(top.param1, 12);
    const MinimenuEntry& walk = m_pMenu->GetEntry(m_pMenu->GetEntryCount() - 3);
    EXPECT_EQ(walk.param0, POINTER_X);
    EXPECT_EQ(walk.param1, POINTER_Y);
    EXPECT_EQ(walk.subjectKind, MinimenuSubject::KIND_TILE);
}

TEST_F(MinimenuSceneEntriesTest, TheLevelTextFollowsTheShownLevel)
{
    struct Case {
        int32_t typeLevel;
        int32_t shownLevel;
        std::string target;
    };
    const Case cases[] = {
        {2, 0, "<col=ffff00>Goblin"},
        {2, 18, "<col=ffff00>Goblin<col=ff3000>  (level-18)"},
        // Any number the server shows, in decimal with its sign.
        {2, 126, "<col=ffff00>Goblin<col=ff0000>  (level-126)"},
        {2, -7, "<col=ffff00>Goblin<col=ff00>  (level--7)"},
        {2, INT32_MIN, "<col=ffff00>Goblin<col=ff00>  (level--2147483648)"},
        // A type without a level (its record's -1 or 0) shows none.
        {-1, -1, "<col=ffff00>Goblin"},
        {0, 5, "<col=ffff00>Goblin"},
    };
    Pick(TypeCode::KIND_NPC, 7);
    for (const Case& c : cases) {
        MinimenuSceneNpc npc = MakeNpc("Goblin", {"Talk-to"}, c.typeLevel);
        npc.m_shownLevel = c.shownLevel;
        m_host.m_npcs[7] = npc;
        const std::vector<Line> lines = Build();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].target, c.target) << c.typeLevel << " " << c.shownLevel;
    }
}

TEST_F(MinimenuSceneEntriesTest, CombatLevelColoursByTheDifference)
{
    const std::pair<int32_t, uint32_t> cases[] = {
        {-10, 0xFF0000}, {-11, 0xFF0000}, {-9, 0xFF3000}, {-7, 0xFF3000}, {-6, 0xFF7000}, {-4, 0xFF7000},
        {-3, 0xFFB000},  {-1, 0xFFB000},  {0, 0xFFFF00},  {1, 0xC0FF00},  {3, 0xC0FF00},  {4, 0x80FF00},
        {6, 0x80FF00},   {7, 0x40FF00},   {9, 0x40FF00},  {10, 0x00FF00}, {200, 0x00FF00},
    };
    for (const auto& [d, colour] : cases) {
        // d = own - other.
        EXPECT_EQ(Minimenu::CombatLevelColour(50 - d, 50), colour) << d;
    }
    EXPECT_EQ(Minimenu::CombatLevelColourTag(2, 10), "<col=40ff00>");
}

TEST_F(MinimenuSceneEntriesTest, AnNpcsAttackSinksOrGoesByTheNpcAttackMode)
{
    struct Case {
        int32_t mode;
        int32_t typeLevel;
        std::vector<int32_t> codes;
    };
    // "Attack" in op slot 2 (code 10); the local player is level 10.
    const Case cases[] = {
        {0, 20, {9, 23, 1003, 2010}},
        {0, 5, {10, 9, 23, 1003}},
        {1, 5, {9, 23, 1003, 2010}},
        {2, 20, {10, 9, 23, 1003}},
        {3, 20, {9, 23, 1003}},
        {7, 20, {10, 9, 23, 1003}},
    };
    Pick(TypeCode::KIND_NPC, 7);
    for (const Case& c : cases) {
        m_host.m_npcs[7] = MakeNpc("Guard", {"Talk-to", "attack"}, c.typeLevel);
        m_pMenu->SetNpcAttackOption(c.mode);
        EXPECT_EQ(Codes(), c.codes) << "mode " << c.mode << ", level " << c.typeLevel;
    }
}

TEST_F(MinimenuSceneEntriesTest, NothingButTheFittingLineInUseOrTargetMode)
{
    m_host.m_npcs[7] = MakeNpc("Goblin", {"Talk-to"}, 0);
    Pick(TypeCode::KIND_NPC, 7);

    m_host.m_selected.m_active = true;
    m_host.m_selected.m_name = "<col=ff9040>Bread";
    EXPECT_EQ(Build(), (std::vector<Line>{{7, "Use", "<col=ff9040>Bread -> <col=ffff00>Goblin", 7}}));

    m_host.m_selected = {};
    m_pMenu->EnterTargetMode(0x10002, -1, 1, -1);
    m_pMenu->SetTargetTexts("Cast", "<col=00ff00>Wind Strike");
    EXPECT_EQ(Build(), std::vector<Line>{}) << "the target flags leave NPCs out";
    m_pMenu->EnterTargetMode(0x10002, -1, 2, -1);
    m_pMenu->SetTargetTexts("Cast", "<col=00ff00>Wind Strike");
    EXPECT_EQ(Build(), (std::vector<Line>{{8, "Cast", "<col=00ff00>Wind Strike -> <col=ffff00>Goblin", 7}}));

    m_pMenu->LeaveTargetMode();
    m_pMenu->Reset();
    m_pMenu->Open(10, 10);
    const int32_t count = m_pMenu->GetEntryCount();
    m_pMenu->AddSceneEntries(POINTER_X, POINTER_Y);
    EXPECT_EQ(m_pMenu->GetEntryCount(), count) << "an open menu takes no entries";
}

TEST_F(MinimenuSceneEntriesTest, AStalePickListLeavesOnlyTheTilesEntries)
{
    m_host.m_npcs[7] = MakeNpc("Goblin", {"Talk-to"}, 0);
    Pick(TypeCode::KIND_NPC, 7);
    m_pMenu->SetExtendedEntries(true);
    m_pMenu->SetExtraOption(4, 1, "Mark tile", 99);

    m_host.m_pick.Reset(POINTER_X + 1, POINTER_Y, true);
    Pick(TypeCode::KIND_NPC, 7);
    const std::vector<Line> stale = Build();
    EXPECT_EQ(stale, (std::vector<Line>{{23, "Walk here", "", 0}, {1854, "Mark tile", "", 0}}));
    EXPECT_TRUE(m_pMenu->IsPickStale());
    EXPECT_EQ(m_pMenu->GetEntry(1).param0, 99);
    EXPECT_EQ(m_pMenu->GetEntry(1).flags, MinimenuEntry::FLAG_EXTRA_OPTION);

    // Outside mobile layout the list is taken as it is, unless a check was
    // asked for.
    m_host.m_touch.m_largeLayout = 0;
    EXPECT_EQ(Build().size(), 4u);
    EXPECT_FALSE(m_pMenu->IsPickStale());
    m_pMenu->SetPickCheck(true);
    EXPECT_EQ(Build().size(), 2u);
    EXPECT_TRUE(m_pMenu->IsPickStale());
    EXPECT_FALSE(m_pMenu->GetPickCheck());
}

TEST_F(MinimenuSceneEntriesTest, ALocsOpsCarryThePickedIdAndItsExamineTheVariants)
{
    MinimenuSceneLoc loc;
    loc.m_typeId = 1501;
    loc.m_name = "Door";
    loc.m_ops[1] = "Open";
    loc.m_ops[4] = "Knock";
    const uint64_t typecode = TypeCode::MakeLoc(10, 12, 0, false, 1500, 0);
    m_host.m_locs[typecode] = loc;
    ASSERT_TRUE(m_host.m_pick.Add(typecode));
    m_host.m_context.m_level = 1;
    m_host.m_context.m_baseX = 3200;
    m_host.m_context.m_baseZ = 3100;
    m_pMenu->SetExtraOption(1, 3, "Tag", 5);
    m_host.m_touchExtended = true;

    const std::string name = "<col=ffff>Door";
    const std::vector<Line> expected = {
        {4, "Open", name, 1500},
        {23, "Walk here", "", 0},
        {1002, "Examine", name, 1501},
        {1851, "Tag", name, 1500},
        {1001, "Knock", name, 1500},
    };
    EXPECT_EQ(Build(), expected);
    const MinimenuEntry& tag = m_pMenu->GetEntry(2);
    ASSERT_EQ(tag.action, 1851);
    EXPECT_EQ(tag.param0, 5);
    EXPECT_EQ(tag.param1, (1 << 28) | (3210 << 14) | 3112);

    m_host.m_locs.clear();
    EXPECT_EQ(Codes(), std::vector<int32_t>{23}) << "a loc gone from its square offers nothing";
}

TEST_F(MinimenuSceneEntriesTest, GroundObjectsOfferTakeEvenWithoutGroundOps)
{
    MinimenuSceneObject coins;
    coins.m_id = 995;
    coins.m_count = 30;
    coins.m_name = "Coins";
    MinimenuSceneObject rope;
    rope.m_id = 954;
    rope.m_count = 1;
    rope.m_name = "Rope";
    rope.m_hasGroundOps = true;
    rope.m_ops[2] = "Grab";
    rope.m_ops[4] = "Light";
    m_host.m_objects[{0, 10, 12}] = {coins, rope};
    Pick(TypeCode::KIND_OBJECT, 995);

    const std::vector<Line> expected = {
        {20, "Grab", "<col=ff9040>Rope", 954},
        {22, "Light", "<col=ff9040>Rope", 954},
        {20, "Take", "<col=ff9040>Coins", 995},
        {23, "Walk here", "", 0},
        {1004, "Examine", "<col=ff9040>Rope", 954},
        {1004, "Examine", "<col=ff9040>Coins", 995},
    };
    EXPECT_EQ(Build(), expected);
    const MinimenuEntry& take = m_pMenu->GetEntry(m_pMenu->GetEntryCount() - 3);
    EXPECT_EQ(take.subjectCount, 30);
    EXPECT_EQ(take.subjectKind, MinimenuSubject::KIND_OBJECT);
    EXPECT_EQ(uint64_t(take.subjectTypecode), TypeCode::Make(10, 12, 0, TypeCode::KIND_OBJECT, false, 995));
}

TEST_F(MinimenuSceneEntriesTest, AnotherPlayerGetsTheOptionsAndNamesWalkHere)
{
    // Priority 0 deprioritises a slot.
    m_pMenu->SetPlayerOption(1, "Follow", 1);
    m_pMenu->SetPlayerOption(2, "Attack", 1);
    m_pMenu->SetPlayerOption(4, "Trade with", 0);
    m_host.m_players[5] = MakePlayer("Ann", 12);
    m_host.m_players[LOCAL_INDEX] = MakePlayer("Me", 10);
    Pick(TypeCode::KIND_PLAYER, LOCAL_INDEX);
    Pick(TypeCode::KIND_PLAYER, 5);

    const std::string name = "Ann<col=ffb000>  (level-12)";
    const std::string target = "<col=ffffff>" + name;
    // Mode 0: a higher level's "Attack" sinks.
    EXPECT_EQ(Build(), (std::vector<Line>{
                           {44, "Follow", target, 5},
                           {23, "Walk here", target, 0},
                           {2045, "Attack", target, 5},
                           {2047, "Trade with", target, 5},
                       }))
        << "slot 4 is deprioritised";

    struct Case {
        int32_t mode;
        int32_t ownTeam;
        int32_t theirTeam;
        bool social;
        int32_t attackCode;
    };
    const Case cases[] = {
        {3, 0, 0, false, -1},     {1, 0, 0, false, 2045},  {2, 0, 0, false, 45},
        {2, 4, 4, false, 2045},   {1, 4, 5, false, 45},    {4, 0, 0, false, 45},
        {4, 0, 0, true, 2045},    {4, 3, 2, true, 45},
    };
    for (const Case& c : cases) {
        m_pMenu->SetPlayerAttackOption(c.mode);
        m_host.m_context.m_localTeam = c.ownTeam;
        m_host.m_players[5].m_team = c.theirTeam;
        m_host.m_social.clear();
        if (c.social) {
            m_host.m_social.insert(5);
        }
        int32_t found = -1;
        for (const Line& line : Build()) {
            if (line.option == "Attack") {
                found = line.action;
            }
        }
        EXPECT_EQ(found, c.attackCode) << "mode " << c.mode << " teams " << c.ownTeam << "/" << c.theirTeam;
    }
}

TEST_F(MinimenuSceneEntriesTest, APlayerShowsItsSkillTotalWhenItHasOne)
{
    m_pMenu->SetPlayerOption(1, "Follow", 1);
    MinimenuScenePlayer player = MakePlayer("Ann", 12);
    player.m_skillTotal = 1234;
    m_host.m_players[5] = player;
    Pick(TypeCode::KIND_PLAYER, 5);
    const std::vector<Line> lines = Build();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].target, "<col=ffffff>Ann  (skill-1234)");

    m_host.m_players[5].m_ready = false;
    EXPECT_EQ(Codes(), std::vector<int32_t>{23}) << "no name or appearance yet";
}

TEST_F(MinimenuSceneEntriesTest, FollowersAreOnlyTheLocalPlayers)
{
    MinimenuSceneNpc follower = MakeNpc("Cat", {"Talk-to", "Pick-up"}, 0);
    follower.m_follower = true;
    m_host.m_npcs[FOLLOWER_INDEX] = follower;
    m_host.m_npcs[41] = follower;
    Pick(TypeCode::KIND_NPC, 41);
    EXPECT_EQ(Codes(), std::vector<int32_t>{23}) << "another player's follower";

    m_host.m_pick.Reset(POINTER_X, POINTER_Y, true);
    Pick(TypeCode::KIND_NPC, FOLLOWER_INDEX);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{9, 10, 23, 1003})) << "ops at the top while follower ops are not low";
    m_pMenu->SetFollowerOpsLow(true);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{23, 2009, 2010, 1003}))
        << "the ops sink and the one examine comes last";
}

TEST_F(MinimenuSceneEntriesTest, EntitiesOnTheSameTileCentreAreOfferedTogether)
{
    MinimenuSceneNpc first = MakeNpc("Rat", {"Talk-to"}, 0);
    first.m_fineX = CENTRE_X;
    first.m_fineZ = CENTRE_Z;
    MinimenuSceneNpc second = MakeNpc("Bat", {"Talk-to"}, 0);
    second.m_fineX = CENTRE_X;
    second.m_fineZ = CENTRE_Z;
    MinimenuSceneNpc big = MakeNpc("Ogre", {"Talk-to"}, 0);
    big.m_fineX = CENTRE_X;
    big.m_fineZ = CENTRE_Z;
    big.m_size = 2;
    m_host.m_npcs[3] = first;
    m_host.m_npcs[4] = second;
    m_host.m_npcs[6] = big;
    m_host.m_npcList = {3, 4, 6};
    m_pMenu->SetPlayerOption(1, "Follow", 1);
    MinimenuScenePlayer player = MakePlayer("Ann", 10);
    player.m_fineX = CENTRE_X;
    player.m_fineZ = CENTRE_Z;
    m_host.m_players[5] = player;
    m_host.m_playerList = {5};
    Pick(TypeCode::KIND_NPC, 3);

    std::vector<std::string> targets;
    for (const Line& line : Build()) {
        if (line.action != 23) {
            targets.push_back(line.target);
        }
    }
    EXPECT_EQ(targets, (std::vector<std::string>{"<col=ffff00>Rat", "<col=ffffff>Ann<col=ffff00>  (level-10)",
                                                 "<col=ffff00>Bat", "<col=ffff00>Rat", "<col=ffff00>Bat"}))
        << "the other one-tile NPC and the player first, the ogre left out";
}

TEST_F(MinimenuSceneEntriesTest, TheEntityBuildersStopAtFourHundredEntries)
{
    m_host.m_npcs[7] = MakeNpc("Goblin", {"Talk-to"}, 0);
    m_pMenu->Reset();
    MinimenuSubject subject;
    while (m_pMenu->GetEntryCount() < Minimenu::ENTITY_BUILDER_LIMIT) {
        ASSERT_TRUE(m_pMenu->AddEntry("Filler", subject, 0, 0, 5, 0, 0));
    }
    m_pMenu->AddNpcEntries(m_host.m_npcs[7], 7, 10, 12);
    EXPECT_EQ(m_pMenu->GetEntryCount(), Minimenu::ENTITY_BUILDER_LIMIT);
    MinimenuSceneNpc typeless;
    m_pMenu->Reset();
    m_pMenu->AddNpcEntries(typeless, 8, 10, 12);
    EXPECT_EQ(m_pMenu->GetEntryCount(), 1) << "an NPC without a type is skipped, not a stop";
}

} // namespace
} // namespace zun
