#pragma once
// Base part of every GPU resource and state object: the context generation
// it was made in, whether its owner has given it up, and its identity for
// work queued on the render thread.
//
// A resource that tracks deaths (mark-as-dead enabled) must be marked dead
// before it is destroyed. Commands that other threads queue for the render
// thread (docs/render-device.md) hold a RenderResourceRef, not the object:
// when the command runs, RenderContext::IsResourceAlive answers whether the
// resource still lives, is not marked dead, and is the same object (a new
// resource at the same address has another serial).

#include "libs/hal/render/ContextResetId.h"

#include <cstdint>

namespace zun {

// Names one resource for as long as the process runs; never dereferenced.
struct RenderResourceRef {
    uint64_t m_serial = 0;
};

class RenderResource {
public:
    explicit RenderResource(bool enableMarkAsDead = false);
    virtual ~RenderResource();

    RenderResource(const RenderResource&) = delete;
    RenderResource& operator=(const RenderResource&) = delete;

    // Main thread. Called before the resource gives up its GL objects; the
    // resource counts as dead for queued work from now on.
    void MarkAsDead();
    // Main thread. The resource was created (again) and is in use.
    void MarkAsAlive();
    bool IsMarkedDead() const { return m_markedDead; }

    void EnableMarkAsDead(bool enable) { m_enableMarkAsDead = enable; }
    bool IsMarkAsDeadEnabled() const { return m_enableMarkAsDead; }

    ContextResetId& GetContextResetId() { return m_contextResetId; }
    const ContextResetId& GetContextResetId() const { return m_contextResetId; }

    RenderResourceRef GetRef() const { return RenderResourceRef{m_serial}; }
    // Any thread: constructed, not destroyed, and not marked dead since it
    // was last marked alive.
    static bool IsAlive(RenderResourceRef ref);

    // Any thread: a number never given out before, never 0. The state
    // objects take one for every description they are given, so one stamp
    // stands for one description's contents: a context that last applied a
    // stamp holds that description still and may skip comparing it.
    static uint64_t NextDescStamp();

private:
    ContextResetId m_contextResetId;
    uint64_t m_serial;
    bool m_enableMarkAsDead;
    bool m_markedDead = false;
};

} // namespace zun
