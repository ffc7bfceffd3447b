#include "libs/tidemark/etrendercore/ETRenderCore_RenderThread.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"

namespace zun::tidemark {

ETRenderCore_RenderThread ETRenderCore_RenderThread::s_instance;

void ETRenderCore_RenderThread::RegisterRenderThread(ETRenderCore& core)
{
    m_threadId.store(this_thread::GetId(), std::memory_order_release);
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        core.GetRenderState().m_caps = pDevice->GetDeviceCaps();
        core.GetRenderState().m_capsRead = true;
    }
}

} // namespace zun::tidemark
