#pragma once
// The OpenGL ES half of a render context: the GL context and its drawable,
// the GL state cache, the frame bracket and present, the ready state, the
// frame statistics and the per-context device objects (default vertex-array
// object, the 1 x 1 invalid texture that always sits in texture unit 0, the
// render-target resolver).
//
// The context draws on the thread that initialised it; every operation but
// construction, destruction, Init and the ready state asserts that thread.
// On this platform the drawable is the window's default framebuffer (GL name
// 0), made by the GL view's layer; main contexts are created on the main
// thread, which is where the platform makes GL contexts.

#include "libs/hal/render/OGL/GLStateCache_OGL.h"
#include "libs/hal/render/RenderContextDesc.h"
#include "libs/hal/render/RenderFrameStatistics.h"
#include "libs/hal/render/RenderTypes.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/VertexArrayObject.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/math/Vector.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zun {

namespace platform {
class GLContext;
}

class BlendState;
class BufferInterface;
class DepthStencilState;
class DrawCallState;
class InputAssemblerState;
class OutputMergerState;
class RasterState;
class SamplerState;
class RenderPipelineState;
class RenderTargetResolver;
class RenderTargets;
class ShaderProgram;
class VertexDeclaration;

class ImmediateRenderContext {
public:
    ImmediateRenderContext();
    // The context must be lost (Shutdown) by now.
    ~ImmediateRenderContext();

    ImmediateRenderContext(const ImmediateRenderContext&) = delete;
    ImmediateRenderContext& operator=(const ImmediateRenderContext&) = delete;

    // First use on the calling thread: GL context, drawable, device
    // information (first context of the device), device objects, default
    // state, and the drawable cleared and presented twice. False when the GL
    // context or the drawable cannot be made; the context is then lost.
    bool Init(const RenderContextDesc& desc);
    bool IsContextThread() const
    {
        const uint64_t owner = m_ownerThread.load(std::memory_order_relaxed);
        return owner != 0 && this_thread::GetId() == owner;
    }

    void SetReadyState(RenderContextReadyState state) { m_ReadyState.store(state, std::memory_order_seq_cst); }
    RenderContextReadyState GetReadyState() const { return m_ReadyState.load(std::memory_order_seq_cst); }

    // Marks the context lost and releases its GL context.
    void Shutdown();
    void CreateDeviceObjects();
    void DestroyDeviceObjects();
    bool AreDeviceObjectsCreated() const { return m_deviceObjectsCreated; }
    // Phase 0 before a reset, 1 after it.
    void OnDeviceReset(int32_t phase);

    // False while the context is lost: nothing of the frame reaches GL.
    bool BeginFrame();
    void EndFrame();
    // Requires the lock. A failed present resets the context.
    void Present();
    // The drawable holds the frame presented last until drawn over.
    bool KeepsDrawableAfterPresent() const;
    bool IsInsideBeginEnd() const { return m_InsideBeginEnd; }

    // Takes a new description (same deferred flag) and marks the context
    // lost; Reset rebuilds it.
    void ChangeDesc(RenderContextDesc desc);
    // A new GL context and drawable from the description; false (ready
    // state unchanged) when they cannot be made. Device objects are made
    // again separately (OnDeviceReset).
    bool Reset();
    // Not supported on this backend: fatal.
    void ReplaceView(const vmk::shared_ptr<OpenGLView>& view);

    bool Lock();
    void Unlock();
    bool IsLocked() const { return m_lockCounter != 0; }

    // Tag of the setters' bodies below (private), which skip the thread
    // check.
    struct OnContextThread {};

