#pragma once
// Holds back the scene changes that the game server orders for a server cycle
// until every change of that cycle and of all older cycles is ready, so that
// they appear in the same frame and in cycle order. Within a cycle, users of
// a higher priority complete first and may show before those of a lower one.
//
// One per process (vmk::Singleton); its owner creates it and sets the current
// server cycle before the users register and query. The cycle records are kept
// in ascending cycle order, one per cycle. Records and their user tables live
// in inline storage for the usual case (a few cycles in flight, at most 16
// users each). Main thread only; no locks.

#include "libs/game/kestrel5/scene/ServerSyncingUser.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/Singleton.h"

#include <cstdint>
#include <functional>

namespace zun::game {

struct ServerCycleRecord {
    static constexpr uint32_t INLINE_USERS = 16;

    struct Entry {
        int32_t m_handle;
        int32_t m_priority;
        uint8_t m_completed;
    };

    uint32_t m_cycle = 0;
    int32_t m_nextHandle = 1;
    // Ordered by handle: handles only grow, so registration appends.
    vmk::small_vector<Entry, INLINE_USERS> m_users;
    int32_t m_completedPriority = 99;
    uint32_t m_completionFrame = 0;

    Entry* FindUser(int32_t handle);
};

class ServerSyncing final : public vmk::Singleton<ServerSyncing> {
public:
    static constexpr uint32_t INLINE_RECORDS = 8;
    // A registration more cycles than this behind the current one is ignored.
    static constexpr uint32_t MAX_CYCLES_BEHIND = 4;
    // The application's frame count, which IsReady's frame must not pass.
    using FrameCountSource = std::function<uint64_t()>;

    ServerSyncing() = default;

    void SetCurrentCycle(uint32_t cycle) { m_currentCycle = cycle; }
    uint32_t GetCurrentCycle() const { return m_currentCycle; }
    uint32_t GetFirstReadyCycle() const { return m_firstReadyCycle; }
    void SetFrameCountSource(FrameCountSource source) { m_frameCountSource = std::move(source); }

    // The cycle's record, made in its ordered place when absent.
    ServerCycleRecord& FindCycle(uint32_t cycle);
    // Cycle 0 (no server value) is ignored with a warning, as is a cycle
    // more than four behind the current one: the user stays unregistered.
    void Register(ServerSyncingUser& user, uint32_t cycle);
    void AddUser(ServerCycleRecord& record, ServerSyncingUser& user);
    void Unregister(ServerSyncingUser& user);
    void RemoveUser(ServerCycleRecord& record, ServerSyncingUser& user);
    bool IsSynced(const ServerSyncingUser& user);
    bool IsHighestPriority(const ServerSyncingUser& user);
    void MarkCompleted(const ServerSyncingUser& user, bool value);
    // Whether the user's change may show in frame `frameCount`.
    bool IsReady(uint32_t frameCount, const ServerSyncingUser& user);

    size_t GetRecordCount() const { return m_records.size(); }
    const ServerCycleRecord& GetRecord(size_t index) const { return m_records[index]; }

private:
    static bool IsPriorityReady(ServerCycleRecord& record, uint32_t frame, int32_t priority);

    vmk::small_vector<ServerCycleRecord, INLINE_RECORDS> m_records;
    uint32_t m_currentCycle = 0;
    uint32_t m_firstReadyCycle = 0;
    FrameCountSource m_frameCountSource;
};

} // namespace zun::game
