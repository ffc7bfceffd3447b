// The client's script ranges for the social lists and their sort rules,
// the friends-chat channel, clan records, stock-market offers and the chat
// history, run from assembled scripts on the client's own runner.

#include "libs/tidemark/quorl3/client/social/SocialLists.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"
#include "projects/etclient/chat/FriendsChat.h"
#include "projects/etclient/session/StockMarketOffer.h"
#include "projects/etclient/state/ChatHistory.h"
#include "projects/etclient/tests/ScriptRangeHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace zun::script_range_test {
namespace {

using Bytes = std::vector<uint8_t>;

struct FriendRow {
    std::string name;
    int32_t world = 0;
    int32_t order = 0;
    int32_t rank = 0;
};

class ScriptSocialRangesTest : public ScriptRangeHarness {
protected:
    static constexpr int32_t CURRENT_WORLD = 5;

    void Start() override
    {
        ScriptRangeHarness::Start();
        m_pClient->GetConfig().SetWorldId(CURRENT_WORLD);
    }
    tidemark::SocialLists& Lists() { return m_pClient->GetSocialLists(); }
    void AddFriends(const std::vector<FriendRow>& rows)
    {
        for (const FriendRow& row : rows) {
            tidemark::FriendEntry* pEntry =
                Lists().GetFriendList().AddEntry(tidemark::PlayerName(row.name), tidemark::PlayerName());
            ASSERT_NE(pEntry, nullptr);
            pEntry->m_world = row.world;
            pEntry->m_order = row.order;
            pEntry->m_rank = row.rank;
        }
        Lists().SetLoadState(tidemark::SocialLists::LOAD_LOADED);
    }
    std::string FriendNames()
    {
        std::string names;
        const tidemark::FriendList& list = Lists().GetFriendList();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            names += (names.empty() ? "" : " ") + std::string(list.GetEntryAt(i).m_name.GetDisplayName());
        }
        return names;
    }
    FriendsChat& MakeChannel(const std::vector<FriendRow>& members)
    {
        auto pChannel = vmk::make_shared<FriendsChat>(FriendsChat::CLIENT_CAPACITY,
                                                      [] { return tidemark::PlayerName("Me"); }, 0);
        for (const FriendRow& row : members) {
            FriendsChatMember* pMember = pChannel->AddMember(tidemark::PlayerName(row.name));
            pMember->m_world = row.world;
            pMember->m_joinOrder = row.order;
            pMember->m_rank = row.rank;
        }
        m_pClient->SetFriendsChat(pChannel);
        return *pChannel;
    }
    std::string MemberNames()
    {
        std::string names;
        const FriendsChat& channel = *m_pClient->GetFriendsChat();
        for (int32_t i = 0; i < channel.GetCount(); ++i) {
            names += (names.empty() ? "" : " ") + std::string(channel.GetMember(i).m_name.GetDisplayName());
        }
        return names;
    }
};

TEST_F(ScriptSocialRangesTest, CountsFollowTheLoadState)
{
    const int32_t counts = Add(Op(3600) + Op(3621) + I(0) + Op(3601) + I(-1) + Op(3602));
    Start();
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> cases = {
        {tidemark::SocialLists::LOAD_NOT_LOADED, {-2, -1, 0}},
        {tidemark::SocialLists::LOAD_PENDING, {-1, -1, 0}},
        {tidemark::SocialLists::LOAD_LOADED, {0, 0, 0}},
    };
    for (const auto& [state, ints] : cases) {
        Lists().SetLoadState(state);
        ASSERT_EQ(Run(counts), 0);
        EXPECT_EQ(Ints(), ints) << state;
        EXPECT_EQ(Strings(), (std::vector<std::string>{"", ""}));
    }
}

TEST_F(ScriptSocialRangesTest, FriendsReadByIndexAndNamesByRule)
{
    const int32_t reads = Add(I(1) + Op(3601) + I(1) + Op(3602) + I(1) + Op(3603) + I(2) + Op(3602) +
                              S("<img=1>bob") + Op(3609) + S("Me") + Op(3609) + S("Zed") + Op(3609));
    Start();
    AddFriends({{"Ann", 0, 1, 0}, {"Bob", 7, 2, 3}});
    EXPECT_EQ(Run(reads), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Bob", ""}));
    EXPECT_EQ(Ints(), (std::vector<int32_t>{7, 3, 0, 0, 0, 0})) << "the lists answer only in game";
    m_pClient->GetEntities().SetLocalPlayer(m_pClient->CreatePlayer(1));
    m_pClient->GetLocalPlayer()->m_displayName = "Me";
    EXPECT_EQ(Run(reads), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{7, 3, 0, 1, 1, 0})) << "the player's own name counts";
}

