#include "projects/etclient/chat/FriendsChat.h"

#include "libs/tidemark/quorl3/core/StringTools.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using zun::FriendsChat;
using zun::FriendsChatMember;
using zun::tidemark::PlayerName;

struct ChatEntry {
    std::string m_name;
    int32_t m_world;
    int32_t m_rank;
    std::string m_text;
};

// Payloads as the server writes them.
class ChatPayload {
public:
    ChatPayload& String(std::string_view text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
        return *this;
    }
    ChatPayload& Byte(int32_t value)
    {
        m_bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    ChatPayload& Short(int32_t value) { return Byte(value >> 8).Byte(value); }
    ChatPayload& Long(int64_t value)
    {
        for (int shift = 56; shift >= 0; shift -= 8) {
            Byte(static_cast<int32_t>(value >> shift));
        }
        return *this;
    }
    zun::tidemark::CheckedPacket Packet(size_t length = SIZE_MAX) const
    {
        return zun::tidemark::CheckedPacket(m_bytes.data(), std::min(length, m_bytes.size()));
    }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

ChatPayload ChannelPayload(std::string_view owner, int64_t channel, int32_t kickRank, const std::vector<ChatEntry>& entries,
               int32_t count = -1)
{
    ChatPayload w;
    w.String(owner).Long(channel).Byte(kickRank).Byte(count >= 0 ? count : static_cast<int32_t>(entries.size()));
    for (const ChatEntry& e : entries) {
        w.String(e.m_name).Short(e.m_world).Byte(e.m_rank).String(e.m_text);
    }
    return w;
}

ChatPayload UpdatePayload(std::string_view name, int32_t world, int32_t rank, std::string_view text = "")
{
    ChatPayload w;
    w.String(name).Short(world).Byte(rank);
    if (rank != FriendsChat::RANK_LEFT) {
        w.String(text);
    }
    return w;
}

class FriendsChatTest : public ::testing::Test {
protected:
    explicit FriendsChatTest(int32_t capacity = FriendsChat::CLIENT_CAPACITY)
        : m_chat(capacity, [this] { return PlayerName(m_localName); }, 0)
    {
    }
    bool Decode(const ChatPayload& w)
    {
        zun::tidemark::CheckedPacket p = w.Packet();
        return m_chat.DecodeChannel(p);
    }
    bool Apply(const ChatPayload& w)
    {
        zun::tidemark::CheckedPacket p = w.Packet();
        return m_chat.DecodeMemberUpdate(p);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_chat.GetCount(); ++i) {
            names.emplace_back(m_chat.GetMember(i).m_name.GetDisplayName());
        }
        return names;
    }
    const FriendsChatMember* Member(std::string_view name) const { return m_chat.FindMember(PlayerName(name)); }

    std::string m_localName = "Me";
    FriendsChat m_chat;
};

TEST_F(FriendsChatTest, ChannelReplacesTheMembersInOrderWithJoinOrderAndLocalRank)
{
    const int64_t channel = zun::tidemark::NameToBase37("chat room");
    ASSERT_TRUE(Decode(ChannelPayload("Owner man", channel, -2, {{"Ann", 1, 0, "a"}, {"me", 2, 5, "b"}, {"Bob", 3, -1, ""}})));
    EXPECT_EQ(std::string_view(m_chat.GetOwnerName()), "Owner man");
    EXPECT_EQ(std::string_view(m_chat.GetOwnerDisplayName()), "Owner\xC2\xA0Man");
    EXPECT_EQ(std::string_view(m_chat.GetChannelName()), "chat_room");
    EXPECT_EQ(std::string_view(m_chat.GetChannelDisplayName()), "Chat\xC2\xA0Room");
    EXPECT_EQ(m_chat.GetKickRank(), -2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "me", "Bob"}));
    EXPECT_EQ(Member("ann")->m_joinOrder, 0);
    EXPECT_EQ(Member("ME")->m_joinOrder, 1);
    EXPECT_EQ(Member("bob")->m_joinOrder, 2);
    EXPECT_EQ(Member("bob")->m_rank, -1);
    EXPECT_EQ(Member("me")->m_world, 2);
    EXPECT_EQ(std::string_view(Member("ann")->m_text), "a");
    EXPECT_EQ(m_chat.GetLocalRank(), 5);

    // A second channel replaces the list; the counter runs on.
    ASSERT_TRUE(Decode(ChannelPayload("Owner", channel, 0, {{"Cy", 9, 1, ""}})));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Cy"}));
    EXPECT_EQ(Member("cy")->m_joinOrder, 3);
    EXPECT_EQ(Member("ann"), nullptr);
}

