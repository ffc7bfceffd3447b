// The friend and ignore lists: messages composed byte by byte in the test
// decoded under a set clock, the notices they make, the requests' checks and
// the client messages they send.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/client/social/SocialLists.h"
#include "libs/vmk/WarningChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zun;
using namespace zun::tidemark;

using Bytes = std::vector<uint8_t>;

std::vector<std::string> g_warnings;

void CaptureWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

// Builds message payloads: big-endian numbers, zero-terminated strings.
struct Writer {
    Writer& U8(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Writer& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    Writer& I32(int32_t v)
    {
        const auto u = static_cast<uint32_t>(v);
        return U16(u >> 16).U16(u & 0xFFFF);
    }
    Writer& Str(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return U8(0);
    }
    // One friend-list entry.
    Writer& Friend(const std::string& name, int32_t world, const std::string& previous = "", bool rename = false,
                   uint32_t flags = 0, const std::string& note = "")
    {
        U8(rename ? 1 : 0).Str(name).Str(previous).U16(static_cast<uint32_t>(world)).U8(3).U8(flags);
        if (world != 0) {
            Str("World " + std::to_string(world)).U8(7).I32(world + 1000);
        }
        return Str(note);
    }
    Writer& Ignore(const std::string& name, const std::string& previous = "", bool rename = false,
                   const std::string& note = "")
    {
        return U8(rename ? 1 : 0).Str(name).Str(previous).Str(note);
    }
    Bytes m_bytes;
};

struct Sent {
    int32_t m_kind;
    Bytes m_payload;
};

struct Chat {
    int32_t m_type;
    std::string m_text;
};

class FakeHost final : public SocialListsHost {
public:
    int64_t NowMs() const override { return m_nowMs; }
    bool HasLocalPlayer() const override { return m_hasPlayer; }
    PlayerName GetLocalPlayerName() const override { return PlayerName(std::string_view(m_playerName)); }
    bool IsMember() const override { return m_member; }
    int32_t GetConnectedWorld() const override { return m_world; }
    void AddMessage(int32_t type, std::string_view sender, std::string_view text) override
    {
        EXPECT_TRUE(sender.empty());
        m_chat.push_back({type, std::string(text)});
    }
    void InvalidateFriendFlags() override { ++m_friendInvalidations; }
    void InvalidateIgnoreFlags() override { ++m_ignoreInvalidations; }
    void StampFriendListChange() override { ++m_stamps; }
    void SendClientMessage(int32_t kind, std::span<const uint8_t> payload) override
    {
        m_sent.push_back({kind, Bytes(payload.begin(), payload.end())});
    }