TEST_F(ScriptSocialRangesTest, FriendRuleChainsOrderTheList)
{
    struct Case {
        const char* what;
        std::string rules;
        std::string order;
    };
    // Current world 5. Online: Cat (5, changed 3), Ann (5, 1), Dan (9, 2);
    // offline: Bob (changed 4), Eve (changed 6).
    const std::vector<Case> cases = {
        {"default order", "", "Ann Cat Dan Eve Bob"},
        {"a single rule takes no follower", I(1) + Op(3629) + I(1) + Op(3630), "Ann Cat Dan Eve Bob"},
        {"world, then descending name", I(1) + Op(3631) + I(0) + Op(3630), "Eve Bob Cat Ann Dan"},
        {"offline first", I(0) + Op(3633) + I(1) + Op(3630), "Bob Eve Ann Cat Dan"},
        {"current world first by order", I(1) + Op(3636) + I(1) + Op(3638) + I(0) + Op(3632),
         "Ann Cat Eve Bob Dan"},
        {"online by name", I(1) + Op(3634) + I(1) + Op(3632), "Ann Cat Dan Bob Eve"},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        ids.push_back(Add(Op(3628) + c.rules + Op(3639)));
    }
    Start();
    AddFriends({{"Bob", 0, 4}, {"Cat", 5, 3}, {"Ann", 5, 1}, {"Eve", 0, 6}, {"Dan", 9, 2}});
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(Run(ids[i]), 0) << cases[i].what;
        EXPECT_EQ(FriendNames(), cases[i].order) << cases[i].what;
    }
}

TEST_F(ScriptSocialRangesTest, RulesCompareValuesAtTheEndsOfTheRange)
{
    const int32_t byRank = Add(Op(3628) + I(1) + Op(3656) + Op(3639));
    const int32_t byOrderDown = Add(Op(3628) + I(0) + Op(3632) + Op(3639));
    Start();
    AddFriends({{"A", 1, INT_MAX, 1}, {"B", 1, INT_MIN, INT_MIN}, {"C", 1, -1, INT_MAX}, {"D", 1, 1, -5}});
    ASSERT_EQ(Run(byRank), 0);
    EXPECT_EQ(FriendNames(), "B D A C");
    ASSERT_EQ(Run(byOrderDown), 0);
    EXPECT_EQ(FriendNames(), "A D C B");
}

// A script adding rules in a loop: the chain stops growing, adding and
// sorting stay iterative, and the first rules still decide.
TEST_F(ScriptSocialRangesTest, AHundredThousandRulesAreCappedNotRecursed)
{
    const int32_t many = Add(".locals 1 0\n loop:\n push_int 1\n 3631\n push_int_local 0\n push_int 1\n add\n"
                             " pop_int_local 0\n push_int_local 0\n push_int 100000\n branch_less_than loop\n" +
                             Op(3639));
    Start();
    AddFriends({{"Bob", 9, 1}, {"Ann", 2, 2}, {"Cat", 0, 3}});
    HookRequest request;
    request.m_args.push_back(tidemark::HookArg::Integer(many));
    ASSERT_TRUE(Runner().RunScript(request, ScriptRunnerImpl::LOAD_SCRIPT_BUDGET));
    EXPECT_EQ(Runner().m_error.m_status, 0);
    EXPECT_EQ(m_pClient->GetScripts().m_friendSortRules.GetRuleCount(), SocialSortChain::MAX_RULES);
    EXPECT_EQ(FriendNames(), "Cat Ann Bob");
}