    // State setters: they compare with the state cache and reach GL only
    // for a change. All of them run inside a frame.
    void SetDepthStencilState(const DepthStencilState* pDepthStencilState)
    {
        AssertContextThread();
        SetDepthStencilState(pDepthStencilState, OnContextThread{});
    }
    void SetRasterState(const RasterState* pRasterState)
    {
        AssertContextThread();
        SetRasterState(pRasterState, OnContextThread{});
    }
    void SetBlendState(const BlendState* pBlendState)
    {
        AssertContextThread();
        SetBlendState(pBlendState, OnContextThread{});
    }
    // Exactly one viewport.
    void SetViewports(const Viewport* pViewports, uint32_t numViewports)
    {
        AssertContextThread();
        SetViewports(pViewports, numViewports, OnContextThread{});
    }
    void SetScissor(bool enabled, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        AssertContextThread();
        SetScissor(enabled, x, y, width, height, OnContextThread{});
    }
    // Null binds the drawable. A set is kept alive over the frame, bound
    // when its framebuffer is not, and then joins the discard set.
    void SetRenderTargets(RenderTargets* pRenderTargets)
    {
        AssertContextThread();
        SetRenderTargets(pRenderTargets, OnContextThread{});
    }
    // Clears the bound target to the first colour.
    void ClearColour(const Vector4* pClearColours, uint32_t numColours);
    // CLEAR_DEPTH and CLEAR_STENCIL.
    void ClearDepthStencil(uint32_t stencil, uint32_t flags, float depth);
    void SetOutputMergerState(const OutputMergerState* pOutputMergerState)
    {
        AssertContextThread();
        SetOutputMergerState(pOutputMergerState, OnContextThread{});
    }
    // Binds the texture to the GL unit when the unit holds another one.
    void BindTexture(uint32_t textureSlot, const render::Texture& texture);
    // Binds a texture for the following draws to a slot (GL unit slot + 1;
    // unit 0 keeps the invalid texture), with the slot's sampler (null: the
    // texture's own), and points the current program's sampler uniform at
    // the unit. A texture without a GL name is skipped.
    void SetTexture(uint32_t slot, const render::Texture* pTexture, int32_t samplerUniform,
                    const SamplerState* pSamplerState)
    {
        AssertContextThread();
        SetTexture(slot, pTexture, samplerUniform, pSamplerState, OnContextThread{});
    }
    // Forgets a texture name on every unit but 0.
    void UnbindTexture(uint32_t glTextureId);
    // Binds the active unit's cached texture again after an upload bound
    // another.
    void RestoreTextureBinding();
    void ResetTextureUnits();
    // Binds the program for the following draws (glUseProgram only for
    // another GL program); null unbinds.
    void SetShaderProgram(ShaderProgram* pShaderProgram)
    {
        AssertContextThread();
        SetShaderProgram(pShaderProgram, OnContextThread{});
    }
    ShaderProgram* GetShaderProgram() const { return m_pShaderProgram; }
    // A program's GL name is about to be deleted: unbind it if bound.
    void ForgetShaderProgram(const ShaderProgram* pShaderProgram, uint32_t glProgram);
    // The validating bind of a vertex-array object name.
    void BindVertexArray(uint32_t name);
    // Binds the default vertex-array object unless it is bound (with the
    // capability, once it exists).
    void BindDefaultVAO();

    // Vertex input. A static state binds its vertex-array object; a dynamic
    // one (or any without the capability) binds its buffers and points the
    // attributes at them on the default object. Null binds the default
    // object.
    void SetInputAssemblerState(InputAssemblerState* pIAState)
    {
        AssertContextThread();
        SetInputAssemblerState(pIAState, OnContextThread{});
    }
    // The buffer names of streams 0 to count - 1, bound on the default
    // object without comparing with the cache.
    void SetVertexBuffers(uint32_t numBuffers, const uint32_t* pNames);
    void SetIndexBuffer(uint32_t name);
    // Points the attributes at the cached vertex buffers.
    void SetVertexDeclaration(const VertexDeclaration* pVertexDecl);
    // Enables and points every attribute of the declaration at the named
    // stream buffers and disables the rest; `building` a vertex-array
    // object, every name must be a GL buffer.
    void SetupVertexAttributes(const VertexDeclaration& decl,
                               const std::array<uint32_t, GLStateCache::MAX_VERTEX_STREAMS>& names, bool building);

    // Uniform buffers do not exist on this backend: only the binding the
    // cache already holds is accepted.
    void SetShaderConstantBuffer(uint32_t index, const BufferInterface* pShaderConstBuffer);
    // Blend, depth-stencil (required) and raster states, the program and
    // the constant buffers. Null stands for an empty pipeline, which is
    // refused.
    void SetPipelineState(const RenderPipelineState* pPipelineState)
    {
        AssertContextThread();
        SetPipelineState(pPipelineState, OnContextThread{});
    }
    // Input, pipeline and output merger, then the output merger's pending
    // clears, once. False, with nothing applied, when the vertex data does
    // not fit its declaration.
    bool ApplyDrawCallState(DrawCallState& drawCallState);

    // Draws: inside a frame with the context locked; every draw needs the
    // vertices of one primitive of its mode.
    void DrawArrays(uint32_t mode, uint32_t first, uint32_t vertexCount);
    // Applies the state first; false, drawing nothing, when it was refused.
    bool DrawArrays(DrawCallState& drawCallState, uint32_t mode, uint32_t first, uint32_t vertexCount);
    void MultiDrawArrays(uint32_t mode, uint32_t drawCount, const uint32_t* pFirsts, const uint32_t* pVertexCounts);
    // `startIndex` in indices of `indexType`.
    void DrawElements(uint32_t mode, uint32_t indexCount, uint32_t startIndex, int32_t indexType);
    void MultiDrawElements(uint32_t mode, uint32_t drawCount, const uint32_t* pIndexCounts,
                           const uint64_t* pByteOffsets, int32_t indexType);
    // Copies the bound render-target set into `pDestination` (null: the
    // drawable) with the resolver's copy programs. `mask`: GL_COLOR_BUFFER_BIT
    // and / or GL_DEPTH_BUFFER_BIT (depth needs a destination set), plus the
    // option bits RESOLVE_NO_BLIT and RESOLVE_IGNORE_MULTISAMPLE of the blit
    // decision, which on this OpenGL ES 2 backend always picks the copy.
    static constexpr uint32_t RESOLVE_IGNORE_MULTISAMPLE = 1u << 28;
    static constexpr uint32_t RESOLVE_NO_BLIT = 1u << 30;
    void ResolveRenderTargets(RenderTargets* pDestination, uint32_t mask);
    // Frames begun since the context was made.
    uint64_t GetFrameNumber() const { return m_frameNumber; }
    // Depth-stencil, raster and blend defaults, fixed-function state and the
    // default viewport; the full form also textures, VAO, buffers, program
    // and framebuffer.
    void ApplyDefaultState(bool full);
    // Forwarded description option; no effect on this backend.
    void SetOption(int32_t option) { (void)option; }

