// The backend's half of the render context: what forwards to the immediate
// context, and the GL work of Finish and ReadPixels.

#include "libs/hal/render/RenderContext.h"

#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThisThread.h"

namespace zun {

RenderContext::RenderContext() : m_pImmediate(new ImmediateRenderContext()) {}

RenderContext::~RenderContext()
{
    delete m_pImmediate;
}

bool RenderContext::Init(const RenderContextDesc& desc)
{
    return m_pImmediate->Init(desc);
}

bool RenderContext::IsContextThread() const
{
    return m_pImmediate->IsContextThread();
}

RenderContextReadyState RenderContext::GetReadyState() const
{
    return m_pImmediate->GetReadyState();
}

void RenderContext::SetReadyState(RenderContextReadyState state)
{
    m_pImmediate->SetReadyState(state);
}

bool RenderContext::IsInsideFrame() const
{
    return m_pImmediate->IsInsideBeginEnd();
}

const RenderContextDesc& RenderContext::GetDesc() const
{
    return m_pImmediate->GetDesc();
}

uint64_t RenderContext::GetContextResetId() const
{
    return m_pImmediate->GetContextResetId();
}

int32_t RenderContext::GetAPIMajorVersion() const
{
    return m_pImmediate->GetAPIMajorVersion();
}

int32_t RenderContext::GetAPIMinorVersion() const
{
    return m_pImmediate->GetAPIMinorVersion();
}

const RenderFrameStatistics& RenderContext::GetFrameStatistics() const
{
    return m_pImmediate->GetFrameStatistics();
}

uint64_t RenderContext::GetFrameNumber() const
{
    return m_pImmediate->GetFrameNumber();
}

void RenderContext::Lock()
{
    m_pImmediate->Lock();
}

void RenderContext::Unlock()
{
    m_pImmediate->Unlock();
}

bool RenderContext::IsLocked() const
{
    return m_pImmediate->IsLocked();
}

void RenderContext::EndFrame()
{
    m_pImmediate->EndFrame();
}

void RenderContext::Present()
{
    m_pImmediate->Present();
}

void RenderContext::SetViewports(const Viewport* pViewports, uint32_t numViewports)
{
    m_pImmediate->SetViewports(pViewports, numViewports);
}

void RenderContext::SetRenderTargets(RenderTargets* pRenderTargets)
{
    m_pImmediate->SetRenderTargets(pRenderTargets);
}

void RenderContext::ClearColour(const Vector4* pClearColours, uint32_t numColours)
{
    m_pImmediate->ClearColour(pClearColours, numColours);
}

void RenderContext::SetScissorRect(const ScissorRect* pRect)
{
    if (pRect == nullptr) {
        m_pImmediate->SetScissor(false, 0, 0, 0, 0);
    } else {
        m_pImmediate->SetScissor(true, pRect->m_X, pRect->m_Y, pRect->m_Width, pRect->m_Height);
    }
}

bool RenderContext::KeepsDrawableAfterPresent() const
{
    return m_pImmediate->KeepsDrawableAfterPresent();
}

void RenderContext::ClearDepthStencil(uint32_t stencil, uint32_t flags, float depth)
{
    m_pImmediate->ClearDepthStencil(stencil, flags, depth);
}

void RenderContext::RestoreTextureBinding()
{
    m_pImmediate->RestoreTextureBinding();
}

void RenderContext::ResolveRenderTargets(RenderTargets* pDestination, uint32_t mask)
{
    m_pImmediate->ResolveRenderTargets(pDestination, mask);
}

void RenderContext::SetShaderProgram(ShaderProgram* pShaderProgram)
{
    m_pImmediate->SetShaderProgram(pShaderProgram);
}

void RenderContext::ReadPixels(int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* pRGBA)
{
    // Not shown to the call observer: tests read pixels between the calls
    // they count, and a read-back is no drawing work.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    CheckGLCall("glPixelStorei");
    glReadPixels(x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, pRGBA);
    CheckGLCall("glReadPixels");
}

void RenderContext::ReplaceView(const vmk::shared_ptr<OpenGLView>& view)
{
    m_pImmediate->ReplaceView(view);
}

bool RenderContext::SetDrawCallState(DrawCallState& drawCallState)
{
    return m_pImmediate->ApplyDrawCallState(drawCallState);
}

[[gnu::hot]] bool RenderContext::Draw(DrawCallState& drawCallState, PrimitiveType primitive, uint32_t firstVertex,
                         uint32_t vertexCount)
{
    return m_pImmediate->DrawArrays(drawCallState, primitive, firstVertex, vertexCount);
}

bool RenderContext::BeginFrame()
{
    if (!m_pImmediate->BeginFrame()) {
        return false;
    }
    // The frame's own work sees what other threads asked for before it.
    ExecutePendingCommands();
    return true;
}

bool RenderContext::MultiDraw(DrawCallState& drawCallState, PrimitiveType primitive, uint32_t rangeCount,
                              const uint32_t* pFirsts, const uint32_t* pCounts)
{
    if (!m_pImmediate->ApplyDrawCallState(drawCallState)) {
        return false;
    }
    m_pImmediate->MultiDrawArrays(primitive, rangeCount, pFirsts, pCounts);
    return true;
}

bool RenderContext::DrawIndexed(DrawCallState& drawCallState, PrimitiveType primitive, uint32_t indexCount,
                                uint32_t firstIndex)
{
    const InputAssemblerState* pInput = drawCallState.GetInputAssemblerStatePtr();
    ZUN_ASSERT(pInput != nullptr && pInput->GetIndexBuffer() != nullptr);
    if (!m_pImmediate->ApplyDrawCallState(drawCallState)) {
        return false;
    }
    m_pImmediate->DrawElements(primitive, indexCount, firstIndex, pInput->GetIndexBuffer()->GetFormat());
    return true;
}

bool RenderContext::MultiDrawIndexed(DrawCallState& drawCallState, PrimitiveType primitive, uint32_t drawCount,
                                     const uint32_t* pIndexCounts, const uint64_t* pByteOffsets)
{
    const InputAssemblerState* pInput = drawCallState.GetInputAssemblerStatePtr();
    ZUN_ASSERT(pInput != nullptr && pInput->GetIndexBuffer() != nullptr);
    if (!m_pImmediate->ApplyDrawCallState(drawCallState)) {
        return false;
    }
    m_pImmediate->MultiDrawElements(primitive, drawCount, pIndexCounts, pByteOffsets,
                                  pInput->GetIndexBuffer()->GetFormat());
    return true;
}

uint32_t RenderContext::ExecutePendingCommands()
{
    ZUN_ASSERT(IsContextThread());
    Lock();
    const uint32_t ran = m_commands.Drain();
    Unlock();
    return ran;
}

void RenderContext::Finish()
{
    ZUN_ASSERT(this_thread::IsMainThread() || GetDesc().m_SecondaryContext);
    ZUN_ASSERT(IsContextThread());
    ExecutePendingCommands();
    WaitForGPU();
}

void RenderContext::WaitForGPU()
{
    ZUN_ASSERT(IsContextThread());
    // glFinish is the fence and the wait at once.
    ZUN_GL(glFinish());
    CheckGLCall("glFinish");
}

void RenderContext::Shutdown()
{
    ZUN_ASSERT(IsContextThread());
    Lock();
    if (m_pImmediate->GetGLContext() != nullptr) {
        Finish();
        if (m_pImmediate->AreDeviceObjectsCreated()) {
            m_pImmediate->DestroyDeviceObjects();
        }
    }
    Unlock();
    // Without a GL context nothing can run: what is still queued, and what
    // arrives later, is dropped and its waiters released.
    m_commands.Close();
    m_pImmediate->Shutdown();
}

bool RenderContext::Reset(const RenderContextDesc& desc)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(IsContextThread());
    RenderDevice& device = RenderDevice::Instance();
    m_deviceResetInProgress.store(true, std::memory_order_release);
    // Queued work belongs to the GL context that is about to go.
    ExecutePendingCommands();
    Lock();
    device.OnDeviceReset(false);
    if (m_pImmediate->AreDeviceObjectsCreated()) {
        m_pImmediate->OnDeviceReset(0);
    }
    m_pImmediate->ChangeDesc(desc);
    const bool reset = m_pImmediate->Reset();
    if (reset) {
        m_pImmediate->OnDeviceReset(1);
        // The workers' contexts shared the objects of the context that went.
        if (device.GetRenderThreadRenderContext() == this) {
            device.ResetSecondaryRenderContexts();
        }
        device.OnDeviceReset(true);
    }
    Unlock();
    m_deviceResetInProgress.store(false, std::memory_order_release);
    return reset;
}

} // namespace zun