TEST_F(ScriptSocialRangesTest, IgnoresSortByInsertionOrDescendingName)
{
    const int32_t byName = Add(Op(3640) + I(0) + Op(3642) + Op(3643) + Op(3621) + I(0) + Op(3622) +
                               S("<img=0>zed") + Op(3623) + S("Amy") + Op(3623));
    const int32_t byDefault = Add(Op(3640) + Op(3643) + I(0) + Op(3622));
    Start();
    for (const auto& [name, order] : std::vector<std::pair<std::string, int32_t>>{{"Amy", 2}, {"Zed", 1}}) {
        Lists().GetIgnoreList().AddEntry(tidemark::PlayerName(name), tidemark::PlayerName())->m_insertionOrder = order;
    }
    Lists().SetLoadState(tidemark::SocialLists::LOAD_LOADED);
    ASSERT_EQ(Run(byName), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{2, 1, 1}));
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Zed", ""}));
    ASSERT_EQ(Run(byDefault), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Zed", ""}));
}

TEST_F(ScriptSocialRangesTest, TheChannelAnswersNeutrallyWithoutAChannelOrIndex)
{
    const int32_t reads = Add(Op(3611) + Op(3612) + I(0) + Op(3613) + I(-1) + Op(3614) + I(5) + Op(3615) +
                              Op(3616) + Op(3618) + I(0) + Op(3624) + I(-1) + Op(3626) + Op(3625) + I(1) +
                              Op(3645) + Op(3655));
    Start();
    ASSERT_EQ(Run(reads), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Strings(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(ScriptSocialRangesTest, ChannelMembersReadAndSortByTheirRules)
{
    const int32_t reads = Add(Op(3612) + I(1) + Op(3613) + I(1) + Op(3614) + I(1) + Op(3615) + I(0) + Op(3624) +
                              I(1) + Op(3626) + I(1) + Op(3627) + I(2) + Op(3626));
    const int32_t byWorld = Add(Op(3644) + I(1) + Op(3647) + I(0) + Op(3646) + Op(3655));
    const int32_t byDefault = Add(Op(3644) + Op(3655));
    Start();
    AddFriends({{"Bob", 1, 1}});
    Lists().GetIgnoreList().AddEntry(tidemark::PlayerName("Cy"), tidemark::PlayerName());
    MakeChannel({{"Me", 3, 1, 0}, {"Bob", 1, 2, 7}, {"Cy", 3, 3, -1}});
    EXPECT_EQ(Run(reads), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Bob"}));
    // No local player: member 0 is not the player.
    EXPECT_EQ(Ints(), (std::vector<int32_t>{3, 1, 7, 0, 1, 0, 0}));
    ASSERT_EQ(Run(byWorld), 0);
    EXPECT_EQ(MemberNames(), "Bob Me Cy");
    ASSERT_EQ(Run(byDefault), 0);
    EXPECT_EQ(MemberNames(), "Bob Cy Me");
}

TEST_F(ScriptSocialRangesTest, MemberListAnswersAreKeptUntilTheListChanges)
{
    const int32_t ask = Add(I(0) + Op(3626) + I(0) + Op(3627));
    Start();
    MakeChannel({{"Bob", 1, 1, 0}});
    ASSERT_EQ(Run(ask), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{0, 0}));
    // Lists edited behind the client's back: the kept answers stand.
    AddFriends({{"Bob", 1, 1}});
    Lists().GetIgnoreList().AddEntry(tidemark::PlayerName("Bob"), tidemark::PlayerName());
    ASSERT_EQ(Run(ask), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{0, 0}));
    // Each list's change clears its own answers only.
    m_pClient->InvalidateFriendFlags();
    ASSERT_EQ(Run(ask), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{1, 0}));
    m_pClient->InvalidateIgnoreFlags();
    ASSERT_EQ(Run(ask), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{1, 1}));
}

class ScriptClanRangesTest : public ScriptRangeHarness {};

