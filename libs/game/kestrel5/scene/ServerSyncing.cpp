#include "libs/game/kestrel5/scene/ServerSyncing.h"

#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <utility>

namespace zun::game {

ServerCycleRecord::Entry* ServerCycleRecord::FindUser(int32_t handle)
{
    const auto found = std::lower_bound(m_users.begin(), m_users.end(), handle,
                                        [](const Entry& entry, int32_t key) { return entry.m_handle < key; });
    return found != m_users.end() && found->m_handle == handle ? &*found : nullptr;
}

ServerCycleRecord& ServerSyncing::FindCycle(uint32_t cycle)
{
    // Registrations come mostly for the newest cycle: try the end first.
    if (!m_records.empty() && m_records.back().m_cycle == cycle) {
        return m_records.back();
    }
    size_t index = 0;
    for (; index < m_records.size(); ++index) {
        if (m_records[index].m_cycle == cycle) {
            return m_records[index];
        }
        if (m_records[index].m_cycle > cycle) {
            break;
        }
    }
    ServerCycleRecord record;
    record.m_cycle = cycle;
    return *m_records.insert(m_records.begin() + ptrdiff_t(index), std::move(record));
}

void ServerSyncing::Register(ServerSyncingUser& user, uint32_t cycle)
{
    if (cycle == 0) {
        g_sceneWarnings.Warn("a change for server cycle 0 is shown without waiting");
        return;
    }
    if (cycle + MAX_CYCLES_BEHIND < m_currentCycle) {
        return;
    }
    AddUser(FindCycle(cycle), user);
}

void ServerSyncing::AddUser(ServerCycleRecord& record, ServerSyncingUser& user)
{
    ZUN_ASSERT(user.m_syncCycle == 0 && user.m_syncHandle == -1);
    user.m_syncHandle = record.m_nextHandle++;
    user.m_syncCycle = record.m_cycle;
    record.m_users.push_back({user.m_syncHandle, user.m_priority, 0});
}

void ServerSyncing::Unregister(ServerSyncingUser& user)
{
    if (user.m_syncCycle == 0) {
        return;
    }
    const uint32_t cycle = user.m_syncCycle;
    ServerCycleRecord& record = FindCycle(cycle);
    RemoveUser(record, user);
    if (record.m_users.empty()) {
        const auto found = std::find_if(m_records.begin(), m_records.end(),
                                        [cycle](const ServerCycleRecord& r) { return r.m_cycle == cycle; });
        if (found != m_records.end()) {
            m_records.erase(found);
        }
    }
}

void ServerSyncing::RemoveUser(ServerCycleRecord& record, ServerSyncingUser& user)
{
    if (user.m_syncCycle == 0 || user.m_syncHandle == -1) {
        return;
    }
    ZUN_ASSERT(this_thread::IsMainThread());
    if (ServerCycleRecord::Entry* pEntry = record.FindUser(user.m_syncHandle)) {
        record.m_users.erase(record.m_users.begin() + (pEntry - record.m_users.data()));
    }
    user.m_syncHandle = -1;
    user.m_syncCycle = 0;
}

bool ServerSyncing::IsSynced(const ServerSyncingUser& user)
{
    if (user.m_syncCycle == 0) {
        return false;
    }
    return FindCycle(user.m_syncCycle).FindUser(user.m_syncHandle) != nullptr;
}

bool ServerSyncing::IsHighestPriority(const ServerSyncingUser& user)
{
    if (user.m_syncCycle == 0) {
        return true;
    }
    ZUN_ASSERT(this_thread::IsMainThread());
    const ServerCycleRecord& record = FindCycle(user.m_syncCycle);
    return std::none_of(record.m_users.begin(), record.m_users.end(),
                        [&](const ServerCycleRecord::Entry& entry) { return entry.m_priority > user.m_priority; });
}

void ServerSyncing::MarkCompleted(const ServerSyncingUser& user, bool value)
{
    if (user.m_syncCycle == 0) {
        return;
    }
    ZUN_ASSERT(user.m_syncCycle != 0 && user.m_syncHandle != -1);
    ZUN_ASSERT(this_thread::IsMainThread());
    if (ServerCycleRecord::Entry* pEntry = FindCycle(user.m_syncCycle).FindUser(user.m_syncHandle)) {
        pEntry->m_completed = value ? 1 : 0;
    }
}

bool ServerSyncing::IsPriorityReady(ServerCycleRecord& record, uint32_t frame, int32_t priority)
{
    if (record.m_completedPriority <= priority) {
        return record.m_completionFrame < frame;
    }
    for (const ServerCycleRecord::Entry& entry : record.m_users) {
        if (entry.m_priority >= priority && entry.m_completed == 0) {
            return false;
        }
    }
    record.m_completedPriority = priority;
    if (record.m_users.size() == 1) {
        record.m_completionFrame = frame - 1;
        return true;
    }
    record.m_completionFrame = frame;
    return false;
}

bool ServerSyncing::IsReady(uint32_t frameCount, const ServerSyncingUser& user)
{
    if (m_frameCountSource) {
        ZUN_ASSERT(m_frameCountSource() >= frameCount);
    }
    if (user.m_syncCycle == 0) {
        return true;
    }
    if (user.m_syncCycle == m_currentCycle) {
        return false;
    }
    for (ServerCycleRecord& record : m_records) {
        if (record.m_cycle > user.m_syncCycle) {
            // The user's record is gone.
            return true;
        }
        const bool ready = IsPriorityReady(record, frameCount, user.m_priority);
        if (record.m_cycle != user.m_syncCycle) {
            if (!ready) {
                return false;
            }
            continue;
        }
        if (ready && m_firstReadyCycle == 0) {
            m_firstReadyCycle = m_currentCycle;
        }
        return ready;
    }
    // An empty list, or the end of it without the user's record.
    return m_records.empty();
}

} // namespace zun::game
