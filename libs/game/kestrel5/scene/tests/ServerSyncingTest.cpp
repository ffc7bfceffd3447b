// Server-cycle synchronisation: which changes show in which frame, the order
// and uniqueness of the cycle records, and the server values it ignores.

#include "libs/game/kestrel5/scene/ServerSyncing.h"

#include "libs/game/kestrel5/scene/SceneWarnings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zun::game {
namespace {

std::vector<std::string> g_syncWarnings;
void CollectSyncWarning(const char* message)
{
    g_syncWarnings.emplace_back(message);
}

class ServerSyncingTest : public ::testing::Test {
protected:
    ServerSyncingTest() { m_syncing.SetCurrentCycle(20); }

    std::vector<uint32_t> Cycles() const
    {
        std::vector<uint32_t> cycles;
        for (size_t i = 0; i < m_syncing.GetRecordCount(); ++i) {
            cycles.push_back(m_syncing.GetRecord(i).m_cycle);
        }
        return cycles;
    }

    ServerSyncing m_syncing;
};

TEST_F(ServerSyncingTest, OldCyclesAndCycleZeroAreNotWaitedFor)
{
    ServerSyncingUser fiveBehind;
    fiveBehind.Register(15);
    EXPECT_EQ(fiveBehind.m_syncHandle, -1);
    EXPECT_EQ(fiveBehind.m_syncCycle, 0u);
    EXPECT_TRUE(fiveBehind.IsReady(1));

    ServerSyncingUser fourBehind;
    fourBehind.Register(16);
    EXPECT_EQ(fourBehind.m_syncCycle, 16u);
    EXPECT_EQ(fourBehind.m_syncHandle, 1);

    g_syncWarnings.clear();
    const auto previous = g_sceneWarnings.SetSink(&CollectSyncWarning);
    ServerSyncingUser zero;
    zero.Register(0);
    g_sceneWarnings.SetSink(previous);
    EXPECT_EQ(g_syncWarnings.size(), 1u);
    EXPECT_EQ(zero.m_syncHandle, -1);
    EXPECT_TRUE(zero.IsReady(1));
    EXPECT_TRUE(zero.IsHighestPriority());
    fourBehind.Unregister();
    EXPECT_EQ(m_syncing.GetRecordCount(), 0u);
}

TEST_F(ServerSyncingTest, CurrentCycleWaitsUntilItHasPassed)
{
    ServerSyncingUser user;
    user.Register(20);
    user.MarkCompleted(true);
    EXPECT_FALSE(user.IsReady(5));
    EXPECT_FALSE(user.IsReady(6));
    m_syncing.SetCurrentCycle(21);
    EXPECT_TRUE(user.IsReady(7));
    EXPECT_EQ(m_syncing.GetFirstReadyCycle(), 21u);
    user.Unregister();
}

// Readiness in a cycle behind the current one, as the frames go by.
struct ReadyCase {
    const char* m_name;
    // Users of cycle 19: priority and whether they completed.
    std::vector<std::pair<int32_t, bool>> m_users;
    // Asked in this order: user index, frame, expected answer.
    std::vector<std::tuple<size_t, uint32_t, bool>> m_asks;
};

TEST_F(ServerSyncingTest, UsersOfACycleBecomeReadyTogether)
{
    const ReadyCase cases[] = {
        {"one user, completed: ready at once", {{0, true}}, {{0, 10, true}}},
        {"one user, not completed", {{0, false}}, {{0, 10, false}, {0, 11, false}}},
        {"two equal users: both from f + 1",
         {{3, true}, {3, true}},
         {{0, 10, false}, {1, 10, false}, {0, 11, true}, {1, 11, true}}},
        {"priority 7 incomplete holds back priority 5", {{5, true}, {7, false}}, {{0, 10, false}, {0, 11, false}}},
        {"priority 7 ready before priority 5",
         {{5, true}, {7, true}},
         {{1, 10, false}, {1, 11, true}, {0, 11, false}, {0, 12, true}}},
    };
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        std::vector<ServerSyncingUser> users(c.m_users.size());
        for (size_t i = 0; i < users.size(); ++i) {
            users[i].m_priority = c.m_users[i].first;
            users[i].Register(19);
        }
        for (size_t i = 0; i < users.size(); ++i) {
            if (c.m_users[i].second) {
                users[i].MarkCompleted(true);
            }
        }
        for (const auto& [index, frame, expected] : c.m_asks) {
            EXPECT_EQ(users[index].IsReady(frame), expected) << "user " << index << " frame " << frame;
        }
        for (auto& user : users) {
            user.Unregister();
        }
        EXPECT_EQ(m_syncing.GetRecordCount(), 0u);
    }
}

