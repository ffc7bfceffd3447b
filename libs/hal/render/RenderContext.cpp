#include "libs/hal/render/RenderContext.h"

#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/IndexBuffer_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThisThread.h"

namespace zun {

bool RenderContext::BeginFrame()
{
    if (!m_immediate.BeginFrame()) {
        return false;
    }
    // The frame's own work sees what other threads asked for before it.
    ExecutePendingCommands();
    return true;
}

bool RenderContext::MultiDraw(DrawCallState& drawCallState, uint32_t primitive, uint32_t rangeCount,
                              const uint32_t* pFirsts, const uint32_t* pCounts)
{
    if (!m_immediate.ApplyDrawCallState(drawCallState)) {
        return false;
    }
    m_immediate.MultiDrawArrays(primitive, rangeCount, pFirsts, pCounts);
    return true;
}

bool RenderContext::DrawIndexed(DrawCallState& drawCallState, uint32_t primitive, uint32_t indexCount,
                                uint32_t firstIndex)
{
    const InputAssemblerState* pInput = drawCallState.GetInputAssemblerStatePtr();
    ZUN_ASSERT(pInput != nullptr && pInput->GetIndexBuffer() != nullptr);
    if (!m_immediate.ApplyDrawCallState(drawCallState)) {
        return false;
    }
    m_immediate.DrawElements(primitive, indexCount, firstIndex, pInput->GetIndexBuffer()->GetFormat());
    return true;
}

bool RenderContext::MultiDrawIndexed(DrawCallState& drawCallState, uint32_t primitive, uint32_t drawCount,
                                     const uint32_t* pIndexCounts, const uint64_t* pByteOffsets)
{
    const InputAssemblerState* pInput = drawCallState.GetInputAssemblerStatePtr();
    ZUN_ASSERT(pInput != nullptr && pInput->GetIndexBuffer() != nullptr);
    if (!m_immediate.ApplyDrawCallState(drawCallState)) {
        return false;
    }
    m_immediate.MultiDrawElements(primitive, drawCount, pIndexCounts, pByteOffsets,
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
    // glFinish is the fence and the wait at once.
    ZUN_GL(glFinish());
    CheckGLCall("glFinish");
}

void RenderContext::Shutdown()
{
    ZUN_ASSERT(IsContextThread());
    Lock();
    if (m_immediate.GetGLContext() != nullptr) {
        Finish();
        if (m_immediate.AreDeviceObjectsCreated()) {
            m_immediate.DestroyDeviceObjects();
        }
    }
    Unlock();
    // Without a GL context nothing can run: what is still queued, and what
    // arrives later, is dropped and its waiters released.
    m_commands.Close();
    m_immediate.Shutdown();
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
    if (m_immediate.AreDeviceObjectsCreated()) {
        m_immediate.OnDeviceReset(0);
    }
    m_immediate.ChangeDesc(desc);
    const bool reset = m_immediate.Reset();
    if (reset) {
        m_immediate.OnDeviceReset(1);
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