TEST_F(FriendsChatTest, CountOf255KeepsTheMembersButTakesTheChannelFields)
{
    ASSERT_TRUE(Decode(ChannelPayload("Owner", 1, 0, {{"Ann", 1, 0, ""}})));
    // Anything after the count is not read.
    ChatPayload w = ChannelPayload("Other", zun::tidemark::NameToBase37("x"), 3, {}, FriendsChat::KEEP_MEMBERS);
    w.Byte(0xEE);
    ASSERT_TRUE(Decode(w));
    EXPECT_EQ(std::string_view(m_chat.GetOwnerName()), "Other");
    EXPECT_EQ(std::string_view(m_chat.GetChannelName()), "x");
    EXPECT_EQ(m_chat.GetKickRank(), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
}

TEST_F(FriendsChatTest, ChannelNamesWithoutAValidCodeAreEmpty)
{
    for (const int64_t code : {int64_t{0}, int64_t{37}, int64_t{37} * 5, zun::tidemark::BASE37_LIMIT, int64_t{-1}}) {
        ASSERT_TRUE(Decode(ChannelPayload("O", code, 0, {})));
        EXPECT_TRUE(m_chat.GetChannelName().empty()) << code;
        EXPECT_TRUE(m_chat.GetChannelDisplayName().empty()) << code;
    }
}

TEST_F(FriendsChatTest, ANameListedTwiceKeepsTheFirstEntryAndReadsTheSecondWhole)
{
    ASSERT_TRUE(Decode(ChannelPayload("O", 1, 0, {{"Ann", 1, 1, "first"}, {"ANN", 2, 2, "second"}, {"Bob", 3, 3, "b"}})));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(Member("ann")->m_world, 1);
    EXPECT_EQ(std::string_view(Member("ann")->m_text), "first");
    // Bob was read from after the whole second entry.
    EXPECT_EQ(Member("bob")->m_world, 3);
    EXPECT_EQ(std::string_view(Member("bob")->m_text), "b");
}

TEST_F(FriendsChatTest, UpdatesJoinChangeAndLeave)
{
    ASSERT_TRUE(Decode(ChannelPayload("O", 1, 0, {{"Ann", 1, 0, ""}, {"Bob", 2, 0, ""}})));
    // A change gives the member a new join order.
    ASSERT_TRUE(Apply(UpdatePayload("ann", 4, 3, "hi")));
    EXPECT_EQ(Member("ann")->m_joinOrder, 2);
    EXPECT_EQ(Member("ann")->m_world, 4);
    EXPECT_EQ(Member("ann")->m_rank, 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
    // A join appends.
    ASSERT_TRUE(Apply(UpdatePayload("Cy", 5, 1)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(Member("cy")->m_joinOrder, 3);
    // A leave from another world removes nobody; from the member's world it
    // removes the member and the later ones move up.
    ASSERT_TRUE(Apply(UpdatePayload("Ann", 7, FriendsChat::RANK_LEFT)));
    EXPECT_EQ(m_chat.GetCount(), 3);
    ASSERT_TRUE(Apply(UpdatePayload("Ann", 4, FriendsChat::RANK_LEFT)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bob", "Cy"}));
    EXPECT_EQ(Member("ann"), nullptr);
    // A leave of someone not listed does nothing.
    ASSERT_TRUE(Apply(UpdatePayload("Dee", 1, FriendsChat::RANK_LEFT)));
    EXPECT_EQ(m_chat.GetCount(), 2);
}

TEST_F(FriendsChatTest, LocalRankFollowsUpdatesOfTheLocalPlayerButNotItsLeave)
{
    ASSERT_TRUE(Decode(ChannelPayload("O", 1, 0, {{"Ann", 1, 0, ""}})));
    ASSERT_TRUE(Apply(UpdatePayload("ME", 1, 4)));
    EXPECT_EQ(m_chat.GetLocalRank(), 4);
    ASSERT_TRUE(Apply(UpdatePayload("Ann", 1, 7)));
    EXPECT_EQ(m_chat.GetLocalRank(), 4);
    ASSERT_TRUE(Apply(UpdatePayload("me", 1, FriendsChat::RANK_LEFT)));
    EXPECT_EQ(Member("me"), nullptr);
    EXPECT_EQ(m_chat.GetLocalRank(), 4);

    // Without a local player (no valid name) no member is the local player,
    // not even one whose name is not valid either.
    m_localName.clear();
    ASSERT_TRUE(Apply(UpdatePayload("!!", 1, 9)));
    EXPECT_EQ(m_chat.GetLocalRank(), 4);
}

TEST_F(FriendsChatTest, MessagesThatEndEarlyChangeNothing)
{
    ASSERT_TRUE(Decode(ChannelPayload("O", 1, 2, {{"Ann", 1, 0, "t"}})));
    const ChatPayload channel = ChannelPayload("New", 2, 5, {{"Bob", 1, 0, "x"}, {"Cy", 2, 0, "y"}});
    const ChatPayload update = UpdatePayload("Dee", 3, 2, "z");
    for (size_t length = 0; length < channel.Size(); ++length) {
        zun::tidemark::CheckedPacket p = channel.Packet(length);
        EXPECT_FALSE(m_chat.DecodeChannel(p)) << length;
    }
    for (size_t length = 0; length < update.Size(); ++length) {
        zun::tidemark::CheckedPacket p = update.Packet(length);
        EXPECT_FALSE(m_chat.DecodeMemberUpdate(p)) << length;
    }
    EXPECT_EQ(std::string_view(m_chat.GetOwnerName()), "O");
    EXPECT_EQ(m_chat.GetKickRank(), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(m_chat.GetNextJoinOrder(), 1);
}

class SmallFriendsChatTest : public FriendsChatTest {
protected:
    SmallFriendsChatTest() : FriendsChatTest(2) {}
};

TEST_F(SmallFriendsChatTest, AListOverTheCapacityIsReadWholeAndTheExcessDropped)
{
    ASSERT_TRUE(Decode(ChannelPayload("O", 1, 0, {{"Ann", 1, 0, ""}, {"Bob", 1, 0, ""}, {"Cy", 1, 0, ""}, {"Me", 8, 6, ""}})));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(m_chat.GetLocalRank(), 0);
    // A full channel ignores joins but takes changes of its members.
    ASSERT_TRUE(Apply(UpdatePayload("Dee", 1, 1)));
    EXPECT_EQ(Member("dee"), nullptr);
    ASSERT_TRUE(Apply(UpdatePayload("Bob", 3, 2)));
    EXPECT_EQ(Member("bob")->m_world, 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
}

TEST(FriendsChatMember, CompareByNameOrdersByTheKeyWithInvalidNamesLast)
{
    FriendsChatMember a, b, invalid;
    a.m_name = PlayerName("alice");
    b.m_name = PlayerName("Bob");
    invalid.m_name = PlayerName("--");
    EXPECT_LT(FriendsChatMember::CompareByName(a, b), 0);
    EXPECT_GT(FriendsChatMember::CompareByName(b, a), 0);
    EXPECT_GT(FriendsChatMember::CompareByName(invalid, a), 0);
}

} // namespace
