#pragma once
// Base part of every GPU resource and state object: the context generation
// it was made in, and whether its owner has given it up. A resource that
// tracks this (mark-as-dead enabled) must be marked dead before it is
// destroyed.
//
// The device keeps one immediate context and records no frames, so marking
// a resource dead never has to keep it alive for a recorded frame; the mark
// only states that the owner released its GL objects in order.

#include "libs/hal/render/ContextResetId.h"

namespace zun {

class RenderResource {
public:
    explicit RenderResource(bool enableMarkAsDead = false);
    virtual ~RenderResource();

    RenderResource(const RenderResource&) = delete;
    RenderResource& operator=(const RenderResource&) = delete;

    // Main thread. Called before the resource gives up its GL objects.
    void MarkAsDead();
    // Main thread. The resource was created (again) and is in use.
    void MarkAsAlive();
    bool IsMarkedDead() const { return m_markedDead; }

    void EnableMarkAsDead(bool enable) { m_enableMarkAsDead = enable; }
    bool IsMarkAsDeadEnabled() const { return m_enableMarkAsDead; }

    ContextResetId& GetContextResetId() { return m_contextResetId; }
    const ContextResetId& GetContextResetId() const { return m_contextResetId; }

private:
    ContextResetId m_contextResetId;
    bool m_enableMarkAsDead;
    bool m_markedDead = false;
};

} // namespace zun
