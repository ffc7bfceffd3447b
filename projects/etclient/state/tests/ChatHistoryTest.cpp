// The chat history: rings per type, the shared id sequence, time prefixes by
// mode, cached friend and ignore answers, and the reuse of evicted messages.

#include "libs/game/kestrel5/compression/huffman/ChatTextLog.h"
#include "projects/etclient/state/ChatHistory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zun {
namespace {

std::vector<std::string> g_historyWarnings;

class TestHost final : public ChatHistoryHost {
public:
    int32_t GetTickCount() const override { return m_ticks; }
    void OnChatChanged() override { ++m_changes; }
    time_t GetWallClock() const override { return m_clock; }
    int32_t GetChatTimestampMode() const override { return m_mode; }
    bool SetChatTimestampMode(int32_t mode) override
    {
        if (mode < 0 || mode > 2) {
            return false;
        }
        m_mode = mode;
        return true;
    }
    bool IsFriend(std::string_view name) const override
    {
        ++m_friendLookups;
        return m_friends.count(std::string(name)) != 0;
    }
    bool IsIgnored(std::string_view name) const override
    {
        ++m_ignoreLookups;
        return m_ignored.count(std::string(name)) != 0;
    }
    int32_t GetFriendsChatRank(std::string_view name) const override
    {
        const auto found = m_ranks.find(std::string(name));
        return found != m_ranks.end() ? found->second : 0;
    }

    int32_t m_ticks = 0;
    int32_t m_changes = 0;
    time_t m_clock = 0;
    int32_t m_mode = 0;
    std::set<std::string> m_friends;
    std::set<std::string> m_ignored;
    std::map<std::string, int32_t> m_ranks;
    mutable int32_t m_friendLookups = 0;
    mutable int32_t m_ignoreLookups = 0;
};

// 2026-12-15 23:59:30 UTC.
constexpr time_t LATE_EVENING = 1797379170;

class ChatHistoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_historyWarnings.clear();
        m_previousSink = game::SetChatTextLogSink([](const char* message) { g_historyWarnings.emplace_back(message); });
        m_host.m_clock = LATE_EVENING;
    }
    void TearDown() override { game::SetChatTextLogSink(m_previousSink); }

    int32_t Add(int32_t type, std::string_view text, std::string_view sender = "")
    {
        EXPECT_TRUE(m_history.AddMessage(type, sender, text, ""));
        return m_history.GetByTypeAndLine(type, 0)->GetId();
    }

    TestHost m_host;
    ChatHistory m_history{&m_host};

private:
    game::ChatTextLogSink m_previousSink = nullptr;
};

TEST_F(ChatHistoryTest, TypesShareOneIdSequenceWalkedInOrder)
{
    EXPECT_EQ(Add(2, "a"), 0);
    EXPECT_EQ(Add(5, "b"), 1);
    EXPECT_EQ(Add(2, "c"), 2);
    EXPECT_EQ(m_host.m_changes, 3);

    EXPECT_EQ(m_history.GetNextId(0), 1);
    EXPECT_EQ(m_history.GetNextId(1), 2);
    EXPECT_EQ(m_history.GetPreviousId(2), 1);
    // Both ends and unknown ids.
    EXPECT_EQ(m_history.GetPreviousId(0), -1);
    EXPECT_EQ(m_history.GetNextId(2), -1);
    EXPECT_EQ(m_history.GetPreviousId(7), -1);
    EXPECT_EQ(m_history.GetNextId(-1), -1);

    EXPECT_EQ(m_history.GetTypeCount(2), 2);
    EXPECT_EQ(m_history.GetTypeCount(5), 1);
    EXPECT_EQ(m_history.GetTypeCount(9), 0);
    EXPECT_EQ(m_history.GetByTypeAndLine(2, 0)->GetPlainText(), "c");
    EXPECT_EQ(m_history.GetByTypeAndLine(2, 1)->GetPlainText(), "a");
    for (const auto& [type, line] : {std::pair{2, -1}, std::pair{2, 2}, std::pair{9, 0}}) {
        EXPECT_EQ(m_history.GetByTypeAndLine(type, line), nullptr) << type << " " << line;
    }
    ASSERT_NE(m_history.GetById(1), nullptr);
    EXPECT_EQ(m_history.GetById(1)->GetType(), 5);
    EXPECT_EQ(m_history.GetById(3), nullptr);
}