TEST_F(ScriptClanRangesTest, SettingsBindAndReadWithNeutralAnswersOutsideTheLists)
{
    const int32_t bind = Add(Op(3800) + I(1) + Op(3801) + I(7) + Op(3801) + I(-1) + Op(3801));
    const int32_t reads = Add(Op(3800) + Op(3802) + Op(3803) + Op(3804) + Op(3807) + Op(3809) + I(1) + Op(3810) +
                              I(1) + Op(3811) + I(1) + I(4) + I(7) + Op(3814) + I(1) + I(0) + I(31) + Op(3814) +
                              S("") + Op(3817) + S("Bob") + Op(3817) + I(0) + Op(3818) + I(9) + Op(3818) + I(9) +
                              Op(3810) + I(-1) + Op(3811) + I(0) + Op(3813) + Op(3815) + Op(3816) + Op(3812) + I(1) +
                              Op(3820) + I(1) + Op(3822) + I(1) + I(1) + I(-1) + Op(3821));
    const int32_t unbound = Add(Op(3809));
    const int32_t unknown = Add(Op(3808));
    Start();
    EXPECT_EQ(Run(bind), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{0, 0, 0, 0})) << "no records yet";
    EXPECT_EQ(Run(unbound), 1);

    auto pSettings = vmk::make_shared<ClanSettings>();
    pSettings->m_name = "Clan";
    pSettings->m_settingsFlag = true;
    pSettings->m_settingsBytes[0] = -3;
    pSettings->m_settingsBytes[3] = 9;
    pSettings->m_memberCount = 2;
    pSettings->m_memberNames = {"Ann", "Bob"};
    pSettings->m_memberRanks = {0, -2};
    pSettings->m_memberInfo = {0, 0x1F3};
    pSettings->m_memberNumbers = {10, 11};
    pSettings->m_memberFlags = {0, 1};
    pSettings->m_useDisplayNames = true;
    pSettings->m_ownerSlot = 1;
    pSettings->m_deputySlot = 0;
    pSettings->m_bannedCount = 1;
    pSettings->m_bannedNames = {"Pest"};
    m_pClient->GetClans().GetSettings()[Client::GUEST_CLAN_SLOT] = pSettings;

    EXPECT_EQ(Run(bind), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{1, 0, 0, 0})) << "only the player's own record";
    EXPECT_EQ(Run(reads), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Clan", "Bob", "", "Pest"}));
    EXPECT_EQ(Ints(), (std::vector<int32_t>{1, 1, -3, 9, 2, -2, 15, 0x1F3, -1, 1, 0, -1, 0, 1, 0, 1, 11, 1}));
    EXPECT_EQ(Run(unknown), 2);
}