    int64_t m_nowMs = 100000;
    bool m_hasPlayer = true;
    std::string m_playerName = "Me";
    bool m_member = false;
    int32_t m_world = 1;
    std::vector<Chat> m_chat;
    std::vector<Sent> m_sent;
    int32_t m_friendInvalidations = 0;
    int32_t m_ignoreInvalidations = 0;
    int32_t m_stamps = 0;
};

class SocialListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previousSink = SocialLists::GetWarnings().SetSink(CaptureWarning);
    }
    void TearDown() override { SocialLists::GetWarnings().SetSink(m_previousSink); }

    bool DecodeFriends(const Writer& writer, ErrorInfo* pError = nullptr)
    {
        CheckedPacket packet(writer.m_bytes.data(), writer.m_bytes.size());
        ErrorInfo error(false);
        const bool result = m_lists.DecodeFriendList(packet, pError != nullptr ? *pError : error);
        return result;
    }
    bool DecodeIgnores(const Writer& writer, ErrorInfo* pError = nullptr)
    {
        CheckedPacket packet(writer.m_bytes.data(), writer.m_bytes.size());
        ErrorInfo error(false);
        return m_lists.DecodeIgnoreList(packet, pError != nullptr ? *pError : error);
    }
    const FriendEntry* Friend(const char* name) const
    {
        return m_lists.GetFriendList().FindFriend(PlayerName(std::string_view(name)));
    }
    // The names in list order, current and previous.
    static std::string Describe(const NameList& list)
    {
        std::string text;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            const NameListEntry& entry = list.GetEntryAt(i);
            text += std::string(entry.m_name.GetDisplayName()) + "/" + std::string(entry.m_previousName.GetDisplayName());
            if (const auto* pFriend = dynamic_cast<const FriendEntry*>(&entry)) {
                text += "@" + std::to_string(pFriend->m_world) + "#" + std::to_string(pFriend->m_order);
            }
            text += " ";
        }
        return text;
    }
    void Fill(int32_t count)
    {
        Writer writer;
        for (int32_t i = 0; i < count; ++i) {
            writer.Friend("F" + std::to_string(i), 0);
        }
        ASSERT_TRUE(DecodeFriends(writer));
    }

    FakeHost m_host;
    SocialLists m_lists{m_host, 0};
    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(SocialListsTest, NewOfflineFriendArrivesWithoutNotice)
{
    EXPECT_EQ(m_lists.GetLoadState(), SocialLists::LOAD_NOT_LOADED);
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Bob", 0)));
    const FriendEntry* pBob = Friend("bob");
    ASSERT_NE(pBob, nullptr);
    EXPECT_EQ(pBob->m_world, 0);
    EXPECT_EQ(pBob->m_order, -1);
    EXPECT_EQ(pBob->m_worldText, "");
    EXPECT_EQ(pBob->m_worldByte, -1);
    EXPECT_EQ(pBob->m_worldNumber, 0);
    EXPECT_EQ(pBob->m_rank, 3);
    EXPECT_TRUE(m_lists.GetFriendList().GetPendingNotices().empty());
    EXPECT_EQ(m_lists.GetLoadState(), SocialLists::LOAD_LOADED);
    EXPECT_EQ(m_host.m_friendInvalidations, 1);
}

TEST_F(SocialListsTest, WorldChangesAreAnnouncedAfterFiveSecondsUnlessCancelled)
{
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Bob", 0)));
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Bob", 301)));
    const FriendEntry* pBob = Friend("Bob");
    ASSERT_NE(pBob, nullptr);
    EXPECT_EQ(pBob->m_world, 301);
    EXPECT_EQ(pBob->m_order, 2);
    EXPECT_EQ(pBob->m_worldText, "World 301");
    EXPECT_EQ(pBob->m_worldByte, 7);
    EXPECT_EQ(pBob->m_worldNumber, 1301);

    // Five whole seconds are not enough; the sixth shows it, once.
    m_host.m_nowMs += 5000;
    m_lists.ShowLoginNotices();
    EXPECT_TRUE(m_host.m_chat.empty());
    m_host.m_nowMs += 1000;
    m_lists.ShowLoginNotices();
    m_lists.ShowLoginNotices();
    ASSERT_EQ(m_host.m_chat.size(), 1u);
    EXPECT_EQ(m_host.m_chat[0].m_type, SocialLists::CHAT_TYPE_LOGIN_NOTICE);
    EXPECT_EQ(m_host.m_chat[0].m_text, "Bob has logged in.");

    // Offline two seconds after going online: both changes vanish.
    m_host.m_chat.clear();
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Bob", 0)));
    m_host.m_nowMs += 1000;
    m_lists.ShowLoginNotices();
    m_host.m_nowMs += 1000;
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Bob", 301)));
    m_host.m_nowMs += 60000;
    m_lists.ShowLoginNotices();
    EXPECT_TRUE(m_host.m_chat.empty());
    // The cancelled notices went with their time.
    EXPECT_TRUE(m_lists.GetFriendList().GetPendingNotices().empty());

    // A move to another world is a login notice too.
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Bob", 302)));
    m_host.m_nowMs += 6000;
    m_lists.ShowLoginNotices();
    ASSERT_EQ(m_host.m_chat.size(), 1u);
    EXPECT_EQ(m_host.m_chat[0].m_text, "Bob has logged in.");
}

