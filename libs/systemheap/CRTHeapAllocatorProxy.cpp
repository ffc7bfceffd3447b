#include "libs/systemheap/CRTHeapAllocatorProxy.h"

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/vmk/Assert.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace zun {

void* CRTHeapAllocatorProxy::Allocate(uint64_t size, uint32_t, uint32_t)
{
    return malloc(size);
}

void* CRTHeapAllocatorProxy::AllocateAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t)
{
    return SystemAllocateAligned(size, alignment);
}

void CRTHeapAllocatorProxy::Free(void* pointer, uint32_t)
{
    free(pointer);
}

void CRTHeapAllocatorProxy::FreeAligned(void* pointer, uint32_t)
{
    SystemFree(pointer);
}

void CRTHeapAllocatorProxy::CaptureCallstack(uint64_t* pFirstFrame, uint32_t skip)
{
    ZUN_ASSERT(pFirstFrame);
    if (m_captureCallstacks) {
        Callstack::CaptureInto(static_cast<int>(skip), static_cast<int>(m_callstackDepth), pFirstFrame);
    } else {
        memset(pFirstFrame, 0, sizeof(uint64_t) * m_callstackDepth);
    }
}

} // namespace zun
