#pragma once
// A render context: one immediate context (the OpenGL ES half) driven on
// the thread that initialised it, which on this client is the main thread.
//
// Other threads never touch the GL context. They hand the context commands
// (ExecuteOrRecord, RunOnContextThread), which its thread runs in arrival
// order at its drain points: the start of each frame it begins, Finish,
// Reset and Shutdown. Commands name resources by RenderResourceRef and ask
// IsResourceAlive before they use them. docs/render-device.md has the whole
// model. On the context's own thread every command runs at once.
//
// The immediate context is the backend's: the context makes it with itself
// and forwards to it from the backend's half of this class
// (OGL/RenderContext_OGL.cpp), so nothing here sees GL.

#include "libs/hal/render/PrimitiveType.h"
#include "libs/hal/render/RenderCommandQueue.h"
#include "libs/hal/render/RenderContextDesc.h"
#include "libs/hal/render/RenderFrameStatistics.h"
#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/RenderTypes.h"
#include "libs/math/Vector.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace zun {

class DrawCallState;
class ImmediateRenderContext;
class OpenGLView;
class RenderTargets;
class ShaderProgram;

namespace render {
class Texture;
}

class RenderContext {
public:
    RenderContext();
    ~RenderContext();

    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Called by the device on the context's thread.
    bool Init(const RenderContextDesc& desc);

    bool IsContextThread() const;
    // Always false: deferred contexts are not built.
    bool IsDeferred() const { return m_DeferredContext; }
    RenderContextReadyState GetReadyState() const;
    // The context's thread: a lost context begins no frames (the
    // application in the background); a ready one draws again.
    void SetReadyState(RenderContextReadyState state);
    const RenderContextDesc& GetDesc() const;
    uint64_t GetContextResetId() const;
    // Set while Reset runs.
    bool IsDeviceResetInProgress() const { return m_deviceResetInProgress.load(std::memory_order_acquire); }
    int32_t GetAPIMajorVersion() const;
    int32_t GetAPIMinorVersion() const;
    const RenderFrameStatistics& GetFrameStatistics() const;
    // The backend's immediate context (its tests and the device reach it).
    ImmediateRenderContext& GetImmediateContext() { return *m_pImmediate; }
    const ImmediateRenderContext& GetImmediateContext() const { return *m_pImmediate; }
    // The frame number the immediate context counts.
    uint64_t GetFrameNumber() const;

    // The calling thread must own the context.
    void Lock();
    void Unlock();
    bool IsLocked() const;

    // False while the context is lost. A frame that begins first runs the
    // commands other threads queued.
    bool BeginFrame();
    void EndFrame();
    void Present();
    // Whether the drawable still holds the frame presented last when the
    // next frame begins, so that a frame may redraw only what changed.
    bool KeepsDrawableAfterPresent() const;

    void SetViewports(const Viewport* pViewports, uint32_t numViewports);
    // Null: the drawable.
    void SetRenderTargets(RenderTargets* pRenderTargets);
    // Clears the whole target, or only the scissor rectangle while one is
    // set (SetScissorRect or a draw's output state).
    void ClearColour(const Vector4* pClearColours, uint32_t numColours);
    // Null: no scissor.
    void SetScissorRect(const ScissorRect* pRect);
    // CLEAR_DEPTH and CLEAR_STENCIL.
    void ClearDepthStencil(uint32_t stencil, uint32_t flags, float depth);
    void RestoreTextureBinding();
    // Copies the bound render-target set into another (null: the drawable).
    void ResolveRenderTargets(RenderTargets* pDestination, uint32_t mask);
    // Binds the program for the following draws; null unbinds.
    void SetShaderProgram(ShaderProgram* pShaderProgram);
    // The bound framebuffer's pixels of the rectangle as 8-bit RGBA, rows
    // bottom-up and packed (width x 4 bytes a row), into `pRGBA`.
    void ReadPixels(int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* pRGBA);

