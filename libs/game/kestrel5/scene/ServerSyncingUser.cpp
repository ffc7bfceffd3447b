#include "libs/game/kestrel5/scene/ServerSyncingUser.h"

#include "libs/game/kestrel5/scene/ServerSyncing.h"
#include "libs/vmk/Assert.h"

namespace zun::game {

ServerSyncingUser::~ServerSyncingUser()
{
    // A user that goes while registered leaves no entry behind to hold its
    // cycle back for ever.
    if (m_syncCycle != 0 && ServerSyncing::Exists()) {
        ServerSyncing::Instance().Unregister(*this);
    }
}

void ServerSyncingUser::Register(uint32_t cycle)
{
    ServerSyncing* pSyncing = ServerSyncing::InstancePtr();
    if (pSyncing == nullptr) {
        return;
    }
    ZUN_ASSERT(!pSyncing->IsSynced(*this));
    m_ready = 0;
    m_completed = 0;
    pSyncing->Register(*this, cycle);
}

void ServerSyncingUser::Unregister()
{
    if (m_syncCycle != 0) {
        ServerSyncing::Instance().Unregister(*this);
    }
}

void ServerSyncingUser::MarkCompleted(bool value)
{
    if (m_syncHandle == -1 || m_completed != 0) {
        return;
    }
    m_completed = 1;
    ServerSyncing::Instance().MarkCompleted(*this, value);
}

bool ServerSyncingUser::IsReady(uint32_t frameCount)
{
    if (m_ready != 0) {
        return true;
    }
    if (m_syncHandle == -1) {
        m_ready = 1;
        return true;
    }
    m_ready = ServerSyncing::Instance().IsReady(frameCount, *this) ? 1 : 0;
    return m_ready != 0;
}

bool ServerSyncingUser::IsSynced() const
{
    if (m_syncCycle == 0) {
        return true;
    }
    ServerSyncing* pSyncing = ServerSyncing::InstancePtr();
    return pSyncing == nullptr || pSyncing->IsSynced(*this);
}

bool ServerSyncingUser::IsHighestPriority() const
{
    if (m_syncHandle == -1) {
        return true;
    }
    return ServerSyncing::Instance().IsHighestPriority(*this);
}

} // namespace zun::game
