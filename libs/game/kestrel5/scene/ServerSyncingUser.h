#pragma once
// One participant of the server-cycle synchronisation, embedded in the object
// that owns a change the game server ordered for a server cycle. The owner
// registers it with the change's cycle, marks it completed once the change's
// resources are ready, asks each frame whether the change may be shown, and
// unregisters it afterwards. Main thread only.

#include <cstdint>

namespace zun::game {

class ServerSyncingUser {
public:
    ServerSyncingUser() = default;
    ~ServerSyncingUser();
    ServerSyncingUser(const ServerSyncingUser&) = delete;
    ServerSyncingUser& operator=(const ServerSyncingUser&) = delete;

    // Nothing without a ServerSyncing instance.
    void Register(uint32_t cycle);
    void Unregister();
    // Reports once per registration.
    void MarkCompleted(bool value);
    // Cached once true; an unregistered user is ready at once.
    bool IsReady(uint32_t frameCount);
    bool IsHighestPriority() const;
    // True while unregistered; registered, while its cycle still lists it.
    bool IsSynced() const;

    int32_t m_priority = 0;
    int32_t m_syncHandle = -1;
    uint32_t m_syncCycle = 0;
    uint8_t m_ready = 0;
    uint8_t m_completed = 0;
};

} // namespace zun::game