TEST_F(ServerSyncingTest, HighestPriorityComparesWithinTheCycle)
{
    ServerSyncingUser low;
    low.m_priority = 5;
    ServerSyncingUser high;
    high.m_priority = 7;
    EXPECT_TRUE(low.IsHighestPriority());
    low.Register(19);
    high.Register(19);
    EXPECT_FALSE(low.IsHighestPriority());
    EXPECT_TRUE(high.IsHighestPriority());
    high.Unregister();
    EXPECT_TRUE(low.IsHighestPriority());
    low.Unregister();
}

TEST_F(ServerSyncingTest, ALaterCycleWaitsForTheEarlierOne)
{
    m_syncing.SetCurrentCycle(13);
    ServerSyncingUser eleven;
    ServerSyncingUser twelve;
    eleven.Register(11);
    twelve.Register(12);
    twelve.MarkCompleted(true);
    EXPECT_FALSE(twelve.IsReady(10));
    eleven.MarkCompleted(true);
    EXPECT_TRUE(twelve.IsReady(11));
    EXPECT_TRUE(eleven.IsReady(11));
    // Once cycle 11's record is gone, 12 goes on alone.
    eleven.Unregister();
    EXPECT_TRUE(m_syncing.IsReady(12, twelve));
    twelve.Unregister();
}

TEST_F(ServerSyncingTest, RecordsStayOrderedWithoutDuplicates)
{
    struct Case {
        uint32_t m_current;
        std::vector<uint32_t> m_before;
        uint32_t m_find;
        std::vector<uint32_t> m_after;
    };
    const Case cases[] = {
        {12, {10, 12}, 11, {10, 11, 12}},
        // The current cycle is placed in order too.
        {11, {10, 12}, 11, {10, 11, 12}},
        // ... and found where it already is.
        {11, {11, 12}, 11, {11, 12}},
        {12, {10, 12}, 13, {10, 12, 13}},
        {12, {10, 12}, 9, {9, 10, 12}},
        {12, {}, 12, {12}},
    };
    for (const Case& c : cases) {
        std::vector<ServerSyncingUser> users(c.m_before.size());
        m_syncing.SetCurrentCycle(1);
        for (size_t i = 0; i < users.size(); ++i) {
            users[i].Register(c.m_before[i]);
        }
        m_syncing.SetCurrentCycle(c.m_current);
        EXPECT_EQ(m_syncing.FindCycle(c.m_find).m_cycle, c.m_find);
        EXPECT_EQ(Cycles(), c.m_after);
        for (auto& user : users) {
            user.Unregister();
        }
        // A looked-up record without users stays until it gets one.
        while (m_syncing.GetRecordCount() > 0) {
            ServerSyncingUser sweep;
            sweep.Register(m_syncing.GetRecord(0).m_cycle);
            sweep.Unregister();
        }
    }
}

TEST_F(ServerSyncingTest, CompletionIsReportedOnce)
{
    ServerSyncingUser user;
    user.Register(19);
    user.MarkCompleted(false);
    user.MarkCompleted(true);
    EXPECT_EQ(m_syncing.GetRecord(0).m_users[0].m_completed, 0);
    EXPECT_FALSE(user.IsReady(3));
    // A new registration reports again.
    user.Unregister();
    user.Register(19);
    user.MarkCompleted(true);
    EXPECT_TRUE(user.IsReady(3));
    EXPECT_TRUE(m_syncing.IsSynced(user));
    user.Unregister();
    EXPECT_FALSE(m_syncing.IsSynced(user));
}

TEST_F(ServerSyncingTest, ManyUsersAndCyclesLeaveTheInlineStorage)
{
    m_syncing.SetCurrentCycle(100);
    std::vector<ServerSyncingUser> users(40);
    for (size_t i = 0; i < users.size(); ++i) {
        users[i].Register(uint32_t(99 - i % 3));
    }
    // Twelve cycles, more than the inline records.
    std::vector<ServerSyncingUser> spread(12);
    for (size_t i = 0; i < spread.size(); ++i) {
        spread[i].Register(uint32_t(97 + i));
    }
    std::vector<uint32_t> cycles = Cycles();
    EXPECT_TRUE(std::is_sorted(cycles.begin(), cycles.end()));
    EXPECT_EQ(std::adjacent_find(cycles.begin(), cycles.end()), cycles.end());
    // A user that goes away while registered leaves its record.
    users.clear();
    spread.clear();
    EXPECT_EQ(m_syncing.GetRecordCount(), 0u);
}

} // namespace
} // namespace zun::game