    // Draws with a draw-call state: the state is applied (input, pipeline,
    // output merger, pending clears), then the draw or draws are issued.
    // False, drawing nothing, when the state's vertex data does not fit its
    // declaration. A draw count of 0 issues no draw.
    bool SetDrawCallState(DrawCallState& drawCallState);
    bool Draw(DrawCallState& drawCallState, PrimitiveType primitive, uint32_t firstVertex, uint32_t vertexCount);
    bool MultiDraw(DrawCallState& drawCallState, PrimitiveType primitive, uint32_t rangeCount, const uint32_t* pFirsts,
                   const uint32_t* pCounts);
    // From the input assembler's index buffer, `firstIndex` in its indices.
    bool DrawIndexed(DrawCallState& drawCallState, PrimitiveType primitive, uint32_t indexCount, uint32_t firstIndex);
    bool MultiDrawIndexed(DrawCallState& drawCallState, PrimitiveType primitive, uint32_t drawCount,
                          const uint32_t* pIndexCounts, const uint64_t* pByteOffsets);

    // Runs the task, which takes this context, with the context locked, on
    // the context's thread; with `fenced` the GPU has finished the task's
    // work on return. On the context's thread it runs at once; another
    // thread queues it and waits until it ran (true) or the context shut
    // down without running it (false). A thread the context's thread waits
    // for must not call this.
    template <class Task>
    bool RunOnContextThread(Task&& task, bool fenced = false)
    {
        if (IsContextThread()) {
            RunLocked(task, fenced);
            return true;
        }
        return m_commands.PushAndWait(ThreadPoolFunction(
            [this, task = std::forward<Task>(task), fenced]() mutable { RunLocked(task, fenced); }));
    }
    // Runs the command, which takes this context, at once on the context's
    // thread; another thread queues it for the next drain point. A command
    // owns copies of its data; the resources it names it checks with
    // IsResourceAlive.
    template <class Command>
    void ExecuteOrRecord(Command&& command)
    {
        if (IsContextThread()) {
            command(*this);
            return;
        }
        m_commands.Push(
            ThreadPoolFunction([this, command = std::forward<Command>(command)]() mutable { command(*this); }));
    }
    // Keeps `reference` until the context's thread has run the work queued
    // before it; nothing to keep on the context's thread itself.
    template <class T>
    void AddFrameReference(vmk::shared_ptr<T> reference)
    {
        if (!IsContextThread()) {
            m_commands.Push(ThreadPoolFunction([reference = std::move(reference)]() {}));
        }
    }
    // Whether the resource a queued command names still lives (constructed,
    // not destroyed, not marked dead). A resource given by reference must
    // exist, so only its dead mark decides.
    bool IsResourceAlive(RenderResourceRef resource) const { return RenderResource::IsAlive(resource); }
    bool IsResourceAlive(const RenderResource& resource) const { return RenderResource::IsAlive(resource.GetRef()); }
    // The context's thread: runs the commands queued so far. Also a drain
    // point of BeginFrame, Finish, Reset and Shutdown.
    uint32_t ExecutePendingCommands();
    uint32_t GetPendingCommandCount() const { return m_commands.GetPendingCount(); }

    // Main thread: runs the queued commands and waits until the GPU has
    // executed all submitted work.
    void Finish();
    // The context's thread: waits until the GPU has executed all submitted
    // work, running no queued command.
    void WaitForGPU();
    // Whether a frame is open (between BeginFrame and EndFrame).
    bool IsInsideFrame() const;
    // Runs the queued commands, finishes the work, releases the device
    // objects and loses the GL context; the context can then be destroyed.
    // Commands queued later are dropped unrun.
    void Shutdown();
    // Rebuilds the GL context and drawable from the description, telling
    // every device listener before and after. False when the new context or
    // drawable cannot be made: the context then stays lost and the
    // listeners hear nothing after.
    bool Reset(const RenderContextDesc& desc);
    // Not supported on this backend: fatal.
    void ReplaceView(const vmk::shared_ptr<OpenGLView>& view);

    // Main thread: re-reads the view's drawable size and, when it or the
    // view changed (or when forced), tells every view-resize listener.
    void CheckViewResize(bool force);
    // Image load/store does not exist on this backend: fatal.
    void BindImageTexture(uint32_t unit, render::Texture* pTexture, uint32_t mipLevel, uint32_t access);

private:
    template <class Task>
    void RunLocked(Task& task, bool fenced)
    {
        Lock();
        task(*this);
        if (fenced) {
            Finish();
        }
        Unlock();
    }

    ImmediateRenderContext* const m_pImmediate;
    RenderCommandQueue m_commands;
    const bool m_DeferredContext = false;
    std::atomic<bool> m_deviceResetInProgress{false};
};

} // namespace zun