TEST_F(SocialListsTest, RenameKeepsTheEntry)
{
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Alice", 0).Friend("Carol", 0)));
    const FriendEntry* pAlice = Friend("Alice");
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Beth", 0, "Alice", true)));
    EXPECT_EQ(Friend("Alice"), nullptr);
    EXPECT_EQ(Friend("Beth"), pAlice);
    EXPECT_EQ(pAlice->m_previousName.GetDisplayName(), "Alice");
    EXPECT_TRUE(NameList::Contains(m_lists.GetFriendList(), PlayerName(std::string_view("alice"))));
    EXPECT_EQ(m_lists.GetFriendList().GetCount(), 2);

    // Both names listed: the entry under the old name goes.
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Carol", 0, "Beth", true)));
    EXPECT_EQ(m_lists.GetFriendList().GetCount(), 1);
    EXPECT_EQ(Friend("Beth"), nullptr);
    EXPECT_NE(Friend("Carol"), nullptr);
}

TEST_F(SocialListsTest, FullListDropsNewNames)
{
    Fill(400);
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Newcomer", 5).Friend("F3", 9)));
    EXPECT_EQ(m_lists.GetFriendList().GetCount(), 400);
    EXPECT_EQ(Friend("Newcomer"), nullptr);
    EXPECT_EQ(Friend("F3")->m_world, 9);
}

TEST_F(SocialListsTest, CutMessagesAndBadNamesChangeNothing)
{
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Old", 4)));
    ASSERT_TRUE(DecodeIgnores(Writer().Ignore("Pest")));
    const std::string friendsBefore = Describe(m_lists.GetFriendList());
    const std::string ignoresBefore = Describe(m_lists.GetIgnoreList());
    const int32_t counterBefore = m_lists.GetFriendList().GetChangeCounter();

    const Writer friends = Writer().Friend("Old", 0).Friend("Bob", 301, "", false, 3, "note");
    for (size_t cut = 1; cut < friends.m_bytes.size(); ++cut) {
        Writer writer;
        writer.m_bytes.assign(friends.m_bytes.begin(), friends.m_bytes.begin() + static_cast<ptrdiff_t>(cut));
        ErrorInfo error(false);
        // A cut at an entry boundary is a whole message of fewer entries.
        if (cut == Writer().Friend("Old", 0).m_bytes.size()) {
            continue;
        }
        EXPECT_FALSE(DecodeFriends(writer, &error)) << cut;
        EXPECT_TRUE(error.HasError());
    }
    const struct {
        const char* m_name;
        const char* m_error;
    } badNames[] = {{"", "Name is invalid"}, {"!!!", "Name is invalid"}};
    for (const auto& bad : badNames) {
        ErrorInfo error(true);
        EXPECT_FALSE(DecodeFriends(Writer().Friend("Old", 0).Friend(bad.m_name, 5), &error));
        EXPECT_EQ(error.GetMessage(), bad.m_error);
    }
    EXPECT_EQ(Describe(m_lists.GetFriendList()), friendsBefore);
    EXPECT_EQ(m_lists.GetFriendList().GetChangeCounter(), counterBefore);
    EXPECT_TRUE(m_lists.GetFriendList().GetPendingNotices().empty());

    const Writer ignores = Writer().Ignore("Pest", "", false, "x").Ignore("Troll", "Pest", true);
    for (size_t cut = 1; cut < ignores.m_bytes.size(); ++cut) {
        Writer writer;
        writer.m_bytes.assign(ignores.m_bytes.begin(), ignores.m_bytes.begin() + static_cast<ptrdiff_t>(cut));
        if (cut == Writer().Ignore("Pest", "", false, "x").m_bytes.size()) {
            continue;
        }
        EXPECT_FALSE(DecodeIgnores(writer)) << cut;
    }
    ErrorInfo error(true);
    EXPECT_FALSE(DecodeIgnores(Writer().Ignore("Troll").Ignore(""), &error));
    EXPECT_EQ(error.GetMessage(), "Name is not valid");
    EXPECT_EQ(Describe(m_lists.GetIgnoreList()), ignoresBefore);
}