TEST_F(ScriptClanRangesTest, ChannelsBindAndRead)
{
    const int32_t reads = Add(Op(3850) + I(2) + Op(3851) + Op(3852) + Op(3853) + Op(3854) + Op(3855) + I(0) +
                              Op(3856) + I(0) + Op(3857) + I(0) + Op(3858) + I(5) + Op(3856) + I(-2) + Op(3857) +
                              S("bob") + Op(3860) + S("Nobody") + Op(3860) + I(0) + Op(3861) + I(4) + Op(3861) +
                              I(0) + Op(3859) + Op(3890));
    const int32_t unbound = Add(Op(3855));
    Start();
    EXPECT_EQ(Run(unbound), 1);
    auto pChannel = vmk::make_shared<ClanChannel>();
    pChannel->m_name = "Hall";
    pChannel->m_channelByteB = -4;
    pChannel->m_channelByteA = 6;
    for (const auto& [name, rank] : std::vector<std::pair<std::string, int8_t>>{{"Bob", -1}, {"Al", 3}}) {
        auto pMember = vmk::make_shared<tidemark::ClanChannelMember>();
        pMember->m_name = tidemark::PlayerName(name);
        pMember->m_rank = rank;
        pMember->m_memberNumber = 40;
        pChannel->AddMember(pMember);
    }
    m_pClient->GetClans().GetChannels()[Client::GUEST_CLAN_SLOT] = pChannel;
    EXPECT_EQ(Run(reads), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Hall", "Bob", ""}));
    EXPECT_EQ(Ints(), (std::vector<int32_t>{1, 0, -4, 6, 2, -1, 40, 0, 0, -1, 1, -1, 0}));
}

// An offer-list block of entries (world, time, first to third value, the
// two texts).
struct EntryRow {
    std::string text1;
    uint16_t world = 0;
    int64_t time = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

void PutBig(Bytes& bytes, uint64_t value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

vmk::unique_ptr<StockMarketOfferList> ListOf(const std::vector<EntryRow>& rows)
{
    Bytes bytes;
    PutBig(bytes, 7, 2);
    bytes.push_back(1);
    PutBig(bytes, rows.size(), 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        bytes.insert(bytes.end(), rows[i].text1.begin(), rows[i].text1.end());
        bytes.push_back(0);
        bytes.push_back(uint8_t('a' + i));
        bytes.push_back(0);
        PutBig(bytes, rows[i].world, 2);
        PutBig(bytes, uint64_t(rows[i].time), 8);
        PutBig(bytes, uint32_t(rows[i].value1), 4);
        PutBig(bytes, uint32_t(rows[i].value2), 4);
    }
    tidemark::CheckedPacket packet(bytes.data(), bytes.size());
    return StockMarketOfferList::Decode(packet);
}

int64_t g_stockNowMs = 0;
int64_t StockNowMs()
{
    return g_stockNowMs;
}

class ScriptStockMarketRangesTest : public ScriptRangeHarness {
protected:
    void TearDown() override { Client::SetClock(nullptr); }
    std::string Tags()
    {
        std::string tags;
        const StockMarketOfferList& list = *m_pClient->GetStockMarketList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            tags += list.GetEntry(uint32_t(i))->GetText2();
        }
        return tags;
    }
};

TEST_F(ScriptStockMarketRangesTest, OffersBySlotAndNoListAnswerNeutrally)
{
    const int32_t reads = Add(I(0) + Op(3910) + I(0) + Op(3911) + I(0) + Op(3903) + I(8) + Op(3910) + I(-1) +
                              Op(3904) + Op(3919) + I(1) + Op(3914) + I(1) + I(1) + Op(3916) + I(0) + Op(3920) +
                              I(0) + Op(3923));
    Start();
    ASSERT_EQ(Run(reads), 0);
    // An empty offer: state 0, type 1.
    EXPECT_EQ(Ints(), (std::vector<int32_t>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Strings(), (std::vector<std::string>{""}));
    EXPECT_EQ(Runner().m_intStackSize, 7) << "the sort operands were popped";
}

TEST_F(ScriptStockMarketRangesTest, TheListSortsAndReadsItsEntries)
{
    struct Case {
        std::string lines;
        std::string tags;
    };
    const std::vector<Case> cases = {
        {I(1) + Op(3917), "bca"},
        {I(0) + Op(3917), "acb"},
        {I(1) + I(1) + Op(3916), "cab"},
        {I(1) + I(0) + Op(3916), "acb"},
        {I(0) + Op(3914), "cab"},
        {I(1) + Op(3915), "bac"},
        {I(1) + Op(3918), "cba"},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        ids.push_back(Add(c.lines));
    }
    const int32_t reads = Add(Op(3919) + I(0) + Op(3920) + I(0) + Op(3921) + I(0) + Op(3922) + I(0) + Op(3923) +
                              I(1) + Op(3923) + I(0) + Op(3924) + I(0) + Op(3925) + I(0) + Op(3926) + I(3) +
                              Op(3926) + I(-1) + Op(3921));
    Start();
    g_stockNowMs = 10000000;
    Client::SetClock(&StockNowMs);
    m_pClient->GetConfig().SetWorldId(7);
    m_pClient->SetStockMarketList(ListOf({{"Bow", 3, 5000, 2, 9}, {"Axe", 9, 1000, 1, 8}, {"Cap", 7, 3000, 3, 7}}));
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(Run(ids[i]), 0) << i;
        EXPECT_EQ(Tags(), cases[i].tags) << i;
    }
    // Back to the written order by the second value.
    ASSERT_EQ(Run(ids[5]), 0);
    m_pClient->GetSession().SetServerClockOffsetMs(10000000 - 3725000 - 1000);
    ASSERT_EQ(Run(reads), 0);
    // Entry b (Axe, stamped 1000 ms): 3725000 ms elapsed; entry a, stamped
    // 4 s later: 1:02:01.
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Axe", "b", "1:02:05", "1:02:01", ""}));
    EXPECT_EQ(Ints(), (std::vector<int32_t>{3, 9, 8, 1, 7, 0}));
}

} // namespace
} // namespace zun::script_range_test

