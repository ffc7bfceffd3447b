#include "libs/hal/render/RenderResource.h"

#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

namespace zun {

RenderResource::RenderResource(bool enableMarkAsDead) : m_enableMarkAsDead(enableMarkAsDead) {}

RenderResource::~RenderResource()
{
    ZUN_ASSERT_MSG(!m_enableMarkAsDead || m_markedDead,
                   "A render resource was destroyed without being marked dead first");
}

void RenderResource::MarkAsDead()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_markedDead = true;
}

void RenderResource::MarkAsAlive()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_markedDead = false;
}

uint64_t ContextResetId::ReadCurrent()
{
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    const RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    return pContext != nullptr ? pContext->GetContextResetId() : NO_CONTEXT;
}

bool ContextResetId::IsContextResetIdValid() const
{
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    const RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    return pContext != nullptr && pContext->GetContextResetId() == m_value;
}

} // namespace zun