TEST_F(SocialListsTest, DefaultOrderPutsTheConnectedWorldAndOnlineFriendsFirst)
{
    m_host.m_world = 7;
    ASSERT_TRUE(DecodeFriends(Writer()
                                  .Friend("Off1", 0)
                                  .Friend("On5", 5)
                                  .Friend("Here", 7)
                                  .Friend("Off2", 0)
                                  .Friend("On6", 6)
                                  .Friend("FlagA", 9, "", false, 2)));
    // Online by ascending order (arrival), offline by descending.
    EXPECT_EQ(Describe(m_lists.GetFriendList()),
              "Here/@7#3 FlagA/@9#6 On5/@5#2 On6/@6#5 Off1/@0#-1 Off2/@0#-4 ");
}

TEST_F(SocialListsTest, ScriptOrdersStayInsideTheList)
{
    Fill(300);
    std::mt19937 random(7);
    // An order that answers at random: not even irreflexive.
    m_lists.GetFriendList().SetCustomOrder([&random](const NameListEntry&, const NameListEntry&) {
        return (random() & 1) != 0;
    });
    ASSERT_TRUE(DecodeFriends(Writer().Friend("F1", 3)));
    EXPECT_EQ(m_lists.GetFriendList().GetCount(), 300);
    for (int32_t i = 0; i < 300; ++i) {
        EXPECT_NE(Friend(("F" + std::to_string(i)).c_str()), nullptr);
    }
    // A proper script order is followed, stably.
    m_lists.GetFriendList().SetCustomOrder([](const NameListEntry& a, const NameListEntry& b) {
        return a.m_name.GetDisplayName().size() > b.m_name.GetDisplayName().size();
    });
    ASSERT_TRUE(DecodeFriends(Writer()));
    EXPECT_EQ(m_lists.GetFriendList().GetEntryAt(0).m_name.GetDisplayName().size(), 4u);
    EXPECT_EQ(m_lists.GetFriendList().GetEntryAt(299).m_name.GetDisplayName().size(), 2u);
}

TEST_F(SocialListsTest, AddRequestsCheckLocallyFirst)
{
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Pal", 1)));
    ASSERT_TRUE(DecodeIgnores(Writer().Ignore("NewName", "OldName", true)));
    const struct {
        bool m_friend;
        const char* m_text;
        const char* m_message; // null: sent
    } cases[] = {
        {true, "Me", "You can't add yourself to your own friend list"},
        {true, "pal", "pal is already on your friend list"},
        {true, "OLDNAME", "Please remove OLDNAME from your ignore list first"},
        {true, "Stranger", nullptr},
        {false, "ME", "You can't add yourself to your own ignore list"},
        {false, "oldname", "oldname is already on your ignore list"},
        {false, "PAL", "Please remove PAL from your friend list first"},
        {false, "Stranger", nullptr},
    };
    for (const auto& c : cases) {
        m_host.m_chat.clear();
        m_host.m_sent.clear();
        if (c.m_friend) {
            m_lists.AddFriend(c.m_text);
        } else {
            m_lists.AddIgnore(c.m_text);
        }
        if (c.m_message != nullptr) {
            ASSERT_EQ(m_host.m_chat.size(), 1u) << c.m_text;
            EXPECT_EQ(m_host.m_chat[0].m_type, SocialLists::CHAT_TYPE_SOCIAL_NOTICE);
            EXPECT_EQ(m_host.m_chat[0].m_text, c.m_message);
            EXPECT_TRUE(m_host.m_sent.empty());
        } else {
            EXPECT_TRUE(m_host.m_chat.empty()) << c.m_text;
            ASSERT_EQ(m_host.m_sent.size(), 1u);
            EXPECT_EQ(m_host.m_sent[0].m_kind, c.m_friend ? 81 : 43);
            EXPECT_EQ(m_host.m_sent[0].m_payload, (Bytes{9, 'S', 't', 'r', 'a', 'n', 'g', 'e', 'r', 0}));
        }
    }
    // Empty texts, names without a name character, and no local player: nothing.
    m_host.m_chat.clear();
    m_host.m_sent.clear();
    m_lists.AddFriend("");
    m_lists.AddIgnore("***");
    m_host.m_hasPlayer = false;
    m_lists.AddFriend("Stranger");
    EXPECT_TRUE(m_host.m_chat.empty());
    EXPECT_TRUE(m_host.m_sent.empty());
    EXPECT_FALSE(m_lists.IsFriend(PlayerName(std::string_view("Pal")), false));
}