    const RenderContextDesc& GetDesc() const { return m_Desc; }
    RenderContextDesc& GetDescForResize() { return m_Desc; }
    const GLStateCache& GetStateCache() const { return m_StateCache; }
    RenderFrameStatistics& GetFrameStatistics() { return m_Stats; }
    const RenderFrameStatistics& GetFrameStatistics() const { return m_Stats; }
    uint64_t GetContextResetId() const { return m_ContextResetId; }
    int32_t GetAPIMajorVersion() const { return m_apiMajor; }
    int32_t GetAPIMinorVersion() const { return m_apiMinor; }
    uint32_t GetFrameBuffer() const { return m_frameBuffer; }
    const render::VertexArrayObject& GetDefaultVAO() const { return m_defaultVAO; }
    const render::Texture2D& GetInvalidTexture() const { return m_invalidTexture; }
    RenderTargetResolver* GetResolver() const { return m_pResolver.get(); }
    platform::GLContext* GetGLContext() const { return m_glContext.get(); }

private:
    bool CreateGLContext();
    bool CreateDrawable();
    void ReleaseGLContext();
    void ClearDrawable();
    void ApplyDepthStencilDesc(const DepthStencilStateDesc& desc);
    void ApplyRasterDesc(const RasterStateDesc& desc);
    void ApplyBlendDesc(const BlendStateDesc& desc);
    // Every setter asserts it, several per draw: kept inline.
    void AssertContextThread() const { ZUN_ASSERT(IsContextThread()); }
    // The setters' bodies, without the thread check: ApplyDrawCallState
    // checks the thread once for the ten or so setters of a draw (each check
    // reads the thread's id, about a tenth of the state work of a draw).
    void SetDepthStencilState(const DepthStencilState* pDepthStencilState, OnContextThread);
    void SetRasterState(const RasterState* pRasterState, OnContextThread);
    void SetBlendState(const BlendState* pBlendState, OnContextThread);
    void SetViewports(const Viewport* pViewports, uint32_t numViewports, OnContextThread);
    void SetScissor(bool enabled, int32_t x, int32_t y, int32_t width, int32_t height, OnContextThread);
    void SetRenderTargets(RenderTargets* pRenderTargets, OnContextThread);
    void SetOutputMergerState(const OutputMergerState* pOutputMergerState, OnContextThread);
    void SetShaderProgram(ShaderProgram* pShaderProgram, OnContextThread);
    void SetInputAssemblerState(InputAssemblerState* pIAState, OnContextThread);
    void SetPipelineState(const RenderPipelineState* pPipelineState, OnContextThread);
    // The pipeline's constant buffers and textures, in SetPipelineState's
    // order: the part of it left to run when its states and program are
    // already bound.
    void BindPipelineResources(const RenderPipelineState& pipelineState);
    void SetTexture(uint32_t slot, const render::Texture* pTexture, int32_t samplerUniform,
                    const SamplerState* pSamplerState, OnContextThread);
    void CountDraw(uint32_t mode, uint32_t count);
    // glDrawArrays and its count, for callers that made DrawArrays' checks.
    void IssueDrawArrays(uint32_t mode, uint32_t first, uint32_t vertexCount);

    bool m_InsideBeginEnd = false;
    RenderContextDesc m_Desc;
    GLStateCache m_StateCache;
    std::atomic<RenderContextReadyState> m_ReadyState{RenderContextReadyState::STATE_LOST};
    RenderFrameStatistics m_Stats;
    // The program of the following draws, which sampler and constant
    // setters address.
    ShaderProgram* m_pShaderProgram = nullptr;
    vmk::unique_ptr<RenderTargetResolver> m_pResolver;
    // Read by other threads deciding whether to queue their work.
    std::atomic<uint64_t> m_ownerThread{0};
    uint64_t m_ContextResetId = 1;
    int32_t m_lockCounter = 0;
    int32_t m_apiMajor = 0;
    int32_t m_apiMinor = 0;
    render::VertexArrayObject m_defaultVAO;
    uint32_t m_frameBuffer = 0;
    render::Texture2D m_invalidTexture;
    vmk::shared_ptr<platform::GLContext> m_glContext;
    uint32_t m_colourRenderbuffer = 0;
    bool m_deviceObjectsCreated = false;
    uint64_t m_frameNumber = 0;
};

} // namespace zun
