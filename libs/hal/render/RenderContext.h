#pragma once
// A render context: one immediate context (the OpenGL ES half) driven on
// the thread that initialised it, which on this client is the main thread.
//
// Deferred contexts, which record the work of other threads for a render
// thread to replay, are not built: every context is immediate, commands run
// at once on the context's thread (ExecuteOrRecord, RunOnContextThread), and
// other threads hand work to the main thread through the application's
// main-thread task queue.

#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/RenderContextDesc.h"
#include "libs/hal/render/RenderTypes.h"
#include "libs/math/Vector.h"
#include "libs/vmk/Assert.h"

#include <atomic>
#include <cstdint>

namespace zun {

class OpenGLView;
class RenderResource;
class RenderTargets;

namespace render {
class Texture;
}

class RenderContext {
public:
    RenderContext() = default;
    ~RenderContext() = default;

    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Called by the device on the context's thread.
    bool Init(const RenderContextDesc& desc) { return m_immediate.Init(desc); }

    bool IsContextThread() const { return m_immediate.IsContextThread(); }
    // Always false: deferred contexts are not built.
    bool IsDeferred() const { return m_DeferredContext; }
    RenderContextReadyState GetReadyState() const { return m_immediate.GetReadyState(); }
    const RenderContextDesc& GetDesc() const { return m_immediate.GetDesc(); }
    uint64_t GetContextResetId() const { return m_immediate.GetContextResetId(); }
    // Set while Reset runs.
    bool IsDeviceResetInProgress() const { return m_deviceResetInProgress.load(std::memory_order_acquire); }
    int32_t GetAPIMajorVersion() const { return m_immediate.GetAPIMajorVersion(); }
    int32_t GetAPIMinorVersion() const { return m_immediate.GetAPIMinorVersion(); }
    const RenderFrameStatistics& GetFrameStatistics() const { return m_immediate.GetFrameStatistics(); }
    ImmediateRenderContext& GetImmediateContext() { return m_immediate; }
    const ImmediateRenderContext& GetImmediateContext() const { return m_immediate; }

    // The calling thread must own the context.
    void Lock() { m_immediate.Lock(); }
    void Unlock() { m_immediate.Unlock(); }
    bool IsLocked() const { return m_immediate.IsLocked(); }

    // False while the context is lost.
    bool BeginFrame() { return m_immediate.BeginFrame(); }
    void EndFrame() { m_immediate.EndFrame(); }
    void Present() { m_immediate.Present(); }

    void SetViewports(const Viewport* pViewports, uint32_t numViewports)
    {
        m_immediate.SetViewports(pViewports, numViewports);
    }
    // Null: the drawable.
    void SetRenderTargets(RenderTargets* pRenderTargets) { m_immediate.SetRenderTargets(pRenderTargets); }
    void ClearColour(const Vector4* pClearColours, uint32_t numColours)
    {
        m_immediate.ClearColour(pClearColours, numColours);
    }
    // CLEAR_DEPTH and CLEAR_STENCIL.
    void ClearDepthStencil(uint32_t stencil, uint32_t flags, float depth)
    {
        m_immediate.ClearDepthStencil(stencil, flags, depth);
    }
    void RestoreTextureBinding() { m_immediate.RestoreTextureBinding(); }

    // Runs the task, which takes this context, with the context locked; the
    // caller must be on the context's thread. With `fenced` the GPU has
    // finished the task's work on return.
    template <class Task>
    void RunOnContextThread(Task&& task, bool fenced = false)
    {
        Lock();
        task(*this);
        if (fenced) {
            Finish();
        }
        Unlock();
    }
    // Runs the command at once; there is no frame recording to append to,
    // so the caller must be on the context's thread.
    template <class Command>
    void ExecuteOrRecord(Command&& command)
    {
        ZUN_ASSERT(IsContextThread());
        command(*this);
    }
    // Without recorded frames every resource is alive.
    bool IsResourceAlive(const RenderResource& resource) const
    {
        (void)resource;
        return true;
    }

    // Main thread: waits until the GPU has executed all submitted work.
    void Finish();
    // Finishes the work, releases the device objects and loses the GL
    // context; the context can then be destroyed.
    void Shutdown();
    // Rebuilds the GL context and drawable from the description, telling
    // every device listener before and after. False when the new context or
    // drawable cannot be made: the context then stays lost and the
    // listeners hear nothing after.
    bool Reset(const RenderContextDesc& desc);
    // Not supported on this backend: fatal.
    void ReplaceView(const vmk::shared_ptr<OpenGLView>& view) { m_immediate.ReplaceView(view); }

    // Main thread: re-reads the view's drawable size and, when it or the
    // view changed (or when forced), tells every view-resize listener.
    void CheckViewResize(bool force);
    // Image load/store does not exist on this backend: fatal.
    void BindImageTexture(uint32_t unit, render::Texture* pTexture, uint32_t mipLevel, uint32_t access);

private:
    ImmediateRenderContext m_immediate;
    const bool m_DeferredContext = false;
    std::atomic<bool> m_deviceResetInProgress{false};
};

} // namespace zun