TEST_F(SocialListsTest, ListLimitsDependOnMembership)
{
    Fill(200);
    m_lists.AddFriend("Another");
    ASSERT_EQ(m_host.m_chat.size(), 1u);
    EXPECT_EQ(m_host.m_chat[0].m_text, "Your friend list is full. Max of 200 for free users, and 400 for members");
    EXPECT_TRUE(m_host.m_sent.empty());
    m_host.m_member = true;
    m_lists.AddFriend("Another");
    EXPECT_EQ(m_host.m_sent.size(), 1u);
}

TEST_F(SocialListsTest, IsFriendAnswersForTheLocalPlayerAndOnlineFriends)
{
    ASSERT_TRUE(DecodeFriends(Writer().Friend("On", 3).Friend("Off", 0)));
    const auto name = [](const char* text) { return PlayerName(std::string_view(text)); };
    EXPECT_TRUE(m_lists.IsFriend(name("me"), true));
    EXPECT_TRUE(m_lists.IsFriend(name("on"), true));
    EXPECT_TRUE(m_lists.IsFriend(name("off"), false));
    EXPECT_FALSE(m_lists.IsFriend(name("off"), true));
    EXPECT_FALSE(m_lists.IsFriend(name("nobody"), false));
}

TEST_F(SocialListsTest, RemoveAndRankRequests)
{
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Pal", 1).Friend("Mate", 0)));
    ASSERT_TRUE(DecodeIgnores(Writer().Ignore("Pest")));
    const int32_t invalidationsBefore = m_host.m_friendInvalidations;
    m_lists.RemoveFriend("PAL");
    m_lists.RemoveFriend("Nobody");
    EXPECT_EQ(m_lists.GetFriendList().GetCount(), 1);
    EXPECT_EQ(m_host.m_stamps, 1);
    EXPECT_EQ(m_host.m_friendInvalidations, invalidationsBefore + 2);
    m_lists.RemoveIgnore("pest");
    EXPECT_EQ(m_lists.GetIgnoreList().GetCount(), 0);
    EXPECT_EQ(m_host.m_ignoreInvalidations, 1);

    m_lists.SetFriendRank("Mate", 1);
    m_lists.SetFriendRank("Mate", 0);
    m_lists.SetFriendRank("Mate", -2147483647 - 1);
    ASSERT_EQ(m_host.m_sent.size(), 5u);
    EXPECT_EQ(m_host.m_sent[0].m_kind, 32);
    EXPECT_EQ(m_host.m_sent[0].m_payload, (Bytes{4, 'P', 'A', 'L', 0}));
    EXPECT_EQ(m_host.m_sent[1].m_kind, 86);
    EXPECT_EQ(m_host.m_sent[2].m_kind, 72);
    EXPECT_EQ(m_host.m_sent[2].m_payload, (Bytes{6, 'M', 'a', 't', 'e', 0, 127}));
    EXPECT_EQ(m_host.m_sent[3].m_payload.back(), 128);
    EXPECT_EQ(m_host.m_sent[4].m_payload.back(), 128);
}