TEST_F(ChatHistoryTest, TheHundredAndFirstMessageEvictsTheOldest)
{
    for (int i = 0; i <= 100; ++i) {
        m_host.m_ticks = i;
        Add(4, "line " + std::to_string(i));
    }
    EXPECT_EQ(m_history.GetTypeCount(4), 100);
    EXPECT_EQ(m_history.GetById(0), nullptr);
    EXPECT_EQ(m_history.GetPreviousId(1), -1);
    EXPECT_EQ(m_history.GetByTypeAndLine(4, 0)->GetId(), 100);
    EXPECT_EQ(m_history.GetByTypeAndLine(4, 0)->GetArrivalCycle(), 100);
    EXPECT_EQ(m_history.GetByTypeAndLine(4, 99)->GetId(), 1);
    EXPECT_EQ(m_history.GetByTypeAndLine(4, 100), nullptr);
    // Other types keep theirs.
    Add(6, "other");
    EXPECT_EQ(m_history.GetPreviousId(101), 100);
    EXPECT_EQ(m_history.GetTypeCount(4), 100);
}

TEST_F(ChatHistoryTest, AnEvictedMessageIsReusedOnlyWhenNothingHoldsIt)
{
    for (int i = 0; i < 100; ++i) {
        Add(1, "old " + std::to_string(i), "Sender");
    }
    const ChatMessage* pOldest = m_history.GetById(0).get();
    Add(1, "new 100");
    EXPECT_EQ(m_history.GetById(100).get(), pOldest);
    EXPECT_EQ(pOldest->GetPlainText(), "new 100");
    EXPECT_TRUE(pOldest->GetSender().empty());

    // A caller keeps the next one to fall out: it stays as it was.
    const vmk::shared_ptr<ChatMessage> kept = m_history.GetById(1);
    Add(1, "new 101");
    EXPECT_NE(m_history.GetById(101).get(), kept.get());
    EXPECT_EQ(kept->GetId(), 1);
    EXPECT_EQ(kept->GetPlainText(), "old 1");
    EXPECT_EQ(m_history.GetById(1), nullptr);
    EXPECT_EQ(m_history.GetPreviousId(2), -1);
    EXPECT_EQ(m_history.GetNextId(100), 101);
}

TEST_F(ChatHistoryTest, ClearRestartsIdsAndEmptiesEveryType)
{
    Add(3, "a");
    Add(8, "b");
    const vmk::shared_ptr<ChatMessage> kept = m_history.GetById(1);
    m_history.Clear();
    EXPECT_EQ(m_history.GetTypeCount(3), 0);
    EXPECT_EQ(m_history.GetTypeCount(8), 0);
    EXPECT_EQ(m_history.GetById(0), nullptr);
    EXPECT_EQ(Add(8, "c"), 0);
    EXPECT_EQ(m_history.GetPreviousId(0), -1);
    EXPECT_EQ(kept->GetPlainText(), "b");
}