namespace zun::script_range_test {
namespace {

class ScriptChatRangesTest : public ScriptRangeHarness {};

TEST_F(ScriptChatRangesTest, TheHistoryReadsWithTheSameShapeForMissingMessages)
{
    const int32_t byLine = Add(I(2) + I(0) + Op(5003) + I(2) + I(2) + Op(5003) + I(2) + Op(5017) + I(9) + Op(5017));
    const int32_t extended = Add(I(2) + I(1) + Op(5030) + I(77) + Op(5031));
    // Arguments: the newest id, the oldest id.
    const int32_t walk = Add(".locals 2 0\n .args 2 0\n push_int_local 0\n" + Op(5018) + "push_int_local 1\n" +
                             Op(5019) + "push_int_local 1\n" + Op(5018) + "push_int_local 1\n" + Op(5004) + I(-5) +
                             Op(5004));
    Start();
    ChatHistory& history = m_pClient->GetChatHistory();
    history.AddMessage(2, "Ann", "one", "");
    history.AddMessage(2, "Bob", "two", "Chan");
    const int32_t newest = history.GetByTypeAndLine(2, 0)->GetId();
    const int32_t oldest = history.GetByTypeAndLine(2, 1)->GetId();
    ASSERT_EQ(Run(byLine), 0);
    const std::vector<int32_t> ints = Ints();
    ASSERT_EQ(ints.size(), 8u);
    EXPECT_EQ(ints[0], newest);
    EXPECT_EQ((std::vector<int32_t>(ints.begin() + 2, ints.end())), (std::vector<int32_t>{0, -1, 0, 0, 2, 0}));
    const std::vector<std::string> strings = Strings();
    ASSERT_EQ(strings.size(), 6u);
    EXPECT_EQ(strings[0], "Bob");
    EXPECT_EQ(strings[1], "Chan");
    EXPECT_NE(strings[2].find("two"), std::string::npos);
    EXPECT_EQ((std::vector<std::string>(strings.begin() + 3, strings.end())), (std::vector<std::string>{"", "", ""}));

    ASSERT_EQ(Run(extended), 0);
    EXPECT_EQ(Strings().size(), 8u) << "sender, channel, plain text, prefix, twice";
    EXPECT_EQ(Strings()[2], "one");
    const std::vector<int32_t> extendedInts = Ints();
    ASSERT_EQ(extendedInts.size(), 8u);
    EXPECT_EQ(extendedInts[0], oldest);
    EXPECT_EQ((std::vector<int32_t>(extendedInts.begin() + 4, extendedInts.end())),
              (std::vector<int32_t>{-1, 0, 0, 0}));

    HookRequest request;
    request.m_args = {tidemark::HookArg::Integer(walk), tidemark::HookArg::Integer(newest),
                      tidemark::HookArg::Integer(oldest)};
    ASSERT_TRUE(Runner().RunScript(request, ScriptRunnerImpl::HOOK_BUDGET));
    ASSERT_EQ(Runner().m_error.m_status, 0);
    const std::vector<int32_t> walked = Ints();
    ASSERT_EQ(walked.size(), 9u);
    EXPECT_EQ(walked[0], -1) << "nothing newer than the newest";
    EXPECT_EQ(walked[1], -1) << "nothing older than the oldest";
    EXPECT_EQ(walked[2], newest);
    EXPECT_EQ(walked[3], 2) << "by id: the type first";
    EXPECT_EQ(walked[6], -1) << "an unknown id";
}

TEST_F(ScriptChatRangesTest, ConsoleCommandsStoredTextAndTimestampMode)
{
    const int32_t errorTest = Add(S("ErrorTest") + Op(5020) + I(1));
    const int32_t command = Add(S("errortests") + Op(5020) + I(1));
    const int32_t stored = Add(S("  Hello World \t") + Op(5021) + Op(5022) + S("dropped") + Op(5023));
    const int32_t mode = Add(I(5) + Op(5024) + Op(5025) + I(1) + Op(5024) + Op(5025) + I(-1) + Op(5024) + Op(5025));
    const int32_t unknown = Add(Op(5006));
    Start();
    EXPECT_EQ(Run(errorTest), 1);
    EXPECT_EQ(Ints(), std::vector<int32_t>{}) << "the script stopped at the command";
    EXPECT_TRUE(Runner().GetLastReport().empty()) << "without an error report";
    EXPECT_EQ(Run(command), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Run(stored), 0);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"hello world"}));
    EXPECT_EQ(Run(mode), 0);
    EXPECT_EQ(Ints(), (std::vector<int32_t>{2, 1, 2}));
    EXPECT_EQ(Run(unknown), 2);
}

} // namespace
} // namespace zun::script_range_test
