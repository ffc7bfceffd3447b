#include "libs/hal/render/RenderContext.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThisThread.h"

namespace zun {

void RenderContext::Finish()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(IsContextThread());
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
    m_immediate.Shutdown();
}

bool RenderContext::Reset(const RenderContextDesc& desc)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(IsContextThread());
    RenderDevice& device = RenderDevice::Instance();
    m_deviceResetInProgress.store(true, std::memory_order_release);
    Lock();
    device.OnDeviceReset(false);
    if (m_immediate.AreDeviceObjectsCreated()) {
        m_immediate.OnDeviceReset(0);
    }
    m_immediate.ChangeDesc(desc);
    const bool reset = m_immediate.Reset();
    if (reset) {
        m_immediate.OnDeviceReset(1);
        device.OnDeviceReset(true);
    }
    Unlock();
    m_deviceResetInProgress.store(false, std::memory_order_release);
    return reset;
}

} // namespace zun
