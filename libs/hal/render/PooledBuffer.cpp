#include "libs/hal/render/PooledBuffer.h"

#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"

namespace zun {

uint64_t GetRenderFrameNumber()
{
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    const RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    return pContext != nullptr ? pContext->GetFrameNumber() : 0;
}

DynamicBuffer::DynamicBuffer(uint32_t flags) : m_flags(flags) {}

DynamicBuffer::~DynamicBuffer() = default;

void DynamicBuffer::Next(RenderContext& context)
{
    const uint64_t frame = context.GetFrameNumber();
    if (frame != m_frame || m_buffers.empty()) {
        m_frame = frame;
        m_index = 0;
    } else {
        ++m_index;
    }
    if (m_index >= m_buffers.size()) {
        m_buffers.push_back(vmk::make_unique<PooledBuffer<VertexBuffer>>());
    }
}

bool DynamicBuffer::SetData(const void* pData, uint32_t dataSize)
{
    ZUN_ASSERT(dataSize > 0);
    ZUN_ASSERT(pData);
    ZUN_ASSERT(!m_buffers.empty());
    return m_buffers[m_index]->Acquire(dataSize, m_flags, pData);
}

VertexBuffer& DynamicBuffer::GetCurrent()
{
    ZUN_ASSERT(!m_buffers.empty());
    return *m_buffers[m_index];
}

} // namespace zun
