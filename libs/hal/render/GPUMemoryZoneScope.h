#pragma once
// Books the GPU allocations made while it lives under a named zone of the
// render device's GPU-memory accounting: the zone is pushed when the scope
// starts and popped when it ends. Without a render device it books nothing.
// Threads that create GPU objects only (the device mutex guards the zones).

#include "libs/hal/render/RenderDevice.h"

namespace zun {

class GPUMemoryZoneScope {
public:
    explicit GPUMemoryZoneScope(const char* name)
    {
        if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
            m_pDevice = pDevice;
            pDevice->GetGPUMemoryZoneMonitor().PushZone("%s", name);
        }
    }
    ~GPUMemoryZoneScope()
    {
        if (m_pDevice != nullptr) {
            m_pDevice->GetGPUMemoryZoneMonitor().PopZone();
        }
    }
    GPUMemoryZoneScope(const GPUMemoryZoneScope&) = delete;
    GPUMemoryZoneScope& operator=(const GPUMemoryZoneScope&) = delete;

private:
    RenderDevice* m_pDevice = nullptr;
};

} // namespace zun