TEST_F(SocialListsTest, TextsBeyondTheLengthByteAreNotSent)
{
    m_host.m_member = true;
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Pal", 1)));
    // Refused characters leave the name valid but count in the text. The
    // length byte counts code-page bytes: "\xC3\xA9" is one.
    m_lists.AddFriend("Str\xC3\xA9nger" + std::string(246, '!'));
    ASSERT_EQ(m_host.m_sent.size(), 1u);
    EXPECT_EQ(m_host.m_sent[0].m_payload[0], 255);
    EXPECT_EQ(m_host.m_sent[0].m_payload.size(), 256u);
    EXPECT_EQ(m_host.m_sent[0].m_payload[4], 0xE9);

    m_host.m_sent.clear();
    m_lists.SetFriendRank(std::string(253, 'a'), 1);
    EXPECT_EQ(m_host.m_sent.size(), 1u);
    EXPECT_TRUE(g_warnings.empty());

    m_host.m_sent.clear();
    m_lists.SetFriendRank(std::string(254, 'a'), 1);
    m_lists.AddIgnore("Bob" + std::string(252, '!'));
    // A removal that cannot be sent keeps the entry.
    m_lists.RemoveFriend("Pal" + std::string(300, '!'));
    EXPECT_TRUE(m_host.m_sent.empty());
    EXPECT_EQ(g_warnings.size(), 3u);
    EXPECT_NE(Friend("Pal"), nullptr);
    EXPECT_EQ(m_host.m_stamps, 0);
}

TEST_F(SocialListsTest, IgnoreListKeepsArrivalOrderAndNotes)
{
    ASSERT_TRUE(DecodeIgnores(Writer().Ignore("Zed", "", false, "n1").Ignore("Amy", "", false, "n2")));
    ASSERT_TRUE(DecodeIgnores(Writer().Ignore("Bea", "Zed", true, "renamed")));
    const IgnoreList& list = m_lists.GetIgnoreList();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetIgnoredAt(0).m_name.GetDisplayName(), "Bea");
    EXPECT_EQ(list.GetIgnoredAt(0).m_note, "renamed");
    EXPECT_EQ(list.GetIgnoredAt(0).m_insertionOrder, 0);
    EXPECT_EQ(list.GetIgnoredAt(1).m_insertionOrder, 1);
    EXPECT_TRUE(NameList::Contains(list, PlayerName(std::string_view("zed"))));
}

TEST_F(SocialListsTest, ResetEmptiesTheListsAndKeepsOrdersAndNotices)
{
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Bob", 0)));
    ASSERT_TRUE(DecodeFriends(Writer().Friend("Bob", 5)));
    ASSERT_TRUE(DecodeIgnores(Writer().Ignore("Pest")));
    m_lists.GetIgnoreList().SetCustomOrder([](const NameListEntry&, const NameListEntry&) { return false; });
    m_lists.Reset();
    EXPECT_EQ(m_lists.GetLoadState(), SocialLists::LOAD_NOT_LOADED);
    EXPECT_EQ(m_lists.GetFriendList().GetCount(), 0);
    EXPECT_EQ(m_lists.GetIgnoreList().GetCount(), 0);
    EXPECT_EQ(Friend("Bob"), nullptr);
    EXPECT_EQ(m_lists.GetFriendList().GetPendingNotices().size(), 1u);
    EXPECT_TRUE(static_cast<bool>(m_lists.GetIgnoreList().GetCustomOrder()));
    EXPECT_EQ(m_lists.GetFriendList().GetChangeCounter(), 3);
    m_lists.SetLoadState(SocialLists::LOAD_PENDING);
    EXPECT_EQ(m_lists.GetLoadState(), SocialLists::LOAD_PENDING);
}

} // namespace