TEST_F(ChatHistoryTest, TimePrefixesFollowTheMode)
{
    // Five hours behind UTC, with no summer time.
    const char* pPrevious = getenv("TZ");
    const std::optional<std::string> previous = pPrevious != nullptr ? std::optional(pPrevious) : std::nullopt;
    setenv("TZ", "XST5", 1);
    tzset();

    m_host.m_mode = 1;
    Add(2, "hello");
    Add(3, "there", "Bob");
    m_host.m_mode = 0;
    Add(2, "plain");

    const auto& hello = m_history.GetById(0);
    EXPECT_EQ(hello->GetUtcTimePrefix(), "[23:59]");
    EXPECT_EQ(hello->GetLocalTimePrefix(), "[18:59]");
    EXPECT_EQ(hello->GetDisplayText(), "[23:59] hello");
    EXPECT_EQ(m_history.GetById(2)->GetDisplayText(), "plain");

    m_history.SetChatTimestampMode(2);
    EXPECT_EQ(m_host.m_mode, 2);
    EXPECT_EQ(hello->GetDisplayText(), "[18:59] hello");
    EXPECT_EQ(hello->GetTimestampText(), "[18:59]");
    EXPECT_EQ(m_history.GetById(2)->GetDisplayText(), "[18:59] plain");

    // The next minute has its own prefixes.
    m_host.m_clock += 30;
    Add(2, "midnight");
    EXPECT_EQ(m_history.GetById(3)->GetUtcTimePrefix(), "[00:00]");
    EXPECT_EQ(m_history.GetById(3)->GetLocalTimePrefix(), "[19:00]");

    m_history.SetChatTimestampMode(0);
    EXPECT_EQ(m_history.DumpText(), "hello\nBob:there\nplain\nmidnight\n");
    // A mode the option refuses still rebuilds with the option's value.
    m_host.m_mode = 1;
    m_history.SetChatTimestampMode(7);
    EXPECT_EQ(hello->GetDisplayText(), "[23:59] hello");

    if (previous) {
        setenv("TZ", previous->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(ChatHistoryTest, FriendAndIgnoreAnswersAreCachedUntilInvalidated)
{
    m_host.m_friends = {"Bob"};
    m_host.m_ignored = {"Eve"};
    m_host.m_ranks = {{"Bob", 3}};
    Add(2, "hi", "<img=1>Bob");
    Add(2, "psst", "Eve");
    Add(2, "notice");
    ChatMessage& bob = *m_history.GetById(0);
    ChatMessage& eve = *m_history.GetById(1);
    ChatMessage& notice = *m_history.GetById(2);

    // The crown tag is not part of the name.
    EXPECT_EQ(bob.GetSenderName(), "Bob");
    EXPECT_EQ(bob.GetFriendsChatRank(), 3);
    EXPECT_EQ(eve.GetFriendsChatRank(), 0);
    EXPECT_TRUE(bob.IsFromFriend());
    EXPECT_FALSE(bob.IsFromListedName());
    EXPECT_FALSE(eve.IsFromFriend());
    EXPECT_TRUE(eve.IsFromListedName());
    // No sender: never a friend, never ignored, never asked.
    const int32_t lookups = m_host.m_friendLookups + m_host.m_ignoreLookups;
    EXPECT_FALSE(notice.IsFromFriend());
    EXPECT_FALSE(notice.IsFromListedName());
    EXPECT_EQ(m_host.m_friendLookups + m_host.m_ignoreLookups, lookups);

    // Cached: the list changes, the answer does not until invalidated.
    m_host.m_friends = {"Eve"};
    m_host.m_ignored = {"Bob"};
    EXPECT_TRUE(bob.IsFromFriend());
    EXPECT_FALSE(bob.IsFromListedName());
    m_history.InvalidateFriendChecks();
    EXPECT_FALSE(bob.IsFromFriend());
    EXPECT_TRUE(eve.IsFromFriend());
    EXPECT_FALSE(bob.IsFromListedName());
    m_history.InvalidateNameListChecks();
    EXPECT_TRUE(bob.IsFromListedName());
    EXPECT_FALSE(eve.IsFromListedName());
}

TEST_F(ChatHistoryTest, TypesBeyondTheBoundAreDropped)
{
    for (int32_t type = 0; type < static_cast<int32_t>(ChatHistory::MAX_TYPES); ++type) {
        Add(1000000 + type, "x");
    }
    EXPECT_TRUE(g_historyWarnings.empty());
    EXPECT_FALSE(m_history.AddMessage(70, "", "one too many", ""));
    EXPECT_EQ(g_historyWarnings.size(), 1u);
    EXPECT_EQ(m_history.GetTypeCount(70), 0);
    EXPECT_EQ(m_history.GetByTypeAndLine(1000000, 0)->GetId(), 0);
    // Known types still take messages, and the id sequence did not move.
    EXPECT_EQ(Add(1000000, "y"), static_cast<int32_t>(ChatHistory::MAX_TYPES));
}

} // namespace
} // namespace zun
