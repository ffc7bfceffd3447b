#pragma once
// Orders GL work between the contexts of one share group: the producer
// inserts the fence after its commands, the consumer waits on it (on the
// GPU, or blocking the calling thread) and releases it, so each fence is
// consumed once. With the device's sync objects (OpenGL ES 3 contexts) the
// fence is a GL sync object; without them inserting flushes and waiting
// finishes, which is all an OpenGL ES 2 context can do.
//
// The handle itself is not locked: the two sides hand the fence over
// through another synchronisation (a queued command, a future, the frame).

#include "libs/hal/render/ContextResetId.h"

#include <atomic>
#include <cstdint>

namespace zun {

class SyncFence {
public:
    // Live GL sync objects the process may hold: more is a leak.
    static constexpr int32_t MAX_LIVE_FENCES = 512;
    // GL_CONDITION_SATISFIED.
    static constexpr uint32_t CONDITION_SATISFIED = 0x911C;

    SyncFence() = default;
    ~SyncFence() { Release(); }
    SyncFence(const SyncFence&) = delete;
    SyncFence& operator=(const SyncFence&) = delete;

    // After the producer's GL work; the fence must be empty. True.
    bool Insert();
    // The consumer's GPU waits for the fence (without sync objects: a
    // flush).
    void Wait();
    // The calling thread waits up to `timeoutMs` milliseconds; the GL wait
    // result (without sync objects: finishes, and answers satisfied).
    uint32_t ClientWait(float timeoutMs);
    // Whether the GPU passed the fence (always without sync objects).
    bool IsSignalled();
    // Deletes the sync object; the fence is empty again.
    void Release();
    bool IsCreated() const { return m_GLSync != nullptr; }
    bool IsContextResetIdValid() const { return m_resetId.IsContextResetIdValid(); }

    static int32_t GetLiveCount() { return s_liveFences.load(std::memory_order_relaxed); }

private:
    ContextResetId m_resetId;
    void* m_GLSync = nullptr;
    static std::atomic<int32_t> s_liveFences;
};

} // namespace zun
